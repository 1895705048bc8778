/*
 * Checks that Envelope seals and opens text exactly as the openssl command-line tool does under
 * the same password. Texts are sealed on one side and opened on the other, through the OpensslSeal
 * and OpensslOpen helpers, so a run needs that tool. Other cases cover the reduction to ASCII
 * before sealing, blanks in the Base64, and input that cannot be opened, which yields the text
 * "100" instead of an error.
 */
#include "protocol/Envelope.h"

#include "OpensslCli.h"

#include <gtest/gtest.h>

using velkoda::online::Envelope;
using namespace velkoda::testing;

namespace {
const std::string kPassword = "Q7iVu4aO1sRq4wQp1aBo1oJ";
} // namespace

TEST(Envelope, MatchesTheOpensslToolBothWays) {
    // The second value is the Base64 length: the 47-character record pads to 48 bytes, and 48 / 3
    // * 4 = 64.
    const Envelope envelope(kPassword);
    // Lengths around the block size decide the padding: 0 and 15 give one block, 16 and 31 two.
    const std::pair<std::string, std::size_t> cases[] = {
        {"", 24},
        {"123456789012345", 24},
        {"1234567890123456", 44},
        {"1234567890123456789012345678901", 44},
        {"{\"CurrentTurn\":1,\"NumbeToSend\":23,\"Random\":471}", 64},
        {"1:12345678,2:1", 24},
    };
    for (const auto& [plain, length] : cases) {
        const std::string mine = envelope.Seal(plain);
        EXPECT_EQ(mine.size(), length) << plain;
        const auto theirs = OpensslSeal(kPassword, plain);
        ASSERT_TRUE(theirs) << "openssl enc failed; is the openssl tool on PATH?";
        EXPECT_EQ(mine, *theirs) << plain;
        EXPECT_EQ(envelope.Open(*theirs), plain);
        EXPECT_EQ(OpensslOpen(kPassword, mine), plain);
    }
    // One 16-byte block is five groups of three bytes plus one byte, so its 24 characters end in
    // two pad signs.
    EXPECT_EQ(envelope.Seal("").substr(22), "==");
}

// Sealing depends on password and text alone, so separate instances agree and nothing random may
// enter the envelope.
TEST(Envelope, EqualTextsGiveEqualEnvelopesAndRecordsDiffer) {
    const Envelope a(kPassword), b(kPassword);
    const std::string t471 = "{\"CurrentTurn\":1,\"NumbeToSend\":23,\"Random\":471}";
    const std::string t812 = "{\"CurrentTurn\":1,\"NumbeToSend\":23,\"Random\":812}";
    EXPECT_EQ(a.Seal(t471), b.Seal(t471));
    EXPECT_NE(a.Seal(t471), a.Seal(t812));
}

TEST(Envelope, NonAsciiBecomesOneQuestionMarkPerUtf16Unit) {
    const Envelope envelope(kPassword);
    // e-acute and Cyrillic are one unit each; the emoji is a surrogate pair, two units.
    const std::string name = "M,3,Zo\xC3\xAB \xD0\x96\xF0\x9F\x98\x80";
    const std::string expected = "M,3,Zo? ???";
    EXPECT_EQ(Envelope::ToAscii(name), expected);
    // Seal reduces the name itself, so the original characters cannot be recovered by Open.
    const std::string sealed = envelope.Seal(name);
    EXPECT_EQ(envelope.Open(sealed), expected);
    EXPECT_EQ(sealed, OpensslSeal(kPassword, expected));
    // Bytes that are not UTF-8 count one "?" each; plain bytes above 0x7F open as "?".
    EXPECT_EQ(Envelope::ToAscii("a\xFF\xC3"), "a??");
    const auto highBytes = OpensslSeal(kPassword, "x\xE9y");
    ASSERT_TRUE(highBytes);
    EXPECT_EQ(envelope.Open(*highBytes), "x?y");
}

TEST(Envelope, BlanksInsideTheBase64AreIgnored) {
    const Envelope envelope(kPassword);
    std::string sealed = envelope.Seal("1234567890123456");
    EXPECT_EQ(envelope.Open(sealed + "\n"), "1234567890123456");
    // Offset 10 falls inside a Base64 group; offset 30, after two added characters, is the
    // original 28, a group edge.
    sealed.insert(10, " \t");
    sealed.insert(30, "\r\n");
    EXPECT_EQ(envelope.Open(sealed), "1234567890123456");
}

TEST(Envelope, EverythingThatCannotBeOpenedIsOneHundred) {
    const Envelope envelope(kPassword);
    const std::string good = envelope.Seal("{\"ss\":\"3,12/20/2024 2:05:07 PM\"}");
    const auto foreign = OpensslSeal("another password", "{\"ss\":\"3,12/20/2024 2:05:07 PM\"}");
    ASSERT_TRUE(foreign);
    // The good text is 32 bytes, padded to 48 and written as 64 characters. Cutting to 60 leaves
    // 45 bytes and cutting to 24 leaves 18, neither a whole number of blocks.
    const std::pair<std::optional<std::string>, const char*> cases[] = {
        {std::nullopt, "absent"},
        {"", "empty"},
        {"not base64 at all!", "not Base64"},
        {good.substr(0, good.size() - 4), "cut by one Base64 group"},
        {good.substr(0, good.size() - 1), "cut inside a group"},
        {good.substr(0, 24), "cut to the first block"},
        {"{\"CurrentTurn\":1,\"randomo\":3}", "plain JSON"},
        {*foreign, "another password"},
        {"AAAAAAAAAAAAAAAAAAAAAA==", "one block of zeros"},
    };
    for (const auto& [text, what] : cases) {
        // Keeps an absent text distinct from an empty one; the view borrows from the array, which
        // outlives the call.
        const auto view = text ? std::optional<std::string_view>(*text) : std::nullopt;
        EXPECT_EQ(envelope.Open(view), "100") << what;
    }
    // A text that is "100" itself opens to the same marker; callers drop both.
    EXPECT_EQ(envelope.Open(envelope.Seal("100")), "100");
}
