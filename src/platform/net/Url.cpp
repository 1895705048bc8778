/*
 * Splits an http or https URL into host, port, TLS flag and request target, and gives nullopt for
 * what does not fit. Parse consumes the text from left to right: scheme, authority, then path and
 * query. HostHeader joins host and port again.
 */
#include "platform/net/Url.h"

#include <cctype>
#include <charconv>

namespace velkoda::net {

std::optional<Url> Url::Parse(std::string_view text) {
    Url url;
    // The scheme sets the default port, which an explicit one replaces further down. The
    // comparison is case-sensitive.
    if (text.substr(0, 7) == "http://") {
        text.remove_prefix(7);
        url.port = 80;
    } else if (text.substr(0, 8) == "https://") {
        text.remove_prefix(8);
        url.tls = true;
        url.port = 443;
    } else {
        return std::nullopt;
    }
    const auto slash = text.find_first_of("/?#");
    std::string_view authority = text.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : text.substr(slash);
    if (authority.find('@') != std::string_view::npos) return std::nullopt; // no credentials in URLs
    std::string_view portText;
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        // Stored without brackets: "[::1]:8080" gives host "::1" and port text "8080". HostHeader
        // puts the brackets back.
        url.host = std::string(authority.substr(1, close - 1));
        const auto after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return std::nullopt;
            portText = after.substr(1);
        }
    } else {
        const auto colon = authority.find(':');
        url.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) portText = authority.substr(colon + 1);
    }
    if (url.host.empty()) return std::nullopt;
    for (char c : url.host)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '_'))
            return std::nullopt;
    // The second test catches a bare colon: "host:" has no port text, yet must fail below instead
    // of taking the default port.
    if (!portText.empty() || (authority.size() > 0 && authority.back() == ':')) {
        unsigned port = 0;
        const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        // The end check refuses "80a", where from_chars stops after 80; 65536 parses as an
        // unsigned but fails the range test before the narrowing cast.
        if (portText.empty() || ec != std::errc{} || end != portText.data() + portText.size() || port == 0 ||
            port > 65535)
            return std::nullopt;
        url.port = static_cast<std::uint16_t>(port);
    }
    // The fragment is dropped, and a target without a leading slash gets one: "?a=1#b" becomes
    // "/?a=1".
    rest = rest.substr(0, rest.find('#'));
    url.target = rest.empty() || rest.front() != '/' ? "/" + std::string(rest) : std::string(rest);
    for (char c : url.target)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            return std::nullopt;
    return url;
}

std::string Url::HostHeader() const {
    std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    // The scheme's default port is left out: with TLS, 443 gives the host alone and 8443 adds
    // ":8443".
    if (port != (tls ? 443 : 80)) h += ":" + std::to_string(port);
    return h;
}

} // namespace velkoda::net
