// The database client's wire rules without a socket: paths, the value rules
// the service applies, cached subtrees taking pushes, framing, reachability.
#include "platform/net/SystemReachability.h"
#include "platform/net/detail/DbFrames.h"
#include "platform/net/detail/DbTree.h"

#include <gtest/gtest.h>

using namespace velkoda::net;
using nlohmann::json;

// Checks the pure functions beneath the database client, with literal JSON and strings and no
// state shared between tests. Paths become key lists, and SetAt and ValueAt walk JSON trees along
// such lists. Normalize brings a value into its stored form or refuses it. Split cuts a long
// message into a count and segments, and the Assembler puts such frames together again. The last
// test covers how a reachability mode is parsed and applied.
TEST(DbTree, PathsAndKeys) {
    EXPECT_EQ(dbtree::ParsePath("RoomCode/123"), (dbtree::Keys{"RoomCode", "123"}));
    // Empty segments are dropped, so leading, doubled and trailing slashes make no keys.
    EXPECT_EQ(dbtree::ParsePath("/RoomCode//123/"), (dbtree::Keys{"RoomCode", "123"}));
    // The empty path is the root, a valid list of no keys, unlike the refused paths below.
    EXPECT_EQ(dbtree::ParsePath(""), dbtree::Keys{});
    // One forbidden character anywhere in a key, or a control character, refuses the whole path.
    for (const char* bad : {"a.b", "a#", "x/$y", "[0]", "a\x01"})
        EXPECT_FALSE(dbtree::ParsePath(bad)) << bad;
    EXPECT_EQ(dbtree::WirePath({}), "/");
    EXPECT_EQ(dbtree::WirePath({"RoomCode", "1"}), "/RoomCode/1");
}

TEST(DbTree, ValuesAreNormalizedAsTheServiceStoresThem) {
    // Nulls and empty objects vanish, and a parent left empty goes with them. Arrays become
    // objects keyed by index: in [10,null,30] index 1 disappears and 30 keeps the key "2".
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {R"({})", "null"},
        {R"({"a":{},"b":1})", R"({"b":1})"},
        {R"([10,null,30])", R"({"0":10,"2":30})"},
        {R"({"x":{"y":null}})", "null"},
        {R"({"t":{".sv":"timestamp"}})", R"({"t":{".sv":"timestamp"}})"},
        {R"("é")", R"("é")"},
        {R"(1.25)", "1.25"},
    };
    for (const auto& c : cases) {
        auto v = dbtree::Normalize(json::parse(c.in));
        ASSERT_TRUE(v) << c.in;
        EXPECT_EQ(v->dump(), c.out) << c.in;
    }
    // A dot in a key refuses the whole value, although the ".sv" placeholder above passes.
    EXPECT_FALSE(dbtree::Normalize(json::parse(R"({"a.b":1})")));
}

TEST(DbTree, PushesUpdateACachedSubtree) {
    json cache = json::parse(R"({"a":{"b":1,"c":2}})");
    // The 1 skips the leading key, because the cache already sits at "room": the walk starts at
    // "a" and removes "b". Null means delete.
    dbtree::SetAt(cache, {"room", "a", "b"}, 1, nullptr);
    EXPECT_EQ(cache.dump(), R"({"a":{"c":2}})");
    dbtree::SetAt(cache, {"room", "a", "c"}, 1, nullptr); // the last child takes its parent along
    EXPECT_TRUE(cache.is_null());
    // The cache is null by now, so the missing parent "n" is created on the way.
    dbtree::SetAt(cache, {"room", "n", "x"}, 1, true);
    EXPECT_EQ(cache.dump(), R"({"n":{"x":true}})");
    EXPECT_EQ(dbtree::ValueAt(json::parse(R"({"room":{"k":5}})"), {"room", "k"}).dump(), "5");
    // Walking on through a plain number gives null, not an error.
    EXPECT_TRUE(dbtree::ValueAt(json::parse(R"({"room":5})"), {"room", "k"}).is_null());
}

TEST(DbFrames, LongMessagesAreCountedAndCutBetweenCharacters) {
    EXPECT_EQ(dbframes::Split("short"), std::vector<std::string>{"short"});
    std::string text;
    while (text.size() < 100)
        text += "a\xF0\x9F\x98\x80"; // 5 bytes a round
    // With a limit of 7, "a", the 4-byte character and the next "a" take 6 bytes; a cut at 7 would
    // split the following character, so the segment must end earlier.
    const auto frames = dbframes::Split(text, 7);
    ASSERT_GT(frames.size(), 2u);
    // The first frame counts the segments after it and leaves itself out.
    EXPECT_EQ(frames[0], std::to_string(frames.size() - 1));
    std::string joined;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        EXPECT_LE(frames[i].size(), 7u);
        // UTF-8 continuation bytes have the form 10xxxxxx, which this mask detects.
        EXPECT_NE(static_cast<unsigned char>(frames[i][0]) & 0xC0, 0x80)
            << "segment starts inside a character";
        joined += frames[i];
    }
    EXPECT_EQ(joined, text);

    dbframes::Assembler in;
    EXPECT_FALSE(in.Add("0")); // keepalive
    EXPECT_EQ(in.Add(R"({"t":"c"})"), std::optional<std::string>(R"({"t":"c"})"));
    // The count announces three segments, so Add returns nothing until the third one completes the
    // text.
    EXPECT_FALSE(in.Add("3"));
    EXPECT_FALSE(in.Add("{\"a\""));
    EXPECT_FALSE(in.Add(":12"));
    EXPECT_EQ(in.Add("3}"), std::optional<std::string>("{\"a\":123}"));
    EXPECT_EQ(in.Add("1234567"), std::optional<std::string>("1234567")); // too long for a count: a message
}

TEST(Reachability, TheSettingOverridesTheSystem) {
    EXPECT_TRUE(SystemReachability(SystemReachability::Mode::Online).IsInternetAvailable());
    EXPECT_FALSE(SystemReachability(SystemReachability::Mode::Offline).IsInternetAvailable());
    // The answer depends on the machine, so it is compared with the system's own and not with a
    // constant.
    EXPECT_EQ(SystemReachability(SystemReachability::Mode::Auto).IsInternetAvailable(),
              SystemReachability::SystemHasNetwork());
    EXPECT_EQ(SystemReachability::ParseMode("offline"), SystemReachability::Mode::Offline);
    // Unknown text gives no mode at all, so a caller can tell it from a valid setting.
    EXPECT_FALSE(SystemReachability::ParseMode("maybe"));
}
