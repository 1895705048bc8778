#include "server/web/WebPath.h"

#include <algorithm>

namespace velkoda::server::web {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::string> CleanWebPath(std::string_view urlPath) {
    if (urlPath.empty() || urlPath.front() != '/') return std::nullopt;
    // Segments are split on the slashes as sent; an escaped slash would let a
    // name carry a separator past that split, so it is refused, not decoded.
    std::string relative;
    std::string segment;
    auto endSegment = [&]() {
        if (segment.empty()) return true; // "//" collapses
        // This sees decoded text, so %2e%2e is refused just like "..", and so is a name such as
        // .git.
        if (segment.front() == '.') return false;
        if (!relative.empty()) relative += '/';
        relative += segment;
        segment.clear();
        return true;
    };
    for (std::size_t i = 0; i < urlPath.size(); ++i) {
        char c = urlPath[i];
        if (c == '/') {
            if (!endSegment()) return std::nullopt;
            continue;
        }
        if (c == '%') {
            if (i + 2 >= urlPath.size()) return std::nullopt;
            const int hi = HexValue(urlPath[i + 1]), lo = HexValue(urlPath[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            c = static_cast<char>(hi * 16 + lo);
            if (c == '/') return std::nullopt;
            // Skipping both digits means a single round of decoding: %252e becomes the literal
            // text %2e.
            i += 2;
        }
        if (c == '\\' || c == '\0') return std::nullopt;
        segment += c;
    }
    // Must be read before endSegment clears segment, or /maps would be taken for a folder. /maps/
    // gives maps/index.html, /maps gives maps.
    const bool folder = segment.empty();
    if (!endSegment()) return std::nullopt;
    if (folder) relative += relative.empty() ? "index.html" : "/index.html";
    return relative;
}

std::optional<std::filesystem::path> FileInsideRoot(const std::filesystem::path& canonicalRoot,
                                                    const std::string& relative) {
    std::error_code ec;
    const auto real = std::filesystem::canonical(canonicalRoot / relative, ec);
    if (ec) return std::nullopt;
    // Compare whole components: "/srv/web-old" is not inside "/srv/web".
    const auto [rootEnd, realIt] =
        std::mismatch(canonicalRoot.begin(), canonicalRoot.end(), real.begin(), real.end());
    if (rootEnd != canonicalRoot.end()) return std::nullopt;
    if (realIt == real.end()) return std::nullopt; // the root itself
    // The hidden-name rule holds for where a link leads as for the name asked.
    for (auto it = realIt; it != real.end(); ++it)
        if (it->string().starts_with('.')) return std::nullopt;
    if (!std::filesystem::is_regular_file(real, ec)) return std::nullopt;
    return real;
}

} // namespace velkoda::server::web
