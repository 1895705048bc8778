/*
 * Writes invitation links and takes them apart again, answering unusable input with an empty
 * result instead of an error. InvitationLink and InviterParameter make the two parts of a link;
 * InvitedRoom and InvitingName read them back through the shared QueryValue, and InvitationFrom
 * puts both into one pending invitation.
 */
#include "common/Invitation.h"

#include "common/ProfileText.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace velkoda {

namespace {

// The value of `key` in the query of a link (or a bare query), as written.
std::optional<std::string_view> QueryValue(std::string_view text, std::string_view key) {
    // A fragment after '#' is cut off, and the first parameter with the key wins. The result is a
    // view into `text`, so it must not outlive it.
    const auto query = text.find('?');
    std::string_view params = query == std::string_view::npos ? text : text.substr(query + 1);
    params = params.substr(0, params.find('#'));
    while (!params.empty()) {
        const auto amp = params.find('&');
        const std::string_view item = params.substr(0, amp);
        // The '=' must follow the key directly: "rooms=1" does not match "room", while "room="
        // does and gives an empty value. The size test comes first, so that item[key.size()]
        // exists.
        if (item.size() > key.size() && item.substr(0, key.size()) == key && item[key.size()] == '=')
            return item.substr(key.size() + 1);
        params = amp == std::string_view::npos ? std::string_view() : params.substr(amp + 1);
    }
    return std::nullopt;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string InvitationLink(std::string_view site, std::string_view code) {
    // The path added below starts with its own slash.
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
    // A port stays with the host, since ':' does not end it.
    const auto hostEnd = rest.find_first_of("/?#");
    const std::string_view host = rest.substr(0, hostEnd);
    if (host.empty()) return {};
    return scheme + "://" + std::string(host);
}

std::string InvitedRoom(std::string_view text) {
    // A text without '?' that does not start with "room=" is taken as the code itself. A query
    // without a room gives an empty text, which leaves nothing pending.
    if (text.find('?') == std::string_view::npos && text.find("room=") != 0) return std::string(text);
    return std::string(QueryValue(text, "room").value_or(std::string_view()));
}

bool IsRoomCode(std::string_view code) {
    return code.size() >= 8 && code.size() <= 11 &&
           std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string InviterParameter(std::string_view name) {
    if (name.empty()) return {};
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "&from=";
    // Unsigned, so that bytes from 0x80 up are valid for isalnum and give table indexes from 0 to
    // 15. A blank, 0x20, becomes %20.
    for (unsigned char c : name) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string InvitingName(std::string_view linkOrQuery) {
    // Unlike InvitedRoom, this takes no bare query: without a '?' there is no inviter.
    if (linkOrQuery.find('?') == std::string_view::npos) return {};
    const auto raw = QueryValue(linkOrQuery, "from");
    if (!raw) return {};
    std::string name;
    for (std::size_t i = 0; i < raw->size(); ++i) {
        char c = (*raw)[i];
        if (c == '+') {
            c = ' ';
        } else if (c == '%') {
            // Both digits must lie inside the text, and a bad first digit makes the second -1 too,
            // so one test covers both. "%4A" gives 4 * 16 + 10 = 74, the letter J.
            const int hi = i + 2 < raw->size() ? HexDigit((*raw)[i + 1]) : -1;
            const int lo = hi >= 0 ? HexDigit((*raw)[i + 2]) : -1;
            if (lo < 0) return {}; // a broken escape: the name is not trusted at all
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        // Checked after decoding, so an escaped character meets the same rule as a plain one.
        if (!IsNameCharacter(std::string_view(&c, 1))) return {};
        name += c;
    }
    if (name.size() > static_cast<std::size_t>(kLongestName)) return {};
    return name;
}

PendingInvitation InvitationFrom(std::string_view linkOrCode) {
    return PendingInvitation(InvitedRoom(linkOrCode), InvitingName(linkOrCode));
}

} // namespace velkoda
