/*
 * Checks the plain helpers that scenes share: number text, profile text, room code lists and
 * draws, and the choice of the record that outlives a scene. The text tests feed literals to free
 * functions and keep no state between them. The record tests get a new world each from a fixture
 * and compare the returned record by address. Where two records are made, the later one plays the
 * menu's own.
 */
#include "common/CrossSceneRecord.h"
#include "common/NumberText.h"
#include "common/ProfileText.h"
#include "common/RoomCode.h"

#include <gtest/gtest.h>

#include <set>

using namespace velkoda;

namespace {

// More than digits pass: a sign, a point, an exponent and blanks around the number are fine. Hex,
// inf, nan and a value too large for a double, such as 1e999, are not.
TEST(NumberText, IsDigitsOnlyFollowsDoubleConversion) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"12345678", true}, {"  12345678 ", true}, {"-12", true},   {"+1.5", true},   {"1.", true},
        {".5", true},       {"12e3", true},        {"1E-2", true},  {"\t7\n", true},  {"", false},
        {" ", false},       {"12a", false},        {"abc", false},  {"1,000", false}, {"1e", false},
        {".", false},       {"--1", false},        {"0x1A", false}, {"inf", false},   {"nan", false},
        {"1e999", false},   {"1 2", false},
    };
    for (auto& c : cases)
        EXPECT_EQ(IsNumberText(c.text), c.ok) << '"' << c.text << '"';
}

TEST(NumberText, ParseInt32) {
    EXPECT_EQ(ParseInt32("3"), 3);
    EXPECT_EQ(ParseInt32("+3"), 3);
    EXPECT_EQ(ParseInt32("-12"), -12);
    EXPECT_EQ(ParseInt32("2147483647"), 2147483647);
    // One past the largest 32-bit value gives no result rather than a wrapped one.
    EXPECT_FALSE(ParseInt32("2147483648"));
    EXPECT_FALSE(ParseInt32(""));
    EXPECT_FALSE(ParseInt32("+"));
    // Blanks are refused here, though IsNumberText takes them around a number.
    EXPECT_FALSE(ParseInt32("3 "));
    EXPECT_FALSE(ParseInt32("+-3"));
    EXPECT_FALSE(ParseInt32("x3"));
}

TEST(ProfileText, ReadersSplitAtEveryComma) {
    auto p = ReadProfile("M,3,Zovu");
    EXPECT_TRUE(p.male);
    // The stored picture number counts from 1, so 3 becomes index 2.
    EXPECT_EQ(p.pictureIndex, 2);
    EXPECT_EQ(p.name, "Zovu");
    auto comma = ReadProfile("F,2,Ann,Marie");
    EXPECT_FALSE(comma.male);
    EXPECT_EQ(comma.name, "Ann");            // a name with a comma shows up to the comma
    EXPECT_FALSE(ReadProfile("m,1,x").male); // only an upper-case M is male
    auto broken = ReadProfile("M");
    EXPECT_EQ(broken.pictureIndex, -1);
    EXPECT_EQ(broken.name, "");
    std::vector<std::string> male{"m1", "m2"}, female{"f1", "f2"};
    const std::string none = "none";
    EXPECT_EQ(ProfilePicture(ReadProfile("F,2,x"), male, female, none), "f2");
    // With two pictures, 9 becomes index 8 and 0 becomes index -1; both fall outside the list and
    // give the fallback.
    EXPECT_EQ(ProfilePicture(ReadProfile("M,9,x"), male, female, none), "none");
    EXPECT_EQ(ProfilePicture(ReadProfile("M,0,x"), male, female, none), "none");
}

TEST(RoomCodeList, ReadersSkipEmptyAndNonNumericItems) {
    EXPECT_EQ(ReadRoomCodeList(""), std::vector<std::string>{});
    EXPECT_EQ(ReadRoomCodeList("12345678"), std::vector<std::string>{"12345678"});
    // The empty item before the first comma is dropped, but a repeated code stays in the list
    // twice.
    EXPECT_EQ(ReadRoomCodeList(",12345678,12345678"), (std::vector<std::string>{"12345678", "12345678"}));
    EXPECT_EQ(ReadRoomCodeList("abc"), std::vector<std::string>{});
    EXPECT_EQ(ReadRoomCodeList(","), std::vector<std::string>{});
    EXPECT_EQ(ReadRoomCodeList("11111111,x,22222222,"), (std::vector<std::string>{"11111111", "22222222"}));
    EXPECT_EQ(AddCreatedRoom("", "11111111"), "11111111");
    EXPECT_EQ(AddCreatedRoom("11111111", "22222222"), "11111111,22222222");
}

TEST(RoomCodeList, DrawnCodesCoverTheWholeRangeAsPlainDigits) {
    Random rng(42);
    std::set<std::string> seen;
    int odd = 0, eightDigit = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string c = DrawRoomCode(rng);
        ASSERT_GE(c.size(), 8u);
        ASSERT_LE(c.size(), 11u);
        ASSERT_EQ(c.find_first_not_of("0123456789"), std::string::npos);
        long long v = std::stoll(c);
        ASSERT_GE(v, 10'000'000LL);
        ASSERT_LE(v, 10'000'000'000LL);
        odd += v % 2;
        eightDigit += c.size() == 8;
        seen.insert(c);
    }
    // Every integer is reachable: odd codes as often as even ones (a
    // single-precision draw would give none above 16,777,216).
    EXPECT_NEAR(odd, 10000, 400);
    // Eight-digit codes run from 10,000,000 to 99,999,999: 90 million out of about 9.99 billion, a
    // share of 0.009. That makes 180 expected in 20,000 draws, and 60 either way is over four
    // standard deviations.
    EXPECT_NEAR(eightDigit, 20000 * 0.009, 60);
    EXPECT_EQ(seen.size(), 20000u);
}

struct ContainerFixture : ::testing::Test {
    // Declared before the world, which holds its address: members are built in this order and
    // destroyed in reverse, so the clock outlives the world.
    ManualClock clock;
    World world{WorldOptions{.clock = &clock}};
    CrossSceneRecord& Make(const std::string& myType) {
        auto& o = world.CreateObject(CrossSceneRecord::kName);
        o.SetTag(CrossSceneRecord::kName);
        auto& c = o.AddComponent<CrossSceneRecord>();
        c.mode = myType;
        return c;
    }
};

TEST_F(ContainerFixture, ASingleContainerIsKeptForGood) {
    auto& own = Make("");
    EXPECT_EQ(ChooseMenuRecord(world, &own), &own);
    EXPECT_TRUE(own.Object().SurvivesSceneChange());
}

TEST_F(ContainerFixture, TheFirstWithAModeWinsAndNothingIsMarked) {
    auto& survivor = Make("Lawkal");
    auto& fresh = Make("");
    // The record passed in loses to an earlier one whose mode is set.
    EXPECT_EQ(ChooseMenuRecord(world, &fresh), &survivor);
    EXPECT_FALSE(fresh.Object().SurvivesSceneChange());
}

TEST_F(ContainerFixture, WithNoModeSetTheMenuKeepsItsOwnUnmarked) {
    Make("");
    auto& fresh = Make("");
    EXPECT_EQ(ChooseMenuRecord(world, &fresh), &fresh);
    EXPECT_FALSE(fresh.Object().SurvivesSceneChange());
}

TEST_F(ContainerFixture, NoContainerNothingHappens) {
    EXPECT_EQ(ChooseMenuRecord(world, nullptr), nullptr);
}

} // namespace
