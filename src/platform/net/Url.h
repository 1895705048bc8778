#pragma once
// http:// and https:// URLs as the HTTP client needs them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velkoda::net {

struct Url {
    bool tls = false;
    std::string host; // without brackets for IPv6
    std::uint16_t port = 0;
    std::string target; // path and query, at least "/"

    // host:port for the Host header (brackets kept for IPv6, port left out when default)
    std::string HostHeader() const;

    static std::optional<Url> Parse(std::string_view text);
};

} // namespace velkoda::net
