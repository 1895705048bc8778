// WsConnection: a Beast WebSocket client over TCP or TLS (OpenSSL) on the
// NetService's I/O thread. Implements: resolve and connect with a timeout,
// server name indication and certificate/host name checks, the upgrade with
// our headers, text frames in and out in order, a close with code 1000, and
// Beast's ping-based idle timeout so a silently dead link ends. Does not
// implement proxies, compression or binary frames (ignored when received).
#include <utility>

#include "platform/net/WsConnection.h"

#include "platform/net/detail/NetServiceImpl.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <openssl/ssl.h>

#include <deque>

namespace velkoda::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

using PlainWs = websocket::stream<beast::tcp_stream>;
using SecureWs = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

bool IsIpAddress(const std::string& host) {
    beast::error_code ec;
    asio::ip::make_address(host, ec);
    return !ec;
}

// One connection, with Ws choosing plain or TLS. Run reads until the link ends and WriteLoop
// sends; each holds a shared_ptr, so the object lives as long as either runs. The flags and the
// queue have no lock, so Send, Close and IsOpen belong on the I/O thread, where the handlers are
// called too.
template <class Ws>
class Connection final : public WsConnection, public std::enable_shared_from_this<Connection<Ws>> {
  public:
    // The trailing arguments build the stream: the I/O context alone for plain, the I/O context
    // and the TLS context for secure.
    template <class... StreamArgs>
    Connection(const WsUrl& url, const WsOptions& options, WsHandlers handlers,
               std::shared_ptr<ssl::context> tls, StreamArgs&&... args)
        : url_(url), options_(options), handlers_(std::move(handlers)), tls_(std::move(tls)),
          ws_(std::forward<StreamArgs>(args)...) {}

    // Separate from the constructor because shared_from_this needs a shared_ptr that already owns
    // the object.
    void Start() { asio::co_spawn(ws_.get_executor(), Run(this->shared_from_this()), asio::detached); }

    // Text sent while still connecting waits in the queue and goes out first once the link opens.
    // After Close or the end of the link it is dropped.
    void Send(std::string text) override {
        if (closing_ || finished_) return;
        queue_.push_back(std::move(text));
        if (open_ && !writing_) StartWriter();
    }

    // Messages still queued are not sent. With three queued and the first being written, that one
    // completes, the other two are dropped and the close frame follows. onClosed still comes
    // later, from Finish.
    void Close() override {
        if (closing_ || finished_) return;
        closing_ = true;
        if (!open_) {
            // Still connecting: dropping the socket ends the attempt.
            beast::error_code ec;
            beast::get_lowest_layer(ws_).socket().close(ec);
            return;
        }
        if (!writing_) StartWriter(); // the writer sends the close frame
    }

    bool IsOpen() const override { return open_ && !closing_ && !finished_; }

  private:
    // Every end of the connection, by return or by exception, passes through here to Finish. An
    // exception thrown by onOpen or onText therefore ends the link too, with its text as the
    // reason.
    static asio::awaitable<void> Run(std::shared_ptr<Connection> self) {
        std::string reason;
        try {
            reason = co_await self->ConnectAndRead();
        } catch (const std::exception& e) {
            reason = e.what();
        }
        self->Finish(reason);
    }

    asio::awaitable<std::string> ConnectAndRead() {
        beast::error_code ec;
        auto& lowest = beast::get_lowest_layer(ws_);
        tcp::resolver resolver(ws_.get_executor());
        const auto endpoints = co_await resolver.async_resolve(url_.host, std::to_string(url_.port),
                                                               asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return "cannot resolve " + url_.host + ": " + ec.message();
        // Close during the lookup finds no open socket to drop, and the connect below would open
        // one; this check stops that.
        if (closing_) co_return "closed";
        // One limit for the TCP connect and the TLS handshake together.
        lowest.expires_after(options_.connectTimeout);
        co_await lowest.async_connect(endpoints, asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return "cannot connect to " + url_.HostHeader() + ": " + ec.message();
        // Small frames (acks, pushes, the segments of a long message) must not
        // wait for the peer's delayed acknowledgement.
        lowest.socket().set_option(tcp::no_delay(true), ec);
        // Compiled for the TLS stream only; the plain stream's next layer has no handshake or
        // native handle.
        if constexpr (std::is_same_v<Ws, SecureWs>) {
            auto& secure = ws_.next_layer();
            // Server name indication is for names only, never for address literals.
            if (!IsIpAddress(url_.host) &&
                !SSL_set_tlsext_host_name(secure.native_handle(), url_.host.c_str()))
                co_return "cannot set the TLS server name";
            if (options_.verifyPeer) secure.set_verify_callback(ssl::host_name_verification(url_.host));
            co_await secure.async_handshake(ssl::stream_base::client,
                                            asio::redirect_error(asio::use_awaitable, ec));
            if (ec) co_return "TLS handshake with " + url_.HostHeader() + " failed: " + ec.message();
        }
        // The WebSocket stream keeps its own timeouts from here on. Left running, the connect
        // limit would cut off a healthy link.
        lowest.expires_never();

        websocket::stream_base::timeout timeouts{};
        timeouts.handshake_timeout = options_.connectTimeout;
        timeouts.idle_timeout = options_.idleTimeout;
        // Beast pings once half the idle time has passed in silence: with an idle limit of 60 s,
        // after 30 s. A peer that answers keeps a quiet link open.
        timeouts.keep_alive_pings = true;
        ws_.set_option(timeouts);
        // The decorator runs when the upgrade request is built, so it has to be set before the
        // handshake. An empty token sends no Authorization field.
        ws_.set_option(websocket::stream_base::decorator(
            [agent = options_.userAgent, bearer = options_.bearerToken](websocket::request_type& req) {
                req.set(beast::http::field::user_agent, agent);
                if (!bearer.empty()) req.set(beast::http::field::authorization, "Bearer " + bearer);
            }));
        ws_.read_message_max(options_.maxMessageBytes);
        co_await ws_.async_handshake(url_.HostHeader(), url_.target,
                                     asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return "WebSocket upgrade at " + url_.HostHeader() + " refused: " + ec.message();
        // Close may come when the handshake has already succeeded but this coroutine has not
        // resumed; onOpen must not follow it.
        if (closing_) co_return "closed";

        // Set before onOpen, so a Send from inside that handler can start the writer. Its text
        // joins the back of the queue, behind anything sent while connecting.
        open_ = true;
        if (handlers_.onOpen) handlers_.onOpen();
        // onOpen may already have started the writer; a second one would break the one-write rule.
        if (!queue_.empty() && !writing_) StartWriter();

        beast::flat_buffer buffer;
        for (;;) {
            // async_read appends to the buffer, so without this each message would arrive with the
            // earlier ones in front of it.
            buffer.clear();
            co_await ws_.async_read(buffer, asio::redirect_error(asio::use_awaitable, ec));
            if (ec) {
                if (ec == websocket::error::closed)
                    co_return "closed by the server (" + std::to_string(ws_.reason().code) + ")";
                if (ec == beast::error::timeout) co_return "the connection went silent";
                co_return closing_ ? std::string("closed") : "connection lost: " + ec.message();
            }
            if (!ws_.got_text() || finished_) continue; // the protocol is text only
            if (handlers_.onText) handlers_.onText(beast::buffers_to_string(buffer.data()));
        }
    }

    void StartWriter() {
        // Set before the coroutine is spawned, so a Send that comes before its first step does not
        // start another.
        writing_ = true;
        asio::co_spawn(ws_.get_executor(), WriteLoop(this->shared_from_this()), asio::detached);
    }

    // The only writer: Beast allows one write (or close) at a time.
    static asio::awaitable<void> WriteLoop(std::shared_ptr<Connection> self) {
        beast::error_code ec;
        while (!self->queue_.empty() && !self->closing_ && !self->finished_) {
            // The write refers to this string without copying it, so it must live in the coroutine
            // until the write completes.
            std::string message = std::move(self->queue_.front());
            self->queue_.pop_front();
            self->ws_.text(true);
            co_await self->ws_.async_write(asio::buffer(message),
                                           asio::redirect_error(asio::use_awaitable, ec));
            if (ec) break; // the reader sees the failure too and ends the connection
        }
        if (!ec && self->closing_ && !self->finished_) {
            co_await self->ws_.async_close(websocket::close_code::normal,
                                           asio::redirect_error(asio::use_awaitable, ec));
        }
        // Nothing suspends between finding the queue empty and this line, so no Send on the I/O
        // thread can slip in between and leave its text without a writer.
        self->writing_ = false;
    }

    // Ends the connection once: later calls return at the first line, so onClosed is called at
    // most once. Unsent text is discarded.
    void Finish(const std::string& reason) {
        if (finished_) return;
        finished_ = true;
        open_ = false;
        queue_.clear();
        beast::error_code ec;
        beast::get_lowest_layer(ws_).socket().close(ec);
        // Taken out first because handlers_ is emptied before the call. The handler then runs
        // last, when the object is already in its final state.
        auto onClosed = std::move(handlers_.onClosed);
        handlers_ = {}; // the owner's handlers may hold it; break the cycle
        if (onClosed) onClosed(reason);
    }

    WsUrl url_;
    WsOptions options_;
    WsHandlers handlers_;
    // Members are destroyed in reverse order, so this has to stay declared above ws_. Null for a
    // plain connection.
    std::shared_ptr<ssl::context> tls_; // outlives the stream that uses it
    Ws ws_;
    std::deque<std::string> queue_;
    bool open_ = false;
    bool writing_ = false;
    bool closing_ = false;
    bool finished_ = false;
};

// Returns null and fills error when any step throws, for instance when caFile cannot be loaded.
std::shared_ptr<ssl::context> MakeTlsContext(const WsOptions& options, std::string& error) {
    try {
        auto ctx = std::make_shared<ssl::context>(ssl::context::tls_client);
        SSL_CTX_set_min_proto_version(ctx->native_handle(), TLS1_2_VERSION);
        ctx->set_default_verify_paths();
        if (!options.caFile.empty()) ctx->load_verify_file(options.caFile);
        ctx->set_verify_mode(options.verifyPeer ? ssl::verify_peer : ssl::verify_none);
        return ctx;
    } catch (const std::exception& e) {
        error = std::string("TLS set-up failed: ") + e.what();
        return nullptr;
    }
}

// Reports a connection that could not even start, asynchronously like any other failure.
class FailedConnection final : public WsConnection {
  public:
    void Send(std::string) override {}
    void Close() override {}
    bool IsOpen() const override { return false; }
};

} // namespace

// Starts the connection and returns before it is open. Failure is reported through onClosed, not
// through the return value, which is non-null on each path.
std::shared_ptr<WsConnection> WsConnection::Open(NetService& service, const WsUrl& url,
                                                 const WsOptions& options, WsHandlers handlers) {
    auto& ioc = service.GetImpl().ioc;
    if (!url.tls) {
        auto c = std::make_shared<Connection<PlainWs>>(url, options, std::move(handlers), nullptr, ioc);
        c->Start();
        return c;
    }
    std::string error;
    auto tls = MakeTlsContext(options, error);
    if (!tls) {
        // Posted, not called directly: a caller on the I/O thread gets its return value before
        // onClosed runs.
        asio::post(ioc, [onClosed = std::move(handlers.onClosed), error] {
            if (onClosed) onClosed(error);
        });
        return std::make_shared<FailedConnection>();
    }
    // Taken before tls is moved into the connection. The reference stays valid because the move
    // hands over ownership and leaves the context where it is.
    auto& ctx = *tls;
    auto c =
        std::make_shared<Connection<SecureWs>>(url, options, std::move(handlers), std::move(tls), ioc, ctx);
    c->Start();
    return c;
}

} // namespace velkoda::net
