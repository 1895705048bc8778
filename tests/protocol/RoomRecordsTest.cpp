/*
 * Follows room records from struct to JSON, into the sealed wrapper, and back through the
 * functions that decide what a delivered record means. OpenRecord turns whatever it cannot open
 * into "100", and the readers must then class that text as no record at all. The opened text is
 * sorted by the keys it holds, in a fixed order of tests. The last test covers the strict parser
 * for flat JSON objects.
 */
#include "protocol/FlatJson.h"
#include "protocol/RecordJson.h"
#include "protocol/RecordReaders.h"

#include <gtest/gtest.h>

using namespace velkoda::online;

// The comparison is by character, so key order, the absence of blanks and the spellings
// "NumbeToSend" and "randomo" are all part of the format. Renaming a key or reordering the fields
// changes what is written.
TEST(RoomRecords, JsonTextsAreExact) {
    const std::pair<std::string, const char*> cases[] = {
        {ToJson(SealedRecord{"ab+/=="}), R"({"EncString":"ab+/=="})"},
        {ToJson(OpeningRecord{"M,2,Ana"}), R"({"n1":"M,2,Ana"})"},
        {ToJson(JoiningRecord{"F,11,Bo"}), R"({"n2":"F,11,Bo"})"},
        {ToJson(SymbolChoiceRecord{}), R"({"ss":""})"},
        {ToJson(SymbolChoiceRecord{"3,12/20/2024 2:05:07 PM"}), R"({"ss":"3,12/20/2024 2:05:07 PM"})"},
        {ToJson(ThrowRecord{1, 23, 471}), R"({"CurrentTurn":1,"NumbeToSend":23,"Random":471})"},
        {ToJson(ThrowRecord{2, 0, -5}), R"({"CurrentTurn":2,"NumbeToSend":0,"Random":-5})"},
        {ToJson(TurnRecord{2, kForcedTurnChange}), R"({"CurrentTurn":2,"randomo":10000})"},
        {ToJson(RoomStatusRecord{"12/20/2024 2:05:07 PM", "1/1/2025 12:00:00 AM"}),
         R"({"p1":"12/20/2024 2:05:07 PM","p2":"1/1/2025 12:00:00 AM"})"},
        // A name may hold anything a player types: the standard escapes keep the record JSON.
        {ToJson(OpeningRecord{"M,1,a\"b\\c/d\n\t\x01"}), R"({"n1":"M,1,a\"b\\c/d\n\t\u0001"})"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(text, expected);
}

TEST(RoomRecords, WrappedRecordsOpenAndPlainOnesDoNot) {
    const Envelope envelope("Q7kLm2pX9vRt4wZb8nHc3dJ");
    const std::string plain = ToJson(TurnRecord{1, 42});
    const std::string written = WrapRecord(envelope, plain);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that leaves the sealed text open.
    EXPECT_EQ(written.rfind("{\"EncString\":\"", 0), 0u);
    EXPECT_EQ(OpenRecord(envelope, written), plain);
    EXPECT_EQ(OpenRecord(Envelope("other"), written), "100");
    // An unsealed record is refused even though its JSON is good. The others fail on a number in
    // place of the string, on not being an object, or on Base64 that holds three bytes, less than
    // one block.
    for (const char* delivered : {R"({"CurrentTurn":1,"randomo":42})", R"({"EncString":12})", "null", "",
                                  "[1]", R"({"EncString":"AAAA"})"})
        EXPECT_EQ(OpenRecord(envelope, delivered), "100") << delivered;
}

// Missing children decide first, whatever the text says. Then come the symbol choice, the throw
// and the turn, so a record with a throw's keys stays a throw even when "randomo" is present. A
// turn needs "randomo" or "v" beside CurrentTurn, and text that does not parse is ignored even if
// a marker key appears in it.
TEST(RoomRecords, OnlineListenerDispatchOrder) {
    struct Case {
        bool hasChildren;
        std::string opened;
        OnlineRecordKind kind;
    };
    const Case cases[] = {
        {false, R"({"ss":"1,x"})", OnlineRecordKind::RoomGone},
        {true, "100", OnlineRecordKind::Ignored},
        // Both markers: the symbol choice test comes first.
        {true, R"({"ss":"2,12/20/2024 2:05:07 PM","CurrentTurn":1,"randomo":5})",
         OnlineRecordKind::SymbolChoice},
        {true, R"({"CurrentTurn":2,"NumbeToSend":60,"Random":1,"randomo":3})", OnlineRecordKind::Throw},
        {true, R"({"CurrentTurn":2,"randomo":17})", OnlineRecordKind::Turn},
        {true, R"({"CurrentTurn":1,"v":10000})", OnlineRecordKind::Turn},
        {true, R"({"CurrentTurn":1,"other":3})", OnlineRecordKind::Ignored},
        {true, R"({"n2":"F,2,Bo"})", OnlineRecordKind::Ignored},
        {true, R"({"n1":"M,1,Al"})", OnlineRecordKind::Ignored},
        {true, R"({"p1":"a","p2":"b"})", OnlineRecordKind::Ignored},
        {true, R"({"ss":broken)", OnlineRecordKind::Ignored},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadOnlineRecord(c.hasChildren, c.opened).kind, c.kind) << c.opened;
}

TEST(RoomRecords, OnlineListenerReadsTheFields) {
    const auto thrown = ReadOnlineRecord(true, ToJson(ThrowRecord{2, 60, 4999}));
    EXPECT_EQ(thrown.player, 2);
    EXPECT_EQ(thrown.throwNumber, 60);

    const auto forced = ReadOnlineRecord(true, ToJson(TurnRecord{2, 10000}));
    EXPECT_EQ(forced.player, 2);
    EXPECT_TRUE(forced.forced);
    // Only the exact value 10000 marks a forced change; 9999 is an ordinary turn value.
    EXPECT_FALSE(ReadOnlineRecord(true, ToJson(TurnRecord{2, 9999})).forced);

    // "v" wins over "randomo" when both are there.
    const auto v = ReadOnlineRecord(true, R"({"CurrentTurn":1,"randomo":3,"v":10000})");
    EXPECT_EQ(v.turnValue, 10000);
    EXPECT_TRUE(v.forced);

    const auto choice = ReadOnlineRecord(true, ToJson(SymbolChoiceRecord{"4,12/20/2024 2:05:07 PM"}));
    ASSERT_TRUE(choice.choice);
    EXPECT_EQ(choice.choice->symbol, "4");
    EXPECT_EQ(choice.choice->timeText, "12/20/2024 2:05:07 PM");
    // Without a comma the record keeps its kind but has no choice, so a caller must test the
    // optional as well as the kind.
    const auto noComma = ReadOnlineRecord(true, ToJson(SymbolChoiceRecord{"4"}));
    EXPECT_EQ(noComma.kind, OnlineRecordKind::SymbolChoice);
    EXPECT_FALSE(noComma.choice);
}

TEST(RoomRecords, SymbolChoiceSplit) {
    EXPECT_FALSE(SplitSymbolChoice(""));
    EXPECT_FALSE(SplitSymbolChoice("3"));
    // The comma is what makes a choice: "3," is accepted with an empty time, while "3" alone is
    // refused. A second comma ends the time, so "3,a,b" gives "a".
    const auto two = SplitSymbolChoice("3,");
    ASSERT_TRUE(two);
    EXPECT_EQ(two->timeText, "");
    const auto three = SplitSymbolChoice("3,a,b");
    ASSERT_TRUE(three);
    EXPECT_EQ(three->symbol, "3");
    EXPECT_EQ(three->timeText, "a");
}

TEST(RoomRecords, MenuAndStatusListenerTests) {
    EXPECT_TRUE(IsJoiningRecord(R"({"n2":"F,2,Bo"})"));
    EXPECT_FALSE(IsJoiningRecord(R"({"n1":"M,1,Al"})"));
    EXPECT_FALSE(IsJoiningRecord("100"));
    // The key decides, not the text: a creator's name may hold "n2".
    EXPECT_FALSE(IsJoiningRecord(R"({"n1":"M,2,Ann2"})"));
    EXPECT_FALSE(IsJoiningRecord(R"({"n1":"F,1,n2"})"));
    EXPECT_TRUE(IsJoiningRecord(R"({"n2":"M,2,Ann2"})"));
    EXPECT_TRUE(IsRoomStatusRecord(true, R"({"p1":"x","p2":"y"})"));
    // "p2" alone is enough for a status record, but the room must also have children.
    EXPECT_TRUE(IsRoomStatusRecord(true, R"({"p2":"y"})"));
    EXPECT_FALSE(IsRoomStatusRecord(false, R"({"p1":"x","p2":"y"})"));
    EXPECT_FALSE(IsRoomStatusRecord(true, "100"));
}

TEST(FlatJson, ReadsFlatObjectsStrictly) {
    // Covers escapes decoded to UTF-8, including a surrogate pair that becomes one four-byte
    // character, and nested values that are accepted without being flat.
    const auto j = FlatJson::Parse(
        R"( {"a":"\u00e9\ud83d\ude00\"","n":-12.7,"s":"42","o":{"x":[1,{"y":null}]},"t":true} )");
    ASSERT_TRUE(j);
    EXPECT_EQ(j->GetString("a"), "\xC3\xA9\xF0\x9F\x98\x80\"");
    // The fraction is cut toward zero; rounding down would give -13.
    EXPECT_EQ(j->GetInt("n"), -12);
    EXPECT_EQ(j->GetInt("s"), 42);
    // GetInt gives 0 for a nested value or a missing key, so 0 alone does not show that a key is
    // there; Has answers that.
    EXPECT_EQ(j->GetInt("o"), 0);
    EXPECT_EQ(j->GetInt("missing"), 0);
    EXPECT_TRUE(j->Has("t"));
    // The value parses as JSON but exceeds a 32-bit int, and it reads as 0 instead of wrapping or
    // clamping.
    EXPECT_EQ(FlatJson::Parse(R"({"n":99999999999})")->GetInt("n"), 0);
    // Strictness covers trailing commas, leading zeros, text after the object, raw control
    // characters and unknown escapes.
    for (const char* bad : {"", "[]", "{", "{\"a\":}", "{\"a\":1,}", "{\"a\":01}", "{\"a\":\"x}", "{a:1}",
                            "{\"a\":1} x", "{\"a\":\"\x01\"}", "{\"a\":tru}", "{\"a\":\"\\q\"}"})
        EXPECT_FALSE(FlatJson::Parse(bad)) << bad;
    // The brackets balance, so it is the depth of 100 that gets this refused; the shallow nesting
    // in the first text passes.
    EXPECT_FALSE(FlatJson::Parse("{\"a\":" + std::string(100, '[') + std::string(100, ']') + "}"));
}
