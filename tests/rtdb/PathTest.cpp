/*
 * Checks how text from a client becomes a path, which text is refused, and how two parsed paths
 * relate. Parse yields an empty result for bad input, and the last test works on parsed values.
 */
#include "rtdb/Path.h"

#include <gtest/gtest.h>

namespace velkoda::rtdb {
namespace {

TEST(PathTest, ParsesTheClientsForms) {
    EXPECT_EQ(Path::Parse("/")->Depth(), 0u);
    EXPECT_EQ(Path::Parse("")->Depth(), 0u);
    EXPECT_EQ(Path::Parse("/RoomCode/12345678")->ToString(), "/RoomCode/12345678");
    EXPECT_EQ(Path::Parse("RoomCode/12345678/")->ToString(), "/RoomCode/12345678");
    EXPECT_EQ(Path::Parse("/a//b")->ToString(), "/a/b");
    EXPECT_EQ(Path::Parse("/é/😀")->Depth(), 2u);
}

TEST(PathTest, RejectsBadKeysAndDepth) {
    const char* bad[] = {"/a.b", "/a$", "/#", "/[x", "/x]", "/tab\there", "/del\x7f"};
    for (const char* p : bad)
        EXPECT_FALSE(Path::Parse(p)) << p;
    // The explicit length 4 keeps the zero byte in the string; as a plain C string it would end
    // after "/a".
    EXPECT_FALSE(Path::Parse(std::string("/a\0b", 4)));
    EXPECT_TRUE(Path::Parse("/" + std::string(768, 'k')));
    EXPECT_FALSE(Path::Parse("/" + std::string(769, 'k')));
    std::string deep;
    // Builds 32 levels, the deepest path accepted; one more "/k" makes 33 and is refused.
    for (int i = 0; i < 32; ++i)
        deep += "/k";
    EXPECT_TRUE(Path::Parse(deep));
    EXPECT_FALSE(Path::Parse(deep + "/k"));
}

TEST(PathTest, ContainmentAndOverlap) {
    auto room = *Path::Parse("/RoomCode/1");
    auto leaf = *Path::Parse("/RoomCode/1/EncString");
    auto other = *Path::Parse("/RoomCode/2");
    EXPECT_TRUE(room.Contains(leaf));
    EXPECT_FALSE(leaf.Contains(room));
    EXPECT_TRUE(leaf.Overlaps(room));
    EXPECT_FALSE(other.Overlaps(leaf));
    // A default-constructed Path acts as the root.
    EXPECT_TRUE(Path().Contains(other));
    EXPECT_EQ(leaf.RelativeTo(room).ToString(), "/EncString");
}

} // namespace
} // namespace velkoda::rtdb
