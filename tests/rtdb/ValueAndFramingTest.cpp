/*
 * Pins down, with literal inputs and expected results, how database values are checked, hashed,
 * kept in a tree and carried in frames on the wire. The tests share no state: a tree or assembler
 * lives inside one test. Within the tree test and the first frame test, though, the steps build on
 * what earlier steps left behind, so their order matters. The split test feeds the splitter's
 * output back into the assembler, and the wire test compares the built answer with what the JSON
 * library writes.
 */
#include "rtdb/DataTree.h"
#include "rtdb/FrameAssembler.h"
#include "rtdb/ValueCheck.h"
#include "rtdb/ValueHash.h"
#include "rtdb/Wire.h"

#include <gtest/gtest.h>
#include <limits>

namespace velkoda::rtdb {
namespace {

using nlohmann::json;

// The current value and the clock are passed in, so server values resolve to fixed numbers: the
// timestamp becomes the 1000 given as the time. Array elements turn into keys by index and nulls
// drop out, hence "0" and "2" without "1".
TEST(ValueCheckTest, NormalisesLikeTheClient) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {R"({"a":{},"b":1})", R"({"b":1})"},
        {R"([10,null,30])", R"({"0":10,"2":30})"},
        {R"({"a":{"b":null}})", "null"},
        {R"({".value":5,".priority":1})", "5"},
        {R"({"x":1,".priority":"p"})", R"({"x":1})"},
        {R"({"t":{".sv":"timestamp"}})", R"({"t":1000})"},
        {R"({"n":{".sv":{"increment":2}}})", R"({"n":42})"},
        {R"({"s":"é😀"})", R"({"s":"é😀"})"},
    };
    // The increment case reads its starting number here: 40 under "n" plus 2 gives 42.
    json current = {{"n", 40}};
    for (const auto& c : cases) {
        auto v = CheckValue(json::parse(c.in), 1, current, 1000);
        // An assertion that ends the test, because the value is worth comparing only when the
        // check succeeded.
        ASSERT_TRUE(v.ok) << c.in;
        EXPECT_EQ(v.value, json::parse(c.out)) << c.in;
    }
}

// One bad key or unknown server value refuses the whole value, even beside a good entry such as
// "ok".
TEST(ValueCheckTest, RejectsBadValuesWhole) {
    const char* bad[] = {R"({"a.b":1})", R"({"ok":1,"bad/key":2})", R"({"":1})", R"({"x":{".sv":"nope"}})",
                         R"({"x":{"$y":1}})"};
    for (const char* in : bad)
        EXPECT_FALSE(CheckValue(json::parse(in), 0, nullptr, 0).ok) << in;

    // Depth counts the keys above the value as well as those inside it. With 31 nested keys, a
    // start of 1 makes 32 and passes, while a start of 2 makes 33 and fails.
    json deep = 1;
    for (int i = 0; i < 31; ++i)
        deep = json{{"k", deep}};
    EXPECT_TRUE(CheckValue(deep, 1, nullptr, 0).ok);  // 1 + 31 keys
    EXPECT_FALSE(CheckValue(deep, 2, nullptr, 0).ok); // 33 keys
    auto big = CheckValue(json(std::string(kMaxStringBytes + 1, 'x')), 1, nullptr, 0);
    EXPECT_FALSE(big.ok);
    EXPECT_EQ(big.error, "string too long");
}

// Hashes are compared as exact text, so a change in how numbers, strings or key order enter the
// hash shows up here. The JSON library sorts object keys by their bytes, so the order written in
// these literals does not reach ValueHash.
TEST(ValueHashTest, MatchesTheClientsHashes) {
    struct Case {
        const char* value;
        const char* hash;
    } cases[] = {
        {"41", "FKQEQrg9eSmOibuEATBfMSlup8g="},
        {R"("two")", "iWEVjqgTDeiL79HiQG4wl96O3/I="},
        {"1.5", "4MftviR9Z/2MQCMkjh2RNbvlLJc="},
        {"-3", "ALU0PPFYxIX2YFkRwLYyz/rUBY4="},
        {"true", "E5z61QM0lN/U2WsOnusszCTkR8M="},
        {"1e21", "rZwDOBGJ9Z0+flzyrCWzeSigSyE="},
        {R"("é😀")", "z5EhWwfWbdCO10sZHK3vEDoZoOI="},
        {R"({"10":1,"9":2,"a":3,"-1":4,"01":5,"B":6})", "uKzPs+QEEHux49BmOlEGBfYboAs="},
        {R"({"x":{"y":{"0":1,"1":2}},"z":0.1})", "DTaIBmR3p84Cj7CfqUzICNH8ssI="},
        {R"({"a":1,"b":"two","n":{"x":true}})", "cA3EqxSeYHpuBLxtyC13Cl60L9g="},
        {"null", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValueHash(json::parse(c.value)), c.hash) << c.value;
}

TEST(DataTreeTest, DeletesPruneEmptyParents) {
    DataTree t;
    t.Set(*Path::Parse("/RoomCode/1/EncString"), "x");
    t.Set(*Path::Parse("/Status/1"), json{{"p1", "t"}});
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(t.Get(*Path::Parse("/RoomCode/1")), (json{{"EncString", "x"}}));
    t.Set(*Path::Parse("/RoomCode/1/EncString"), nullptr);
    EXPECT_FALSE(t.Root().contains("RoomCode"));
    EXPECT_TRUE(t.Get(*Path::Parse("/RoomCode")).is_null());
    t.Set(*Path::Parse("/Status/1/p1/deeper"), 3); // writing below a leaf replaces it
    EXPECT_EQ(t.Get(*Path::Parse("/Status/1/p1")), (json{{"deeper", 3}}));
    // Merge takes paths as keys and treats null as a delete: p1 goes, and p2 is created on the way
    // to x.
    t.Merge(*Path::Parse("/Status/1"), json{{"p1", nullptr}, {"p2/x", true}});
    EXPECT_EQ(t.Get(*Path::Parse("/Status")), (json{{"1", {{"p2", {{"x", true}}}}}}));
    t.Set(Path(), nullptr);
    EXPECT_TRUE(t.Root().is_null());
}

TEST(FrameAssemblerTest, CountFramesKeepaliveAndLimits) {
    FrameAssembler a(100);
    EXPECT_EQ(a.Feed("0"), FrameAssembler::Result::Pending);
    EXPECT_FALSE(a.Collecting()); // keepalive starts nothing
    EXPECT_EQ(a.Feed(R"({"t":"c"})"), FrameAssembler::Result::Message);
    EXPECT_EQ(a.Feed("3"), FrameAssembler::Result::Pending);
    EXPECT_EQ(a.Feed("{\"a\":"), FrameAssembler::Result::Pending);
    EXPECT_EQ(a.Feed("12"), FrameAssembler::Result::Pending); // numeric, but a segment now
    EXPECT_EQ(a.Feed("3}"), FrameAssembler::Result::Message);
    EXPECT_EQ(a.Message(), R"({"a":123})");
    EXPECT_EQ(a.Feed("1234567"), FrameAssembler::Result::Message); // 7 chars: a message
    EXPECT_EQ(a.Feed("2"), FrameAssembler::Result::Pending);
    EXPECT_EQ(a.Feed(std::string(60, 'x')), FrameAssembler::Result::Pending);
    EXPECT_EQ(a.Feed(std::string(60, 'x')), FrameAssembler::Result::TooBig);
    EXPECT_EQ(a.Feed(std::string(101, 'x')), FrameAssembler::Result::TooBig);
}

TEST(FrameAssemblerTest, SplitJoinsBackAndKeepsCodePointsWhole) {
    std::string msg;
    for (int i = 0; i < 9000; ++i)
        msg += "é😀";
    // The message is 9000 times 6 bytes, 54000 in all, so it needs at least four pieces after the
    // count frame. 16384 leaves a remainder of 4 when divided by 6, so a cut at exactly the limit
    // would land inside the four-byte emoji.
    auto frames = SplitFrames(msg, 16384);
    ASSERT_GT(frames.size(), 3u);
    EXPECT_EQ(frames[0], std::to_string(frames.size() - 1));
    FrameAssembler a(1 << 20);
    std::string joined;
    for (const auto& f : frames) {
        // The first frame holds only the count, so the size and code point checks skip it.
        if (&f != &frames[0]) {
            EXPECT_LE(f.size(), 16384u);
            EXPECT_NE(static_cast<unsigned char>(f[0]) & 0xC0, 0x80); // starts on a code point
        }
        if (a.Feed(f) == FrameAssembler::Result::Message) joined = a.Message();
    }
    EXPECT_EQ(joined, msg);
}

TEST(WireTest, TheWrittenOutAnswerToAWriteIsTheSerializersOwn) {
    // The common answer is built by hand; it must stay byte for byte what
    // the general form gives, and the other answers must keep that form.
    auto general = [](std::int64_t r, const char* status, const json& d) {
        // The library writes keys in sorted order, so for r = 1 and an empty object the text is
        // {"d":{"b":{"d":{},"s":"ok"},"r":1},"t":"d"}. A hand-built answer has to follow that
        // order, not the order written here.
        return json{{"t", "d"}, {"d", {{"r", r}, {"b", {{"s", status}, {"d", d}}}}}}.dump();
    };
    const std::int64_t numbers[] = {0, 1, 7, 123456789, -3, std::numeric_limits<std::int64_t>::max()};
    for (const std::int64_t r : numbers) {
        EXPECT_EQ(wire::Response(r, "ok", json::object()), general(r, "ok", json::object())) << r;
        EXPECT_EQ(wire::Response(r, "ok", json("x")), general(r, "ok", json("x"))) << r;
        EXPECT_EQ(wire::Response(r, "ok", json{{"a", 1}}), general(r, "ok", json{{"a", 1}})) << r;
        EXPECT_EQ(wire::Response(r, "unavailable", json::object()), general(r, "unavailable", json::object()))
            << r;
    }
}

} // namespace
} // namespace velkoda::rtdb
