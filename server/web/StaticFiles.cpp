/*
 * Answers web requests with files from one folder, picking among a file and its precompressed
 * siblings. The constructor fixes a canonical root_, which the check in FileInsideRoot depends on.
 * Serve cleans the path, weighs the encodings the request accepts against the files that exist,
 * then takes the cache policy from the requested name and the tag from the chosen file. The body
 * is read last, so a matching If-None-Match is answered without reading it.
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

constexpr std::string_view kImmutable = "public, max-age=31536000, immutable";
constexpr std::string_view kRevalidate = "no-cache";

struct Variant {
    Encoding encoding;
    const char* suffix;
};
constexpr std::array kVariants{Variant{Encoding::Brotli, ".br"}, Variant{Encoding::Gzip, ".gz"}};

std::string ETagOf(const fs::path& file, Encoding encoding) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    const auto mtime = fs::last_write_time(file, ec).time_since_epoch();
    char tag[80];
    // The longest tag is 38 characters: two quotes, two numbers of up to 16 hex digits, a dash and
    // a three-character suffix, so 80 bytes are enough. The suffix keeps the codings of one file
    // apart even when size and time agree.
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
    // Each pass cuts out one quoted tag, quotes included, so a W/ before it is skipped: for
    // W/"5-a", "5-a-br" the compared texts are "5-a" and then "5-a-br". An unclosed quote ends the
    // search without a match.
    while ((at = header.find('"', at)) != std::string_view::npos) {
        const auto end = header.find('"', at + 1);
        if (end == std::string_view::npos) return false;
        if (header.substr(at, end - at + 1) == tag) return true;
        at = end + 1;
    }
    return false;
}

std::optional<std::string> ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return body;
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
    const auto sep = name.find_last_of(".-");
    // game.3f2a9c1d.wasm.map loses .map, and its last piece, wasm, is not hex, so it does not
    // count as hashed; main.3f2a9c1.js fails with seven digits, one short.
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
        // Siblings go through the same check as the plain file, so a link named game.wasm.br that
        // leads out of the root is not used.
        const auto sibling = FileInsideRoot(root_, *relative + v.suffix);
        if (!sibling) continue;
        hasVariants = true;
        // best starts at 0 and must be exceeded, so a refused coding is not chosen and a tie keeps
        // the earlier one. With "br;q=0.5, gzip" and all three files present, br sets 0.5, gzip
        // raises it to 1, and the plain file's 1 does not replace it.
        if (accepted.Weight(v.encoding) > best) {
            best = accepted.Weight(v.encoding);
            chosen = sibling;
            encoding = v.encoding;
        }
    }
    const auto plain = FileInsideRoot(root_, *relative);
    if (plain && accepted.Weight(Encoding::Identity) > best) {
        chosen = plain;
        encoding = Encoding::Identity;
    }
    if (!chosen) {
        // Some form of the file exists but each one weighs 0, which is a 406 and not a 404.
        if (plain || hasVariants) return HttpResponse::Text(406, "no acceptable encoding\n");
        return HttpResponse::Text(404, "not found\n");
    }

    HttpResponse response;
    // The type comes from the requested name, because the chosen file may end in .br, which would
    // give application/octet-stream.
    response.contentType = std::string(MimeTypeFor(*relative));
    response.headers.emplace_back("Cache-Control",
                                  std::string(IsContentHashed(*relative) ? kImmutable : kRevalidate));
    // Set even when the plain file is sent, so that a shared cache does not hand one client's
    // coding to another that refuses it.
    if (hasVariants) response.headers.emplace_back("Vary", "Accept-Encoding");
    const std::string tag = ETagOf(*chosen, encoding);
    response.headers.emplace_back("ETag", tag);
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    // The caching headers are already in place here, so the 304 carries them too.
    if (TagListMatches(request.Header("If-None-Match"), tag)) {
        response.status = 304;
        return response;
    }
    auto body = ReadAll(*chosen);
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
    auto serve = [files = *this](const HttpRequest& request) { return files.Serve(request); };
    router.AddRoute("GET", "/", serve);
    router.AddRoute("HEAD", "/", serve);
}

} // namespace velkoda::server::web
