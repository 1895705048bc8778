#pragma once
// One WebSocket (ws:// or wss://) on the NetService's I/O thread, text frames
// only. Beast and OpenSSL stay in desktop/WsConnection.cpp, the one slow file
// of the database client.
//
// Every member and every handler runs on the I/O thread: the database client
// that owns a connection lives there too, so nothing here needs a lock.
#include "platform/net/NetService.h"
#include "platform/net/WsUrl.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace velkoda::net {

struct WsOptions {
    std::chrono::milliseconds connectTimeout{std::chrono::seconds(10)};
    // With nothing received for this long the link is taken as dead (a ping
    // goes out at half of it; any answer keeps the link alive).
    std::chrono::seconds idleTimeout{std::chrono::seconds(60)};
    std::string caFile;     // added to the system trust store when set
    bool verifyPeer = true; // off only for a deliberately insecure test set-up
    std::string userAgent = "velkoda";
    std::string bearerToken; // sent as "authorization: Bearer" on the upgrade when set
    std::size_t maxMessageBytes = 16u << 20;
};

struct WsHandlers {
    std::function<void()> onOpen;
    std::function<void(std::string)> onText;
    // Once per connection, after a failed connect or when an open socket ends
    // (also after Close). No handler runs after it.
    std::function<void(std::string reason)> onClosed;
};

class WsConnection {
  public:
    // Starts connecting at once. Call on the I/O thread.
    static std::shared_ptr<WsConnection> Open(NetService& service, const WsUrl& url, const WsOptions& options,
                                              WsHandlers handlers);
    virtual ~WsConnection() = default;

    // Queues one text frame; frames go out in order. Ignored once closing.
    virtual void Send(std::string text) = 0;
    // Closes with code 1000; onClosed follows.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
};

} // namespace velkoda::net
