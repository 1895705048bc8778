// The pieces of serving the browser build that need no network: which request
// paths name a file, what Accept-Encoding allows, which names are never
// revalidated, and the file types.
#include "server/web/WebPath.h"
#include "server/web/AcceptEncoding.h"
#include "server/web/MimeTypes.h"
#include "server/web/StaticFiles.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace velkoda::server::web;

// A path ending in a slash gets index.html, repeated slashes collapse and escapes are decoded.
// Segments are judged in decoded form: "/%2e%2e/etc/passwd" is refused just like "/../etc/passwd".
// Names starting with a dot, slashes or backslashes written as escapes, a zero byte and broken
// escapes such as "%4" are refused too.
TEST(WebPath, CleansOrRefusesRequestPaths) {
    const struct {
        const char* path;
        // The path below the root, without a leading slash; nullopt means refused.
        std::optional<std::string> relative;
    } cases[] = {
        {"/", "index.html"},
        {"/game.wasm", "game.wasm"},
        {"/assets/", "assets/index.html"},
        {"//assets//a.js", "assets/a.js"},
        {"/my%20file.txt", "my file.txt"},
        {"/caf%C3%A9.png", "caf\xC3\xA9.png"},
        {"", std::nullopt},
        {"game.wasm", std::nullopt},
        {"/../etc/passwd", std::nullopt},
        {"/assets/../../etc/passwd", std::nullopt},
        {"/%2e%2e/etc/passwd", std::nullopt},
        {"/.%2E/x", std::nullopt},
        {"/./index.html", std::nullopt},
        {"/..", std::nullopt},
        {"/assets%2F..%2Fsecret", std::nullopt},
        {"/assets%2fx", std::nullopt},
        {"/a%5C..%5Csecret", std::nullopt},
        {"/a\\b", std::nullopt},
        {"/a%00.html", std::nullopt},
        {"/bad%zz", std::nullopt},
        {"/bad%4", std::nullopt},
        {"/.git/config", std::nullopt},
        {"/.env", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanWebPath(c.path), c.relative) << c.path;
}

TEST(WebPath, AcceptEncodingWeights) {
    const struct {
        const char* header;
        // The weight of each form, where 0 means not acceptable. In "*;q=0.3, br" the named br
        // gets 1 and gzip takes the star's 0.3, while identity stays at 1. Identity falls to 0
        // when it is named with q=0 or the star has q=0. A weight that is out of range or no
        // number counts as 0.
        double brotli, gzip, identity;
    } cases[] = {
        {"", 0, 0, 1},
        {"gzip, deflate, br, zstd", 1, 1, 1},
        {"gzip", 0, 1, 1},
        {"GZIP;Q=0.5", 0, 0.5, 1},
        {"br;q=0, gzip", 0, 1, 1},
        {"*", 1, 1, 1},
        {"*;q=0.3, br", 1, 0.3, 1},
        {"*;q=0", 0, 0, 0},
        {"identity;q=0, gzip", 0, 1, 0},
        {"x-gzip", 0, 1, 1},
        {"br;q=2, gzip;q=abc", 0, 0, 1},
        {" br ; q=0.8 ,gzip;q=0.9", 0.8, 0.9, 1},
    };
    for (const auto& c : cases) {
        const auto a = ParseAcceptEncoding(c.header);
        EXPECT_DOUBLE_EQ(a.brotli, c.brotli) << c.header;
        EXPECT_DOUBLE_EQ(a.gzip, c.gzip) << c.header;
        EXPECT_DOUBLE_EQ(a.identity, c.identity) << c.header;
    }
}

TEST(WebPath, ContentHashedNamesAndTypes) {
    const struct {
        const char* name;
        // True needs at least eight hex digits as a part of the file name itself. Six digits, a
        // "g" among them, a hex folder name or a bare "3f2a9c1d" do not count. A wrong true would
        // let browsers keep an outdated file for a year.
        bool hashed;
        const char* mime;
    } cases[] = {
        {"index.html", false, "text/html; charset=utf-8"},
        {"velkoda.3f2a9c1d.wasm", true, "application/wasm"},
        {"velkoda-3f2a9c1d0e.js", true, "text/javascript; charset=utf-8"},
        {"assets/3F2A9C1DAB.data", true, "application/octet-stream"},
        {"velkoda.js", false, "text/javascript; charset=utf-8"},
        {"deadbeef/velkoda.js", false, "text/javascript; charset=utf-8"},
        {"velkoda.3f2a9c.wasm", false, "application/wasm"},
        {"velkoda.3f2a9c1g.css", false, "text/css; charset=utf-8"},
        {"3f2a9c1d", false, "application/octet-stream"},
        {"LOGO.PNG", false, "image/png"},
        {"clip.mp4", false, "video/mp4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StaticFiles::IsContentHashed(c.name), c.hashed) << c.name;
        // The ending is compared without regard to case; an unknown or missing one gives
        // application/octet-stream.
        EXPECT_EQ(MimeTypeFor(c.name), c.mime) << c.name;
    }
}
