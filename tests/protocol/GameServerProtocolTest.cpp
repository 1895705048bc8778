/*
 * Pins the exact texts exchanged with the game server: numbered request fields, the room list, the
 * form body, and the parsing of replies. A reply is first cut out between tildes, then split into
 * a JSON part and a time stamp, and the typed parsers read the result. Replies that do not fit
 * come back as an empty optional, so the tests assert presence before reading most of them.
 */
#include "protocol/GameServerProtocol.h"

#include <gtest/gtest.h>

using namespace velkoda::online;

TEST(GameServerProtocol, RequestTexts) {
    EXPECT_EQ(ThrowRequestText("12345678", 1), "1:12345678,2:1");
    EXPECT_EQ(TurnChangeRequestText("12345678", 2), "1:12345678,2:2,3:1");
    // A forced change differs from a plain one by field 4 in place of 3; the eleven-digit code
    // passes through unchanged.
    EXPECT_EQ(ForcedTurnChangeRequestText("98765432101", 1), "1:98765432101,2:1,4:1");
    EXPECT_EQ(VersionQueryText(4711), "1:v4711,2:0");
    EXPECT_EQ(RoomListText("r1234,r5678"), "1:r1234,r5678,2:0");
    EXPECT_EQ(RoomListText(""), "1:,2:0");
}

TEST(GameServerProtocol, RoomListSubjectFromTheCodeList) {
    // Unfit entries are dropped, but a kept entry brings its comma whenever the list goes on after
    // it. With "bad" last, the second code is still followed by a comma.
    const std::pair<const char*, const char*> cases[] = {
        {"11111111,22222222", "r11111111,r22222222"},
        {",", ""},
        {"11111111,", "r11111111,"},
        {"11111111,x2,33333333", "r11111111,r33333333"},
        {"11111111,22222222,bad", "r11111111,r22222222,"},
        {",,44444444", "r44444444"},
    };
    for (auto [list, subject] : cases)
        EXPECT_EQ(RoomListSubject(list), subject) << list;
}

TEST(GameServerProtocol, FormBodyKeepsBase64Intact) {
    // A bare plus sign in a form body is read as a space, which would corrupt the Base64.
    EXPECT_EQ(GameServerFormBody("ab+/cd=="), "gsko68gju=ab%2B%2Fcd%3D%3D");
    EXPECT_EQ(FormUrlEncode("a b&c~-._"), "a%20b%26c~-._");
}

TEST(GameServerProtocol, ReplyCut) {
    EXPECT_EQ(CutReply("~abc~"), "abc");
    EXPECT_EQ(CutReply("junk~abc~more~x"), "abc");
    // A missing closing tilde lets the text run to the end. Two tildes give an empty text that is
    // present, unlike a reply with no tilde.
    EXPECT_EQ(CutReply("~abc"), "abc");
    EXPECT_EQ(CutReply("~~"), "");
    EXPECT_FALSE(CutReply("refused: not your turn"));
    EXPECT_FALSE(CutReply(""));
}

TEST(GameServerProtocol, ThrowAndTurnChangeReplies) {
    const auto t = ParseThrowReply(R"({"version":"1.0","Turn":2,"number":60},14:05-20)");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->thrower, 2);
    EXPECT_EQ(t->throwNumber, 60);
    EXPECT_EQ(t->stamp, "14:05-20");
    EXPECT_FALSE(ParseThrowReply(R"({"Turn":2,"number":60},14:05-20)")) << "no version";
    EXPECT_FALSE(ParseThrowReply(R"({"version":"1.0","Turn":2,"number":60})")) << "no time stamp";
    EXPECT_EQ(ParseThrowReply(R"({"version":1},00:00-01)")->thrower, 0) << "missing keys read as 0";

    const auto changed = ParseTurnChangeReply(R"({"ChangedTurn":1},09:59-31)");
    ASSERT_TRUE(changed);
    EXPECT_TRUE(changed->changed);
    EXPECT_EQ(changed->newHolder, 1);
    // Without ChangedTurn the reply must carry a version to count as a kept turn, as the refused
    // case below shows.
    const auto kept = ParseTurnChangeReply(R"({"version":"1.0","Turn":2,"number":7},09:59-31)");
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->changed);
    EXPECT_EQ(kept->holder, 2);
    EXPECT_EQ(kept->lastNumber, 7);
    EXPECT_FALSE(ParseTurnChangeReply(R"({"Turn":2},09:59-31)"));
    EXPECT_FALSE(ParseTurnChangeReply(R"({"ChangedTurn":1})"));

    // The split falls after the brace at "},", so each piece keeps its own brace and anything past
    // the second split is dropped.
    const auto split = SplitReply(R"({"a":1},x},y)");
    ASSERT_TRUE(split);
    EXPECT_EQ(split->json, R"({"a":1})");
    EXPECT_EQ(split->stamp, "x}");
}

TEST(GameServerProtocol, VersionReplies) {
    // The number is read between the first and second colon of the text before the first comma.
    // Blanks around it are allowed, but trailing letters are not, and the key's name does not
    // matter.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"version:1.2", 1.2},    {"v:1.10,2:0", 1.1},      {"k:3:extra", 3.0},
        {" k: 2.5 ,x", 2.5},     {"1.2", std::nullopt},    {"k:", std::nullopt},
        {"k:abc", std::nullopt}, {",k:1.0", std::nullopt}, {"k:1.0x", std::nullopt},
    };
    for (const auto& [text, version] : cases)
        EXPECT_EQ(ParseVersionReply(text), version) << text;
    EXPECT_EQ(VersionOutcome(1.2, 1.1), 2);
    EXPECT_EQ(VersionOutcome(1.1, 1.1), 1);
    // Versions compare as decimal numbers: 1.10 reads as 1.1, which is below 1.9, so the outcome
    // is 1.
    EXPECT_EQ(VersionOutcome(*ParseVersionReply("v:1.10"), *ParseVersionReply("v:1.9")), 1);
}
