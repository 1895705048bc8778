/*
 * Answers GET and HEAD requests from one folder, choosing between a file and its .br and .gz
 * siblings. Serve cleans the path, picks a variant by the client's weights, sets the caching
 * headers, and settles If-None-Match and Range before it reads any contents. The tag depends on
 * the variant chosen, so that choice has to come first. Nothing is cached in memory: sizes, times
 * and contents come from the disk on each request.
 */
#include "server/web/StaticFiles.h"

#include "server/core/Log.h"
#include "server/core/Router.h"
#include "server/web/AcceptEncoding.h"
#include "server/web/MimeTypes.h"
#include "server/web/WebPath.h"

#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace velkoda::server::web {

namespace {

namespace fs = std::filesystem;

// One year (365 * 86400 seconds) without asking again. This is only right for names that change
// with their contents, which is why Serve asks IsContentHashed first.
constexpr std::string_view kImmutable = "public, max-age=31536000, immutable";
// The browser may keep a copy but must check it each time; the ETag turns that check into a short
// 304.
constexpr std::string_view kRevalidate = "no-cache";

struct Variant {
    Encoding encoding;
    // Appended to the full name, so "app.js" has the sibling "app.js.br".
    const char* suffix;
};
// The order breaks ties: Serve replaces its choice only for a strictly greater weight, so brotli
// wins over gzip at equal weights.
constexpr std::array kVariants{Variant{Encoding::Brotli, ".br"}, Variant{Encoding::Gzip, ".gz"}};

// Size and modification time in hex, plus the coding, so that the variants of one file never share
// a tag. A brotli file of 4096 bytes gets "1000-<time>-br", quotes included. No contents are read,
// so a file replaced with the same size and time keeps its tag.
std::string ETagOf(const fs::path& file, Encoding encoding) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    const auto mtime = fs::last_write_time(file, ec).time_since_epoch();
    char tag[80];
    std::snprintf(
        tag, sizeof tag, "\"%llx-%llx%s\"", static_cast<unsigned long long>(size),
        static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(mtime).count()),
        encoding == Encoding::Brotli ? "-br"
        : encoding == Encoding::Gzip ? "-gz"
                                     : "");
    return tag;
}

// If-None-Match: "*" or a list of tags, weak ones compared by their opaque part.
bool TagListMatches(std::string_view header, const std::string& tag) {
    if (header.find('*') != std::string_view::npos) return true;
    std::size_t at = 0;
    while ((at = header.find('"', at)) != std::string_view::npos) {
        const auto end = header.find('"', at + 1);
        if (end == std::string_view::npos) return false;
        // The quotes are part of the comparison, and a weak tag's W/ lies before the opening
        // quote, so W/"1000-5f" matches "1000-5f".
        if (header.substr(at, end - at + 1) == tag) return true;
        // Steps past the closing quote, which would otherwise be taken for the next opening one.
        at = end + 1;
    }
    return false;
}

// count bytes of the file from offset (all of it by default).
std::optional<std::string> ReadPart(const fs::path& file, std::uintmax_t offset = 0,
                                    std::uintmax_t count = static_cast<std::uintmax_t>(-1)) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // The largest count stands for the whole file and must not reach the allocation below.
    if (offset == 0 && count == static_cast<std::uintmax_t>(-1)) {
        std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) return std::nullopt;
        return body;
    }
    in.seekg(static_cast<std::streamoff>(offset));
    std::string body(static_cast<std::size_t>(count), '\0');
    in.read(body.data(), static_cast<std::streamsize>(count));
    // A short read, for instance because the file shrank after its size was taken, is a failure:
    // the caller has already settled on a length.
    if (static_cast<std::uintmax_t>(in.gcount()) != count) return std::nullopt;
    return body;
}

// One range of "Range: bytes=first-last", "bytes=first-" or "bytes=-suffix"
// over a file of size bytes.
struct ByteRange {
    enum class Kind { None, One, Unsatisfiable } kind = Kind::None;
    std::uintmax_t first = 0, last = 0;
};

std::optional<std::uintmax_t> Digits(std::string_view s) {
    // Eighteen digits stay below 10^18, so the sum cannot overflow 64 bits.
    if (s.empty() || s.size() > 18) return std::nullopt;
    std::uintmax_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::uintmax_t>(c - '0');
    }
    return n;
}

// Several ranges, or a header this does not read, serve the whole file
// (a server may ignore Range); one range the file cannot satisfy is a 416.
ByteRange ParseRange(std::string_view header, std::uintmax_t size) {
    constexpr std::string_view kUnit = "bytes=";
    ByteRange r;
    if (header.substr(0, kUnit.size()) != kUnit) return r;
    std::string_view range = header.substr(kUnit.size());
    while (!range.empty() && range.front() == ' ')
        range.remove_prefix(1);
    while (!range.empty() && range.back() == ' ')
        range.remove_suffix(1);
    const auto dash = range.find('-');
    if (dash == std::string_view::npos || range.find(',') != std::string_view::npos) return r;
    const auto from = Digits(range.substr(0, dash));
    const auto to = Digits(range.substr(dash + 1));
    if (!from && !to) return r;
    if (!from) { // the last *to bytes
        if (*to == 0 || size == 0) return {ByteRange::Kind::Unsatisfiable};
        // With 1000 bytes, "bytes=-200" gives 800 to 999; "bytes=-5000" is capped to the size and
        // gives 0 to 999.
        return {ByteRange::Kind::One, size - std::min(*to, size), size - 1};
    }
    if (to && *to < *from) return r; // not a valid range: ignored
    if (*from >= size) return {ByteRange::Kind::Unsatisfiable};
    // last is inclusive and capped to the file: with 1000 bytes, both "bytes=900-" and
    // "bytes=900-5000" give 900 to 999, while a start of 1000 was refused above.
    return {ByteRange::Kind::One, *from, to ? std::min(*to, size - 1) : size - 1};
}

bool IsHexRun(std::string_view s) {
    if (s.size() < 8 || s.size() > 64) return false;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

} // namespace

StaticFiles::StaticFiles(const fs::path& root) {
    std::error_code ec;
    // canonical fails on a missing path, so the check below covers both a missing root and one
    // that is not a folder.
    root_ = fs::canonical(root, ec);
    if (ec || !fs::is_directory(root_, ec))
        throw std::runtime_error("web root '" + root.string() + "' is not a folder");
}

std::optional<fs::path> StaticFiles::InstalledRoot(const fs::path& programDir) {
    // Installed by the package, beside the program, or staged in the build
    // tree by scripts/build-web (build/<preset>/bin and build/web/site).
    for (const fs::path& dir : {programDir / ".." / "share" / "velkoda" / "web", programDir / ".." / "web",
                                programDir / ".." / ".." / "web" / "site"}) {
        std::error_code ec;
        // The first folder with an index.html wins; one without it is passed over.
        if (fs::is_regular_file(dir / "index.html", ec)) return fs::weakly_canonical(dir, ec);
    }
    return std::nullopt;
}

bool StaticFiles::IsContentHashed(std::string_view name) {
    // A hex run of 8+ between separators, before the extension:
    // "game.3f2a9c1d.wasm", "game-3f2a9c1d.js", "3f2a9c1d.data".
    const auto slash = name.rfind('/');
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    const auto ext = name.rfind('.');
    if (ext == std::string_view::npos) return false;
    name = name.substr(0, ext);
    // Only the last part before the extension counts. "js/game-3f2a9c1d.js" leaves "3f2a9c1d" and
    // passes; "game.3f2a9c1d.js.map" leaves "js" and is revalidated instead.
    const auto sep = name.find_last_of(".-");
    return IsHexRun(sep == std::string_view::npos ? name : name.substr(sep + 1));
}

HttpResponse StaticFiles::Serve(const HttpRequest& request) const {
    const auto relative = CleanWebPath(request.path);
    if (!relative) {
        Log(LogLevel::Warning, "refused web path from " + request.remote + ": " + request.path);
        return HttpResponse::Text(400, "bad path\n");
    }

    const AcceptedEncodings accepted = ParseAcceptEncoding(request.Header("Accept-Encoding"));
    // The best-weighted of the files there are; on equal weights the smaller
    // coding first (brotli, then gzip, then the file as it is).
    std::optional<fs::path> chosen;
    Encoding encoding = Encoding::Identity;
    double best = 0;
    bool hasVariants = false;
    for (const Variant& v : kVariants) {
        const auto sibling = FileInsideRoot(root_, *relative + v.suffix);
        if (!sibling) continue;
        // Set even when the client refuses the coding: the answer still depends on
        // Accept-Encoding, and caches have to learn that through Vary.
        hasVariants = true;
        // best starts at 0, so a coding with weight 0 is never chosen.
        if (accepted.Weight(v.encoding) > best) {
            best = accepted.Weight(v.encoding);
            chosen = sibling;
            encoding = v.encoding;
        }
    }
    const auto plain = FileInsideRoot(root_, *relative);
    // A range is of the file as it is: a player asking for bytes gets them.
    const std::string_view range = request.Header("Range");
    const bool wantsRange = !range.empty() && accepted.Weight(Encoding::Identity) > 0;
    // Strictly greater, so a compressed sibling wins a tie: brotli 1 and identity 1 serve brotli,
    // brotli 0.5 and identity 1 the plain file. A range request overrides this as long as identity
    // is not refused.
    if (plain && (accepted.Weight(Encoding::Identity) > best || wantsRange)) {
        chosen = plain;
        encoding = Encoding::Identity;
    }
    if (!chosen) {
        // 406 when the file exists in some form but the client refuses each one; 404 when there is
        // none.
        if (plain || hasVariants) return HttpResponse::Text(406, "no acceptable encoding\n");
        return HttpResponse::Text(404, "not found\n");
    }

    HttpResponse response;
    // Taken from the requested name, not the chosen sibling, so "app.js.br" still goes out with
    // the type of "app.js".
    response.contentType = std::string(MimeTypeFor(*relative));
    response.headers.emplace_back("Cache-Control",
                                  std::string(IsContentHashed(*relative) ? kImmutable : kRevalidate));
    if (hasVariants) response.headers.emplace_back("Vary", "Accept-Encoding");
    const std::string tag = ETagOf(*chosen, encoding);
    response.headers.emplace_back("ETag", tag);
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    // Checked before Range, so a client whose copy is current gets a 304 with the headers set so
    // far and no body.
    if (TagListMatches(request.Header("If-None-Match"), tag)) {
        response.status = 304;
        return response;
    }
    std::optional<std::string> body;
    if (encoding == Encoding::Identity) {
        response.headers.emplace_back("Accept-Ranges", "bytes");
        std::error_code ec;
        const auto size = fs::file_size(*chosen, ec);
        // If-Range: the range only of the version the client has.
        const std::string_view ifRange = request.Header("If-Range");
        // An unreadable size or an If-Range that differs from the tag yields the default, no
        // range, and the whole file is sent; otherwise a client could join parts of two versions.
        const ByteRange r =
            ec || (!ifRange.empty() && ifRange != tag) ? ByteRange{} : ParseRange(range, size);
        if (r.kind == ByteRange::Kind::Unsatisfiable) {
            // A new response, so the file's type and caching headers do not go out with the error;
            // the Content-Range tells the client the real size.
            auto refused = HttpResponse::Text(416, "range not satisfiable\n");
            refused.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
            return refused;
        }
        if (r.kind == ByteRange::Kind::One) {
            // Both ends are inclusive, hence the + 1: 800 to 999 is 200 bytes.
            body = ReadPart(*chosen, r.first, r.last - r.first + 1);
            response.status = 206;
            response.headers.emplace_back("Content-Range", "bytes " + std::to_string(r.first) + "-" +
                                                               std::to_string(r.last) + "/" +
                                                               std::to_string(size));
        }
    }
    // A failed partial read must not fall back to the whole file, since status and Content-Range
    // already promise a part; it ends in the 500 below.
    if (!body && response.status != 206) body = ReadPart(*chosen);
    if (!body) {
        Log(LogLevel::Error, "cannot read " + chosen->string());
        return HttpResponse::Text(500, "cannot read the file\n");
    }
    if (encoding != Encoding::Identity)
        response.headers.emplace_back("Content-Encoding", encoding == Encoding::Brotli ? "br" : "gzip");
    response.body = std::move(*body);
    return response;
}

void StaticFiles::Register(Router& router) const {
    // The handler holds its own copy, so the routes stay valid after this object is gone.
    auto serve = [files = *this](const HttpRequest& request) { return files.Serve(request); };
    router.AddRoute("GET", "/", serve);
    router.AddRoute("HEAD", "/", serve);
}

} // namespace velkoda::server::web
