// HttpService: the Beast listener and HTTP session of the server's port.
// Implements: accept loop, keep-alive sessions as coroutines (one strand each),
// header-then-body reads with size and time limits, "Expect: 100-continue",
// WebSocket hand-over, caps on open connections (in all and per peer
// address), TLS on the same port when a certificate is given (every route
// then only over TLS). Does not implement HTTP/2.
#include <utility>

#include "server/core/HttpService.h"

#include "server/core/PeerKey.h"

#include "server/core/ConnectionSlots.h"
#include "server/core/Log.h"
#include "server/core/WebSocketUpgrade.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <vector>

namespace velkoda::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

namespace {

// Copies everything out of the Beast message, so the result does not depend on the parser or its
// buffer. The target is passed on as sent, without percent-decoding.
HttpRequest ToRequest(const http::request<http::string_body>& req, const std::string& remote,
                      const std::string& peer) {
    HttpRequest out;
    out.method = std::string(req.method_string());
    out.target = std::string(req.target());
    // For "/a?b=1" the path is "/a" and the query "b=1". Without a "?" q is npos, substr then
    // takes the whole target, and the query stays empty.
    const auto q = out.target.find('?');
    out.path = out.target.substr(0, q);
    if (q != std::string::npos) out.query = out.target.substr(q + 1);
    // A header sent twice gives two entries, in the order received.
    for (const auto& field : req)
        out.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    out.body = req.body();
    out.remote = remote;
    out.peer = peer;
    return out;
}

// A request head that is not HTTP as this server reads it (bad syntax, a
// framing it cannot trust): answered 400 rather than dropped.
bool IsUnreadableHead(const beast::error_code& ec) {
    if (ec.category() != http::make_error_code(http::error::bad_method).category()) return false;
    const auto e = static_cast<http::error>(ec.value());
    return e >= http::error::bad_line_ending && e <= http::error::bad_obs_fold;
}

// The answer to HEAD keeps the headers of GET, Content-Length included, and drops the body.
http::response<http::string_body> ToBeast(const HttpResponse& r, unsigned version, bool keepAlive,
                                          bool headOnly) {
    http::response<http::string_body> res{static_cast<http::status>(r.status), version};
    res.set(http::field::server, "velkoda-server");
    res.set(http::field::content_type, r.contentType);
    // set replaces an earlier field of the same name, so a handler can override Server and
    // Content-Type, and of two entries with one name the last wins.
    for (const auto& [name, value] : r.headers)
        res.set(name, value);
    res.body() = r.body;
    res.keep_alive(keepAlive);
    // Has to follow the body: it derives Content-Length from the body's size at this moment.
    res.prepare_payload();
    if (headOnly) {
        // The size is read before the body is cleared. An answer of 120 bytes thus goes out as
        // Content-Length: 120 with no bytes behind it.
        const auto length = res.body().size();
        res.body().clear();
        if (r.status != 304 && r.status != 204) res.content_length(length);
    }
    return res;
}

} // namespace

struct HttpService::Impl {
    const Router& router;
    HttpLimits limits;
    TlsFiles tlsFiles;
    std::optional<asio::ssl::context> tls; // set at Start when a certificate is given
    unsigned threadCount;
    // Declared before the I/O context: sessions still queued in it when it is
    // destroyed give their places back in their destructors.
    std::shared_ptr<ConnectionSlots> slots;
    std::atomic<std::size_t> httpSessions{0}; // not yet handed over: Stop waits for these
    // Where handlers that may wait run; declared before the I/O context, so
    // it outlives the sessions waiting for it.
    asio::thread_pool workers;
    std::atomic<std::size_t> waiting{0}; // requests given to the workers and not yet answered
    // One I/O context per thread, each connection kept on one of them: a
    // connection's reads, writes and timers never wake another thread, and
    // the threads share no scheduler queue. The first also accepts.
    std::vector<std::unique_ptr<asio::io_context>> iocs;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning;
    std::size_t nextContext = 0; // the one the next connection goes to (accept loop only)
    std::optional<tcp::acceptor> acceptor;
    std::vector<std::thread> threads;
    bool started = false;

    // A number asked for is taken as it is, so 12 gives 12 threads. The bounds apply to the
    // automatic choice: 16 cores give 8, and 0, which means the count is unknown, gives 1.
    static unsigned ThreadsFor(unsigned asked) {
        if (asked) return asked;
        return std::clamp(std::thread::hardware_concurrency(), 1u, HttpLimits::kMaxAutoThreads);
    }

    Impl(const Router& r, HttpLimits l, TlsFiles t)
        : router(r), limits(l), tlsFiles(std::move(t)), threadCount(ThreadsFor(l.threads)),
          workers(std::max(l.waitThreads, 1u)) {
        for (unsigned i = 0; i < threadCount; ++i)
            iocs.push_back(std::make_unique<asio::io_context>(1));
    }

    asio::io_context& Accepting() { return *iocs.front(); }
    // Connections go to the contexts in turn.
    asio::io_context& NextContext() { return *iocs[nextContext++ % iocs.size()]; }

    asio::awaitable<HttpResponse> Answer(HttpRequest request);

    asio::awaitable<void> Accept();
    asio::awaitable<void> TlsSession(tcp::socket socket, std::string remote, std::string peer,
                                     ConnectionSlots::Slot slot);
    template <class Stream>
    asio::awaitable<void> Session(Stream stream, std::string remote, std::string peer,
                                  ConnectionSlots::Slot slot);
    // Answers, then closes after letting the client read the answer.
    template <class Stream>
    asio::awaitable<void> RefuseAndClose(Stream& stream, const std::string& remote,
                                         const HttpResponse& answer, const std::string& why);
    template <class Stream>
    asio::awaitable<void> RefuseOversized(Stream& stream, const std::string& remote,
                                          const std::string& path) {
        co_await RefuseAndClose(stream, remote, HttpResponse::Text(413, "request body too large\n"),
                                path + ": body over " + std::to_string(limits.maxBodyBytes) + " bytes");
    }
    template <class Stream>
    asio::awaitable<bool> Reply(Stream& stream, const HttpResponse& r, unsigned version, bool keepAlive,
                                bool headOnly = false);
};

// Sends one answer within its own readTimeout and returns false when the write fails, which tells
// Session to end the connection. The message is a local of this coroutine, so it stays alive until
// the write completes.
template <class Stream>
asio::awaitable<bool> HttpService::Impl::Reply(Stream& stream, const HttpResponse& r, unsigned version,
                                               bool keepAlive, bool headOnly) {
    auto res = ToBeast(r, version, keepAlive, headOnly);
    beast::error_code ec;
    beast::get_lowest_layer(stream).expires_after(limits.readTimeout);
    co_await http::async_write(stream, res, asio::redirect_error(asio::use_awaitable, ec));
    co_return !ec;
}

template <class Stream>
asio::awaitable<void> HttpService::Impl::RefuseAndClose(Stream& stream, const std::string& remote,
                                                        const HttpResponse& answer, const std::string& why) {
    Log(LogLevel::Warning,
        "request from " + remote + " refused (" + std::to_string(answer.status) + "): " + why);
    router.Refusals().Add("bad_request");
    co_await Reply(stream, answer, 11, false);
    // Let the client read the answer before the connection goes: stop sending,
    // then drop what it still sends for a short while.
    beast::error_code ec;
    beast::get_lowest_layer(stream).socket().shutdown(tcp::socket::shutdown_send, ec);
    beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(2));
    std::vector<char> sink(16 * 1024);
    std::size_t drained = 0;
    while (!ec && drained < 4 * limits.maxBodyBytes + (1 << 20))
        drained += co_await stream.async_read_some(asio::buffer(sink),
                                                   asio::redirect_error(asio::use_awaitable, ec));
}

asio::awaitable<HttpResponse> HttpService::Impl::Answer(HttpRequest request) {
    if (!router.MayWait(request)) co_return router.Dispatch(request);
    // The session's strand waits without holding its I/O thread.
    const std::size_t limit = std::max(limits.waitThreads, 1u) * HttpLimits::kWaitingPerThread;
    if (waiting.fetch_add(1) >= limit) {
        --waiting;
        Log(LogLevel::Warning, "request from " + request.remote + " to " + request.path +
                                   " refused: " + std::to_string(limit) + " requests already wait");
        co_return HttpResponse::Text(503, "busy\n");
    }
    HttpResponse response = co_await asio::co_spawn(
        workers.get_executor(),
        [this, &request]() -> asio::awaitable<HttpResponse> { co_return router.Dispatch(request); },
        asio::use_awaitable);
    --waiting;
    co_return response;
}

// Runs the server side of the handshake and then passes the stream and the slot on to the same
// Session code that serves plain connections. Until then the connection is not counted in
// httpSessions, so Stop does not wait for it.
asio::awaitable<void> HttpService::Impl::TlsSession(tcp::socket socket, std::string remote, std::string peer,
                                                    ConnectionSlots::Slot slot) {
    TlsStream stream(beast::tcp_stream(std::move(socket)), *tls);
    beast::error_code ec;
    // The handshake is part of the request head's time.
    beast::get_lowest_layer(stream).expires_after(limits.headerTimeout);
    co_await stream.async_handshake(asio::ssl::stream_base::server,
                                    asio::redirect_error(asio::use_awaitable, ec));
    // Returning destroys the slot held by this coroutine, and Session never starts.
    if (ec) {
        router.Refusals().Add("tls_handshake");
        Log(LogLevel::Debug, "TLS handshake with " + remote + " failed: " + ec.message());
        beast::get_lowest_layer(stream).socket().close(ec);
        co_return;
    }
    co_await Session(std::move(stream), std::move(remote), std::move(peer), std::move(slot));
}

template <class Stream>
asio::awaitable<void> HttpService::Impl::Session(Stream stream, std::string remote, std::string peer,
                                                 ConnectionSlots::Slot slot) {
    struct Count {
        std::atomic<std::size_t>& n;
        explicit Count(std::atomic<std::size_t>& c) : n(c) { ++n; }
        ~Count() { --n; }
    } count{httpSessions};

    // While it is an HTTP exchange, the port may take this place back when full.
    auto lowest = std::make_shared<beast::tcp_stream*>(&beast::get_lowest_layer(stream));
    ConnectionSlots::MayEvict(slot, [weak = std::weak_ptr<beast::tcp_stream*>(lowest),
                                     executor = beast::get_lowest_layer(stream).get_executor()] {
        asio::post(executor, [weak] {
            if (auto p = weak.lock(); p && *p) {
                beast::error_code ignored;
                (*p)->socket().close(ignored);
            }
        });
    });

    beast::flat_buffer buffer;
    beast::error_code ec;
    for (;;) {
        http::request_parser<http::string_body> parser;
        parser.header_limit(static_cast<std::uint32_t>(limits.maxHeaderBytes));
        parser.body_limit(limits.maxBodyBytes);

        beast::get_lowest_layer(stream).expires_after(limits.headerTimeout);
        co_await http::async_read_header(stream, buffer, parser,
                                         asio::redirect_error(asio::use_awaitable, ec));
        if (ec == beast::error::timeout && (parser.got_some() || buffer.size() > 0)) {
            router.Refusals().Add("header_timeout");
            Log(LogLevel::Debug, "request head from " + remote + " not complete in time");
        }
        if (ec == http::error::body_limit) { // a Content-Length over the limit
            const std::string target(parser.get().target());
            std::string refusedPath = target.substr(0, target.find('?'));
            co_await RefuseOversized(stream, remote, std::move(refusedPath));
            co_return;
        }
        if (ec == http::error::header_limit || IsUnreadableHead(ec)) {
            // The request line alone too long: 414; the head as a whole: 431;
            // a head that cannot be read as HTTP (its framing included): 400.
            const auto data = buffer.data();
            const std::string_view seen(static_cast<const char*>(data.data()), data.size());
            HttpResponse refusal = HttpResponse::Text(400, "bad request\n");
            if (ec == http::error::header_limit)
                refusal = seen.find("\r\n") == std::string_view::npos
                              ? HttpResponse::Text(414, "request target too long\n")
                              : HttpResponse::Text(431, "request head too large\n");
            const std::string why = "head not read: " + ec.message();
            co_await RefuseAndClose(stream, remote, refusal, why);
            co_return;
        }
        if (ec) break; // closed, timed out or garbage: nothing to answer

        const auto& head = parser.get();
        const std::string target(head.target());
        const std::string path = target.substr(0, target.find('?'));

        // A body is framed by Content-Length or by chunked alone: any other
        // transfer coding, or both framings at once, would make this server
        // and a proxy before it see different requests on one connection.
        if (head.count(http::field::transfer_encoding) &&
            (!beast::iequals(head[http::field::transfer_encoding], "chunked") ||
             head.count(http::field::content_length))) {
            const HttpResponse refusal = HttpResponse::Text(400, "bad request: Transfer-Encoding\n");
            const std::string why =
                "Transfer-Encoding \"" + std::string(head[http::field::transfer_encoding]) + "\"";
            co_await RefuseAndClose(stream, remote, refusal, why);
            co_return;
        }

        const bool upgrade = beast::websocket::is_upgrade(head);
        if (upgrade) {
            if (auto handler = router.FindWebSocket(path)) {
                // The upgrade request has no body; read to its end so the parser is done.
                co_await http::async_read(stream, buffer, parser,
                                          asio::redirect_error(asio::use_awaitable, ec));
                if (ec) break;
                beast::get_lowest_layer(stream).expires_never();
                *lowest = nullptr; // the stream moves to the WebSocket session
                std::unique_ptr<WebSocketUpgrade> upgrade;
                if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
                    upgrade = std::make_unique<WebSocketUpgrade>(WebSocketUpgrade{
                        std::move(stream), parser.release(), peer, std::move(slot), nullptr});
                } else {
                    auto executor = stream.get_executor();
                    upgrade = std::make_unique<WebSocketUpgrade>(
                        WebSocketUpgrade{beast::tcp_stream(executor), parser.release(), peer, std::move(slot),
                                         std::make_unique<TlsStream>(std::move(stream))});
                }
                handler(std::move(upgrade));
                co_return;
            }
        }

        beast::get_lowest_layer(stream).expires_after(limits.readTimeout);
        if (beast::iequals(head[http::field::expect], "100-continue")) {
            http::response<http::empty_body> cont{http::status::continue_, head.version()};
            co_await http::async_write(stream, cont, asio::redirect_error(asio::use_awaitable, ec));
            if (ec) break;
        }

        co_await http::async_read(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
        if (ec == http::error::body_limit) {
            co_await RefuseOversized(stream, remote, path);
            co_return;
        }
        if (ec) {
            Log(LogLevel::Debug, "request from " + remote + " not read: " + ec.message());
            break;
        }

        auto req = parser.release();
        const HttpResponse response = co_await Answer(ToRequest(req, remote, peer));
        // A refused upgrade ends the connection: the client expected another protocol.
        const bool keepAlive = req.keep_alive() && !upgrade;
        const bool headOnly = req.method() == http::verb::head;
        if (!co_await Reply(stream, response, req.version(), keepAlive, headOnly) || !keepAlive) break;
    }
    beast::get_lowest_layer(stream).socket().shutdown(tcp::socket::shutdown_send, ec);
    beast::get_lowest_layer(stream).socket().close(ec);
}

asio::awaitable<void> HttpService::Impl::Accept() {
    std::uint64_t evictedSeen = 0;
    for (;;) {
        beast::error_code ec;
        tcp::socket socket = co_await acceptor->async_accept(asio::make_strand(NextContext()),
                                                             asio::redirect_error(asio::use_awaitable, ec));
        if (ec == asio::error::operation_aborted || !acceptor->is_open()) co_return;
        if (ec) {
            // Out of file descriptors (or another passing failure): wait a
            // little instead of spinning on the listening socket.
            Log(LogLevel::Warning, "accept failed: " + ec.message());
            asio::steady_timer pause(Accepting(), std::chrono::milliseconds(100));
            co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, ec));
            continue;
        }
        std::string remote, peer;
        const auto endpoint = socket.remote_endpoint(ec);
        if (ec) { // already gone
            socket.close(ec);
            continue;
        }
        peer = PeerKey(endpoint.address().to_string());
        remote = endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
        ConnectionSlots::Refusal why{};
        auto slot = slots->Take(peer, why);
        if (const auto evicted = slots->Evicted(); evicted > evictedSeen) {
            router.Refusals().Add("evicted", evicted - evictedSeen);
            evictedSeen = evicted;
        }
        if (!slot) {
            // Closed at once: a refused socket must not hold a descriptor.
            const bool full = why == ConnectionSlots::Refusal::Full;
            router.Refusals().Add(full ? "connections" : "peer_connections");
            const auto n = slots->Refused(why);
            if (n % 1000 == 1)
                Log(LogLevel::Warning, std::string("connection from ") + peer + " refused: " +
                                           (full ? std::to_string(slots->Total()) + " open in all"
                                                 : std::to_string(slots->PerPeer()) + " open from it") +
                                           " (" + std::to_string(n) + " so far)");
            socket.close(ec);
            continue;
        }
        // Small frames (database pushes, acks) go out at once rather than
        // waiting for the peer's delayed acknowledgement.
        socket.set_option(tcp::no_delay(true), ec);
        auto executor = socket.get_executor();
        if (tls)
            asio::co_spawn(executor,
                           TlsSession(std::move(socket), std::move(remote), std::move(peer), std::move(slot)),
                           asio::detached);
        else
            asio::co_spawn(executor,
                           Session(beast::tcp_stream(std::move(socket)), std::move(remote), std::move(peer),
                                   std::move(slot)),
                           asio::detached);
    }
}

// Opens no socket and starts no thread. Start does both.
HttpService::HttpService(const Router& router, HttpLimits limits, TlsFiles tls)
    : impl_(std::make_unique<Impl>(router, limits, std::move(tls))) {}

// The threads must be joined before impl_ goes: they use it, and destroying a joinable std::thread
// terminates the process.
HttpService::~HttpService() {
    Stop();
}

std::uint16_t HttpService::Start(const std::string& host, std::uint16_t port) {
    if (impl_->started) throw std::runtime_error("server already started");
    beast::error_code ec;
    const auto address = asio::ip::make_address(host, ec);
    if (ec) throw std::runtime_error("not an IP address: " + host);
    const tcp::endpoint endpoint{address, port};
    if (!impl_->tlsFiles.certFile.empty() || !impl_->tlsFiles.keyFile.empty()) {
        if (impl_->tlsFiles.certFile.empty() || impl_->tlsFiles.keyFile.empty())
            throw std::runtime_error("TLS needs both a certificate and a key file");
        auto& ctx = impl_->tls.emplace(asio::ssl::context::tls_server);
        ctx.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                        asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                        asio::ssl::context::no_tlsv1_1);
        ctx.use_certificate_chain_file(impl_->tlsFiles.certFile, ec);
        if (ec)
            throw std::runtime_error("cannot use certificate " + impl_->tlsFiles.certFile + ": " +
                                     ec.message());
        ctx.use_private_key_file(impl_->tlsFiles.keyFile, asio::ssl::context::pem, ec);
        if (ec) throw std::runtime_error("cannot use key " + impl_->tlsFiles.keyFile + ": " + ec.message());
        if (SSL_CTX_check_private_key(ctx.native_handle()) != 1)
            throw std::runtime_error("the key " + impl_->tlsFiles.keyFile +
                                     " does not match the certificate");
    }

    auto& acceptor = impl_->acceptor.emplace(impl_->Accepting());
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        impl_->acceptor.reset();
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " +
                                 ec.message());
    }
    const auto bound = acceptor.local_endpoint().port();

    std::size_t cap = ConnectionsForFileLimit(RaiseFileLimit());
    if (impl_->limits.maxConnections) cap = std::min(cap, impl_->limits.maxConnections);
    impl_->slots = std::make_shared<ConnectionSlots>(cap, std::max<std::size_t>(impl_->limits.maxPerPeer, 1));

    asio::co_spawn(impl_->Accepting(), impl_->Accept(), asio::detached);
    for (auto& ioc : impl_->iocs) {
        impl_->keepRunning.push_back(asio::make_work_guard(*ioc)); // idle until a connection comes
        impl_->threads.emplace_back([&ioc = *ioc] { ioc.run(); });
    }
    impl_->started = true;
    return bound;
}

void HttpService::Stop() {
    if (!impl_ || !impl_->started) return;
    impl_->started = false;
    asio::post(impl_->Accepting(), [this] {
        beast::error_code ec;
        if (impl_->acceptor) impl_->acceptor->close(ec);
    });
    // Requests being answered get a moment to finish; idle keep-alive
    // connections and long-lived sessions are cut when it is over.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (impl_->httpSessions.load() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    impl_->keepRunning.clear();
    for (auto& ioc : impl_->iocs)
        ioc->stop();
    for (auto& t : impl_->threads)
        if (t.joinable()) t.join();
    impl_->threads.clear();
    impl_->workers.join(); // a handler still waiting ends within its own time limit
    impl_->acceptor.reset();
}

// Gives 0 before Start, when the slots do not exist yet.
std::size_t HttpService::ConnectionCap() const {
    return impl_->slots ? impl_->slots->Total() : 0;
}

bool HttpService::Tls() const {
    return impl_->tls.has_value();
}

// Settled in the constructor, so it is also the number of threads Start is going to create.
unsigned HttpService::Threads() const {
    return impl_->threadCount;
}

} // namespace velkoda::server
