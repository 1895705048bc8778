/*
 * Builds invitation links and takes them apart again by plain text search, without decoding
 * percent escapes. SiteOf yields a site in the form InvitationLink expects, and InvitedRoom gets
 * the code back out of such a link. The code is not checked on the way; IsRoomCode is a separate
 * step for the caller.
 */
#include "common/Invitation.h"

#include <algorithm>
#include <cctype>

namespace velkoda {

std::string InvitationLink(std::string_view site, std::string_view code) {
    // Trailing slashes go first so the link has just one; a site of slashes only counts as empty.
    while (!site.empty() && site.back() == '/')
        site.remove_suffix(1);
    if (site.empty()) return {};
    return std::string(site) + "/?room=" + std::string(code);
}

std::string SiteOf(std::string_view url) {
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos || schemeEnd == 0) return {};
    std::string scheme(url.substr(0, schemeEnd));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme == "ws") scheme = "http";
    if (scheme == "wss") scheme = "https";
    if (scheme != "http" && scheme != "https") return {};
    std::string_view rest = url.substr(schemeEnd + 3);
    const auto hostEnd = rest.find_first_of("/?#");
    const std::string_view host = rest.substr(0, hostEnd);
    if (host.empty()) return {};
    return scheme + "://" + std::string(host);
}

std::string InvitedRoom(std::string_view text) {
    const auto query = text.find('?');
    // Text without a "?" is a bare code unless it starts with "room=".
    if (query == std::string_view::npos && text.find("room=") != 0) return std::string(text);
    std::string_view params = query == std::string_view::npos ? text : text.substr(query + 1);
    // The fragment is cut off first, so "?a=1&room=12345678#top" gives "12345678". The first room
    // parameter wins, even an empty one.
    params = params.substr(0, params.find('#'));
    while (!params.empty()) {
        const auto amp = params.find('&');
        const std::string_view item = params.substr(0, amp);
        if (item.substr(0, 5) == "room=") return std::string(item.substr(5));
        params = amp == std::string_view::npos ? std::string_view() : params.substr(amp + 1);
    }
    return {};
}

bool IsRoomCode(std::string_view code) {
    return code.size() >= 8 && code.size() <= 11 &&
           std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace velkoda
