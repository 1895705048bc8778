// The browser build as the server sends it, over real HTTP on loopback: one
// folder of files, then a table of requests and what each must get back.
#include "../LoopbackHttp.h"

#include "server/Server.h"
#include "server/core/Log.h"
#include "server/web/StaticFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

using namespace velkoda;
namespace fs = std::filesystem;

namespace {

// One parsed answer. Ask fills it and stores header names in lower case, so a lookup must use
// lower case too.
struct Reply {
    int status = 0;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;

    // A header that was not sent reads as an empty string, which lets the case tables write "" for
    // "must be absent".
    std::string Header(const std::string& lowerName) const {
        const auto it = headers.find(lowerName);
        return it == headers.end() ? std::string() : it->second;
    }
};

// Sends one request and splits the answer's head into headers. extraHeaders must be whole lines,
// each ending in CRLF, because the CRLF added after them makes the blank line that closes the
// request head.
Reply Ask(std::uint16_t port, const std::string& method, const std::string& path,
          const std::string& extraHeaders = "") {
    const auto raw = velkoda::testing::SendRaw(
        port, method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extraHeaders +
                  "\r\n");
    Reply r;
    r.status = raw.status;
    r.body = raw.body;
    // end is the blank line after the headers, and at starts on the CRLF that closes the status
    // line, so that line is never parsed as a header. With "HTTP/1.1 200 OK", CRLF, "A: b" and a
    // blank line, at is 15, the header runs from 17 to 21, and end is 21, so the loop stops after
    // one header.
    const auto end = raw.raw.find("\r\n\r\n");
    std::size_t at = raw.raw.find("\r\n");
    while (at != std::string::npos && at < end) {
        const auto next = raw.raw.find("\r\n", at + 2);
        const std::string line = raw.raw.substr(at + 2, next - at - 2);
        const auto colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            // The cast to unsigned char matters because std::tolower is undefined for negative
            // values other than EOF.
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // Drops the spaces after the colon. If a name comes twice, the later value replaces
            // the earlier one.
            r.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
        }
        at = next;
    }
    return r;
}

// Replaces a file that is already there. Binary mode keeps the length exact, and the temporary
// stream closes at the end of the statement, so the text is on disk before a following request
// reads it.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Builds a new folder tree and starts a server on it for each test, so a test may rewrite files
// without disturbing the others.
class StaticFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server::SetLogLevel(server::LogLevel::Error);
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/velkoda-web-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        base = pattern;
        // The served root sits one level below base, which leaves room for files beside it that no
        // request may reach.
        root = base / "web";
        Write(root / "index.html", "<!doctype html>page");
        // Each variant's text names its encoding, so the body alone shows which file was picked.
        // The script below has no br variant, so a browser that takes both gets gzip, and
        // packed.data has only br, so a client that does not accept it gets 406.
        Write(root / "velkoda.0123abcd.wasm", "plain-wasm");
        Write(root / "velkoda.0123abcd.wasm.br", "br-wasm");
        Write(root / "velkoda.0123abcd.wasm.gz", "gz-wasm");
        Write(root / "velkoda.0123abcd.js", "plain-js");
        Write(root / "velkoda.0123abcd.js.gz", "gz-js");
        Write(root / "packed.data.br", "br-only");
        Write(root / "art/logo.png", "png");
        Write(root / "help/index.html", "help page");
        Write(root / ".hidden", "hidden");
        Write(base / "outside/secret.txt", "secret");
        // This folder's path begins with the same characters as the root's, so a check that only
        // compared path text by prefix would take it for part of the root.
        Write(base / "web-old/secret.txt", "old secret");
        // Links are judged by where they lead: this one and "old" leave the root and must give
        // 404, while start.html stays inside and is served.
        fs::create_symlink(base / "outside/secret.txt", root / "leak.txt");
        fs::create_symlink(base / "web-old", root / "old");
        fs::create_symlink(root / "index.html", root / "start.html");
        Write(root / "page.html", "page");
        Write(root / ".git/config", "repository secret");
        // The target lies inside the root but under a dot name, so neither the link to the file
        // nor the one to its folder may reveal it.
        fs::create_symlink(root / ".git/config", root / "visible.txt");
        fs::create_symlink(root / ".git", root / "visible");
        // Ten bytes, each digit equal to its own offset, so a range's expected body can be read
        // straight from its numbers.
        Write(root / "clip.mp4", "0123456789");
        // A compressed sibling that leads out of the root must not count: page.html is expected
        // plain, with no Content-Encoding and no Vary, even for a client that accepts gzip.
        fs::create_symlink(base / "outside/secret.txt", root / "page.html.gz");

        // The StaticFiles object is a temporary that is gone after this statement, while the
        // requests come later, so the registered routes must work without it.
        server::web::StaticFiles(root).Register(srv.Routes());
        server::ServerConfig config;
        // Port 0 lets the system pick a free port. Start returns the one in use, and the requests
        // must go there.
        config.port = 0;
        port = srv.Start(config);
    }
    void TearDown() override {
        // The server stops before its folder is removed, and the error code keeps a failed removal
        // from throwing out of the teardown.
        srv.Stop();
        std::error_code ec;
        fs::remove_all(base, ec);
    }

    fs::path base, root;
    server::Server srv;
    std::uint16_t port = 0;
};

constexpr const char* kBrowser = "Accept-Encoding: gzip, deflate, br\r\n";
// Expected for the files with a hash in their name; max-age is 365 days in seconds. The names
// without one are expected to answer no-cache, so that a client asks again.
constexpr const char* kImmutable = "public, max-age=31536000, immutable";

} // namespace

// Covers choice of encoding, caching and refusals. A missing q counts as 1, so "br;q=0.5, gzip"
// must pick gzip, and "gzip;q=0" forbids it. Dot names and climbing paths written in the request,
// also percent-encoded, give 400, while a plain-looking path whose link leads somewhere forbidden
// gives 404, the same as a missing file.
TEST_F(StaticFilesTest, AnswersEachRequest) {
    const struct {
        const char* method;
        const char* path;
        const char* headers;
        int status;
        // A null body is not compared, while "" demands an empty one, as for HEAD.
        const char* body;
        const char* type;     // "" = not checked
        const char* encoding; // "" = none sent
        const char* cache;    // "" = not checked
        // Vary is due even when the plain file goes out, as long as compressed siblings exist,
        // since another client could get a different body from the same address.
        bool vary;
    } cases[] = {
        {"GET", "/", kBrowser, 200, "<!doctype html>page", "text/html; charset=utf-8", "", "no-cache", false},
        {"GET", "/?room=12345678", "", 200, "<!doctype html>page", "text/html; charset=utf-8", "", "no-cache",
         false},
        {"GET", "/velkoda.0123abcd.wasm", kBrowser, 200, "br-wasm", "application/wasm", "br", kImmutable,
         true},
        {"GET", "/velkoda.0123abcd.wasm", "Accept-Encoding: gzip\r\n", 200, "gz-wasm", "application/wasm",
         "gzip", kImmutable, true},
        {"GET", "/velkoda.0123abcd.wasm", "Accept-Encoding: br;q=0.5, gzip\r\n", 200, "gz-wasm",
         "application/wasm", "gzip", kImmutable, true},
        {"GET", "/velkoda.0123abcd.wasm", "", 200, "plain-wasm", "application/wasm", "", kImmutable, true},
        {"GET", "/velkoda.0123abcd.js", kBrowser, 200, "gz-js", "text/javascript; charset=utf-8", "gzip",
         kImmutable, true},
        {"GET", "/velkoda.0123abcd.js", "Accept-Encoding: gzip;q=0\r\n", 200, "plain-js",
         "text/javascript; charset=utf-8", "", kImmutable, true},
        {"GET", "/packed.data", kBrowser, 200, "br-only", "application/octet-stream", "br", "no-cache", true},
        {"GET", "/packed.data", "", 406, nullptr, "", "", "", false},
        {"GET", "/art/logo.png", kBrowser, 200, "png", "image/png", "", "no-cache", false},
        {"GET", "/help/", "", 200, "help page", "text/html; charset=utf-8", "", "", false},
        {"GET", "/start.html", "", 200, "<!doctype html>page", "text/html; charset=utf-8", "", "", false},
        {"GET", "/page.html", kBrowser, 200, "page", "text/html; charset=utf-8", "", "", false},
        {"HEAD", "/velkoda.0123abcd.wasm", kBrowser, 200, "", "application/wasm", "br", kImmutable, true},
        {"GET", "/missing.js", kBrowser, 404, nullptr, "", "", "", false},
        {"GET", "/art", "", 404, nullptr, "", "", "", false},
        {"GET", "/leak.txt", "", 404, nullptr, "", "", "", false},
        {"GET", "/old/secret.txt", "", 404, nullptr, "", "", "", false},
        {"GET", "/visible.txt", "", 404, nullptr, "", "", "", false},
        {"GET", "/visible/config", "", 404, nullptr, "", "", "", false},
        {"GET", "/.hidden", "", 400, nullptr, "", "", "", false},
        {"GET", "/../outside/secret.txt", "", 400, nullptr, "", "", "", false},
        {"GET", "/%2e%2e/outside/secret.txt", "", 400, nullptr, "", "", "", false},
        {"GET", "/art%2F..%2F..%2Foutside%2Fsecret.txt", "", 400, nullptr, "", "", "", false},
        {"POST", "/index.html", "Content-Length: 0\r\n", 405, nullptr, "", "", "", false},
        // The game's endpoints keep their own answers on the same port.
        {"GET", "/healthz", "", 200, "ok\n", "", "", "", false},
        {"GET", "/Velkoda/default.php", "", 405, nullptr, "", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path + " [" + c.headers + "]");
        const Reply r = Ask(port, c.method, c.path, c.headers);
        EXPECT_EQ(r.status, c.status);
        if (c.body) {
            EXPECT_EQ(r.body, c.body);
        }
        if (*c.type) {
            EXPECT_EQ(r.Header("content-type"), c.type);
        }
        // Checked on every row, so an unexpected encoding fails the refusals too.
        EXPECT_EQ(r.Header("content-encoding"), c.encoding);
        if (*c.cache) {
            EXPECT_EQ(r.Header("cache-control"), c.cache);
        }
        EXPECT_EQ(r.Header("vary") == "Accept-Encoding", c.vary);
        // Rows without a type are left out, among them /healthz, which answers 200 but is not a
        // static file.
        if (r.status == 200 && *c.type) {
            EXPECT_EQ(r.Header("x-content-type-options"), "nosniff");
        }
    }
    // HEAD says how long the body of GET would be.
    EXPECT_EQ(Ask(port, "HEAD", "/", "").Header("content-length"), "19");
}

// Range ends are inclusive and cut to the file: of 10 bytes, "5-100" gives 5-9 and "-3" gives 7-9.
// A start at 10, or a suffix of 0, has no byte to give and yields 416 with the size alone.
TEST_F(StaticFilesTest, ServesOneByteRangeOfTheFileAsItIs) {
    const std::string tag = Ask(port, "GET", "/clip.mp4", "").Header("etag");
    const struct {
        const char* method;
        const char* path;
        // A std::string, unlike in the table above, because some rows are joined at run time with
        // the tag or kBrowser, and a pointer into such a temporary would dangle.
        std::string headers;
        int status;
        const char* body;
        const char* contentRange; // "" = none sent
    } cases[] = {
        {"GET", "/clip.mp4", "Range: bytes=2-5\r\n", 206, "2345", "bytes 2-5/10"},
        {"GET", "/clip.mp4", "Range: bytes=7-\r\n", 206, "789", "bytes 7-9/10"},
        {"GET", "/clip.mp4", "Range: bytes=-3\r\n", 206, "789", "bytes 7-9/10"},
        {"GET", "/clip.mp4", "Range: bytes=5-100\r\n", 206, "56789", "bytes 5-9/10"},
        {"GET", "/clip.mp4", "Range: bytes=0-0\r\n", 206, "0", "bytes 0-0/10"},
        {"GET", "/clip.mp4", "Range: bytes=10-\r\n", 416, nullptr, "bytes */10"},
        {"GET", "/clip.mp4", "Range: bytes=-0\r\n", 416, nullptr, "bytes */10"},
        // Several ranges, another unit, a backwards range: the whole file.
        {"GET", "/clip.mp4", "Range: bytes=0-1,4-5\r\n", 200, "0123456789", ""},
        {"GET", "/clip.mp4", "Range: items=0-1\r\n", 200, "0123456789", ""},
        {"GET", "/clip.mp4", "Range: bytes=5-2\r\n", 200, "0123456789", ""},
        // If-Range: the range only of the version the client has.
        {"GET", "/clip.mp4", "Range: bytes=0-1\r\nIf-Range: " + tag + "\r\n", 206, "01", "bytes 0-1/10"},
        {"GET", "/clip.mp4", "Range: bytes=0-1\r\nIf-Range: \"old\"\r\n", 200, "0123456789", ""},
        {"HEAD", "/clip.mp4", "Range: bytes=2-5\r\n", 206, "", "bytes 2-5/10"},
        // A range is of the file as it is, not of a compressed sibling.
        {"GET", "/velkoda.0123abcd.wasm", std::string(kBrowser) + "Range: bytes=0-4\r\n", 206, "plain",
         "bytes 0-4/10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path + " [" + c.headers + "]");
        const Reply r = Ask(port, c.method, c.path, c.headers);
        EXPECT_EQ(r.status, c.status);
        if (c.body) {
            EXPECT_EQ(r.body, c.body);
        }
        EXPECT_EQ(r.Header("content-range"), c.contentRange);
        // The .wasm row offers br and still must get bytes of the plain file: "plain" out of 10
        // bytes.
        EXPECT_EQ(r.Header("content-encoding"), "");
        // Whole-file answers must announce range support as well; only the 416 rows are exempt.
        if (r.status != 416) {
            EXPECT_EQ(r.Header("accept-ranges"), "bytes");
        }
    }
    // HEAD with a range tells the length of the part, not of the file: offsets 2 to 5 are 4 bytes.
    EXPECT_EQ(Ask(port, "HEAD", "/clip.mp4", "Range: bytes=2-5\r\n").Header("content-length"), "4");
}

TEST_F(StaticFilesTest, RevalidationByETag) {
    const Reply first = Ask(port, "GET", "/velkoda.0123abcd.wasm", kBrowser);
    ASSERT_EQ(first.status, 200);
    const std::string tag = first.Header("etag");
    // Without a tag the comparisons below would prove nothing, so the test stops here.
    ASSERT_FALSE(tag.empty());
    // The compressed and plain files are different representations.
    EXPECT_NE(Ask(port, "GET", "/velkoda.0123abcd.wasm", "").Header("etag"), tag);

    // The matching tag comes second, after a weak one that does not match, so the server has to go
    // through the whole list.
    const Reply again = Ask(port, "GET", "/velkoda.0123abcd.wasm",
                            std::string(kBrowser) + "If-None-Match: W/\"other\", " + tag + "\r\n");
    EXPECT_EQ(again.status, 304);
    EXPECT_EQ(again.body, "");
    EXPECT_EQ(again.Header("etag"), tag);
    EXPECT_EQ(again.Header("vary"), "Accept-Encoding");

    // A new page under the same name gets a new tag; the old one no longer matches.
    const std::string pageTag = Ask(port, "GET", "/", "").Header("etag");
    // Rewritten while the server runs, so the change must be noticed without a restart. The length
    // changes too, from 19 to 25 bytes.
    Write(root / "index.html", "<!doctype html>a new page");
    const Reply changed = Ask(port, "GET", "/", "If-None-Match: " + pageTag + "\r\n");
    EXPECT_EQ(changed.status, 200);
    EXPECT_EQ(changed.body, "<!doctype html>a new page");
}

TEST(StaticFilesRoot, RefusesARootThatIsNoFolder) {
    EXPECT_THROW(server::web::StaticFiles("/nonexistent/velkoda-web"), std::runtime_error);
    char pattern[] = "/tmp/velkoda-web-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    fs::create_directories(dir / "build/dev/bin");
    const fs::path bin = dir / "build/dev/bin";
    // The folders exist but no page does yet, so nothing may be found.
    EXPECT_FALSE(server::web::StaticFiles::InstalledRoot(bin));
    // The first of: installed, beside the program, staged in the build tree.
    for (const char* folder : {"build/web/site", "build/dev/web", "build/dev/share/velkoda/web"}) {
        // The folders are filled from the last choice to the first and the earlier ones stay, so
        // each round shows that the new folder wins over those already there.
        Write(dir / folder / "index.html", "page");
        const auto found = server::web::StaticFiles::InstalledRoot(bin);
        ASSERT_TRUE(found) << folder;
        // The expected path is made canonical because the temporary folder may itself be reached
        // through a link.
        EXPECT_EQ(*found, fs::canonical(dir / folder));
    }
    fs::remove_all(dir);
}
