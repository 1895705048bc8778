/*
 * Rewrites a loopback endpoint so that it points at the server of the page, and returns other URLs
 * as they came. The scheme and authority are cut out as views, and only a loopback host leads to a
 * new string.
 */
#include "platform/net/PageSite.h"

namespace velkoda::net {

std::string OnPageSite(std::string_view url, std::string_view pageSite) {
    const auto schemeEnd = url.find("://");
    const auto pageSchemeEnd = pageSite.find("://");
    if (schemeEnd == std::string_view::npos || pageSchemeEnd == std::string_view::npos)
        return std::string(url);
    const std::string_view scheme = url.substr(0, schemeEnd);
    const std::string_view rest = url.substr(schemeEnd + 3);
    const auto authorityEnd = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, authorityEnd);
    const std::string_view tail =
        authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);

    std::string_view host = authority;
    if (!host.empty() && host.front() == '[') {
        // Cuts after the bracket, so "[::1]:8765" gives "[::1]". Without a closing bracket npos +
        // 1 wraps to 0, the host is empty and the URL stays unchanged.
        host = host.substr(0, host.find(']') + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    if (host != "127.0.0.1" && host != "localhost" && host != "[::1]") return std::string(url);

    const bool secure = pageSite.substr(0, pageSchemeEnd) == "https";
    std::string out;
    if (scheme == "ws" || scheme == "wss")
        out = secure ? "wss" : "ws";
    else
        out = secure ? "https" : "http";
    out += "://";
    out += pageSite.substr(pageSchemeEnd + 3);
    // The tail brings its own slash, so one left on the page's site would double it.
    while (!out.empty() && out.back() == '/')
        out.pop_back();
    out += tail;
    return out;
}

} // namespace velkoda::net
