#pragma once
// Where a WebSocket goes: ws:// or wss://, and the http(s):// spelling a
// database URL may also have (http means ws, https means wss).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velkoda::net {

struct WsUrl {
    bool tls = false;
    std::string host;
    std::uint16_t port = 0;
    std::string target = "/"; // path and query

    // host[:port] for the Host header, the port left out when it is the default.
    std::string HostHeader() const;
    static std::optional<WsUrl> Parse(std::string_view text);
};

} // namespace velkoda::net
