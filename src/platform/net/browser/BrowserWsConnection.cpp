// WsConnection in the browser: the page's own WebSocket through emscripten's
// websocket API. TLS (wss://) and certificate checks are the browser's.
// Implements: connect timeout, text frames in order (queued until open), the
// size cap, an idle timeout (the browser answers pings itself and sends none,
// so only the database's own keep-alive frames show life). Does not
// implement: custom upgrade headers (a browser cannot set them; the database
// credential travels in the protocol's auth request as well), caFile and
// verifyPeer (the browser's trust store decides).
//
// The browser calls back from its event loop; every event is posted into the
// NetService's I/O context, so the handlers run inside Poll() as the
// desktop's run on the I/O thread.
//
// A page the phone freezes (a tab long in the background) or puts away
// (leaving it for the back-forward cache) can answer nothing, yet the
// browser would keep its sockets open and answer the server's pings itself,
// so the room's other phone would wait for ever. Such a page closes its
// connections at once: the server runs their on-disconnect writes (the room
// is closed for the other phone), and a page that comes back connects anew.
#include "platform/net/WsConnection.h"

#include "platform/net/detail/NetServiceImpl.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <emscripten/emscripten.h>
#include <emscripten/websocket.h>

#include <deque>
#include <unordered_set>

namespace velkoda::net {

namespace {

namespace asio = boost::asio;

class BrowserWs;
std::unordered_set<BrowserWs*>& LiveSockets() {
    static std::unordered_set<BrowserWs*> live;
    return live;
}

// clang-format off
EM_JS(void, velkoda_net_watch_page_life, (), {
    if (Module.velkodaWatchingPageLife || typeof document == "undefined") return;
    Module.velkodaWatchingPageLife = true;
    var away = function() { Module._velkoda_net_page_away(); };
    document.addEventListener("freeze", away);
    window.addEventListener("pagehide", away);
});
// clang-format on

class BrowserWs final : public WsConnection, public std::enable_shared_from_this<BrowserWs> {
  public:
    BrowserWs(NetService& service, WsOptions options, WsHandlers handlers)
        : ioc_(service.GetImpl().ioc), options_(std::move(options)), handlers_(std::move(handlers)),
          connectTimer_(ioc_), idleTimer_(ioc_) {}

    ~BrowserWs() override {
        if (socket_ > 0) {
            emscripten_websocket_close(socket_, 1000, "");
            emscripten_websocket_delete(socket_);
        }
    }

    void Start(const WsUrl& url) {
        const std::string text = std::string(url.tls ? "wss://" : "ws://") + url.HostHeader() + url.target;
        if (!emscripten_websocket_is_supported()) return Finish("this browser has no WebSocket");
        EmscriptenWebSocketCreateAttributes attributes;
        emscripten_websocket_init_create_attributes(&attributes);
        attributes.url = text.c_str();
        attributes.protocols = nullptr;
        attributes.createOnMainThread = EM_TRUE;
        socket_ = emscripten_websocket_new(&attributes);
        if (socket_ <= 0) {
            socket_ = 0;
            return Finish("cannot open a WebSocket to " + text);
        }
        // The browser's callbacks hold this raw pointer: the connection keeps
        // itself alive until the socket has ended.
        self_ = shared_from_this();
        LiveSockets().insert(this);
        velkoda_net_watch_page_life();
        emscripten_websocket_set_onopen_callback(socket_, this, &BrowserWs::OnOpen);
        emscripten_websocket_set_onmessage_callback(socket_, this, &BrowserWs::OnMessage);
        emscripten_websocket_set_onerror_callback(socket_, this, &BrowserWs::OnError);
        emscripten_websocket_set_onclose_callback(socket_, this, &BrowserWs::OnClose);
        connectTimer_.expires_after(options_.connectTimeout);
        connectTimer_.async_wait([weak = weak_from_this()](const boost::system::error_code& ec) {
            if (auto self = weak.lock(); self && !ec && !self->open_) self->Fail("connecting timed out");
        });
    }

    void Send(std::string text) override {
        if (closing_ || finished_) return;
        if (!open_) {
            pending_.push_back(std::move(text));
            return;
        }
        // Text frames carry JSON: no NUL inside, so the C string is the whole frame.
        emscripten_websocket_send_utf8_text(socket_, text.c_str());
    }

    void Close() override {
        if (closing_ || finished_) return;
        closing_ = true;
        if (socket_ > 0)
            emscripten_websocket_close(socket_, 1000, "");
        else
            Finish("closed");
    }

    bool IsOpen() const override { return open_ && !closing_ && !finished_; }

    // The page is frozen or put away: the close goes out now, before the
    // page stops; the client hears of it in the next poll.
    void PageAway() {
        if (finished_) return;
        if (socket_ > 0 && !closing_)
            emscripten_websocket_close(socket_, 4001, "the page was put away"); // 4000-4999: the page's own
        closing_ = true;
        asio::post(ioc_, [s = shared_from_this()] { s->Finish("the page was put away"); });
    }

  private:
    static EM_BOOL OnOpen(int, const EmscriptenWebSocketOpenEvent*, void* user) {
        auto* self = static_cast<BrowserWs*>(user);
        asio::post(self->ioc_, [s = self->shared_from_this()] { s->Opened(); });
        return EM_TRUE;
    }
    static EM_BOOL OnMessage(int, const EmscriptenWebSocketMessageEvent* e, void* user) {
        auto* self = static_cast<BrowserWs*>(user);
        if (!e->isText) return EM_TRUE; // the protocol speaks text only
        // A text message arrives NUL-terminated, the terminator counted.
        std::string text(reinterpret_cast<const char*>(e->data), e->numBytes ? e->numBytes - 1 : 0);
        asio::post(self->ioc_, [s = self->shared_from_this(), text = std::move(text)]() mutable {
            s->Received(std::move(text));
        });
        return EM_TRUE;
    }
    static EM_BOOL OnError(int, const EmscriptenWebSocketErrorEvent*, void* user) {
        auto* self = static_cast<BrowserWs*>(user);
        asio::post(self->ioc_, [s = self->shared_from_this()] { s->Fail("the connection failed"); });
        return EM_TRUE;
    }
    static EM_BOOL OnClose(int, const EmscriptenWebSocketCloseEvent* e, void* user) {
        auto* self = static_cast<BrowserWs*>(user);
        std::string reason = "closed (" + std::to_string(e->code) + ")";
        asio::post(self->ioc_,
                   [s = self->shared_from_this(), reason = std::move(reason)] { s->Finish(reason); });
        return EM_TRUE;
    }

    void Opened() {
        if (finished_) return;
        open_ = true;
        connectTimer_.cancel();
        lastReceived_ = std::chrono::steady_clock::now();
        WatchIdle();
        if (handlers_.onOpen) handlers_.onOpen();
        while (!pending_.empty() && IsOpen()) {
            emscripten_websocket_send_utf8_text(socket_, pending_.front().c_str());
            pending_.pop_front();
        }
    }

    void Received(std::string text) {
        if (finished_) return;
        lastReceived_ = std::chrono::steady_clock::now();
        if (text.size() > options_.maxMessageBytes) return Fail("a message over the size limit");
        if (handlers_.onText) handlers_.onText(std::move(text));
    }

    void WatchIdle() {
        idleTimer_.expires_after(std::chrono::seconds(1));
        idleTimer_.async_wait([weak = weak_from_this()](const boost::system::error_code& ec) {
            auto self = weak.lock();
            if (!self || ec || self->finished_) return;
            if (std::chrono::steady_clock::now() - self->lastReceived_ > self->options_.idleTimeout)
                return self->Fail("nothing received for too long");
            self->WatchIdle();
        });
    }

    void Fail(const std::string& reason) {
        if (socket_ > 0) emscripten_websocket_close(socket_, 1000, "");
        Finish(reason);
    }

    void Finish(const std::string& reason) {
        if (finished_) return;
        finished_ = true;
        LiveSockets().erase(this);
        open_ = false;
        connectTimer_.cancel();
        idleTimer_.cancel();
        pending_.clear();
        if (socket_ > 0) {
            emscripten_websocket_delete(socket_); // also drops the callbacks
            socket_ = 0;
        }
        auto onClosed = std::move(handlers_.onClosed);
        handlers_ = {};
        if (onClosed) onClosed(reason);
        self_.reset(); // may be the last owner: nothing after this line
    }

    asio::io_context& ioc_;
    WsOptions options_;
    WsHandlers handlers_;
    asio::steady_timer connectTimer_, idleTimer_;
    EMSCRIPTEN_WEBSOCKET_T socket_ = 0;
    std::shared_ptr<BrowserWs> self_;
    std::deque<std::string> pending_;
    std::chrono::steady_clock::time_point lastReceived_{};
    bool open_ = false, closing_ = false, finished_ = false;
};

} // namespace

// From the page, on its "freeze" and "pagehide" events.
extern "C" EMSCRIPTEN_KEEPALIVE void velkoda_net_page_away() {
    for (BrowserWs* socket : LiveSockets())
        socket->PageAway();
}

std::shared_ptr<WsConnection> WsConnection::Open(NetService& service, const WsUrl& url,
                                                 const WsOptions& options, WsHandlers handlers) {
    auto connection = std::make_shared<BrowserWs>(service, options, std::move(handlers));
    // As on the desktop, the connection starts once Open has returned.
    asio::post(service.GetImpl().ioc, [connection, url] { connection->Start(url); });
    return connection;
}

} // namespace velkoda::net
