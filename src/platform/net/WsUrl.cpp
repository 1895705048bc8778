#include "platform/net/WsUrl.h"

#include "platform/net/Url.h"

namespace velkoda::net {

std::optional<WsUrl> WsUrl::Parse(std::string_view text) {
    // The HTTP URL parser already checks hosts, ports and targets; only the
    // scheme differs.
    std::string http;
    if (text.substr(0, 5) == "ws://")
        http = "http://" + std::string(text.substr(5));
    else if (text.substr(0, 6) == "wss://")
        http = "https://" + std::string(text.substr(6));
    else
        http = std::string(text);
    const auto url = Url::Parse(http);
    if (!url) return std::nullopt;
    return WsUrl{url->tls, url->host, url->port, url->target};
}

std::string WsUrl::HostHeader() const {
    return Url{tls, host, port, target}.HostHeader();
}

} // namespace velkoda::net
