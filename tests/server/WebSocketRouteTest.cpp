// The hook other modules use to serve WebSocket on the server's port: the
// upgrade reaches the registered handler with the stream, and plain routes
// keep working beside it.
#include <utility>

#include "LoopbackHttp.h"

#include "server/Server.h"
#include "server/core/Log.h"
#include "server/core/WebSocketUpgrade.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;
using namespace velkoda::server;

namespace {

// Echoes text messages until the peer closes; one per connection.
struct EchoSession : std::enable_shared_from_this<EchoSession> {
    // Takes over the TCP stream that the server has already read the upgrade request from.
    websocket::stream<beast::tcp_stream> ws;
    // Holds one message at a time: a read fills it, the echo is sent straight from it, and it is
    // emptied once that write has ended.
    beast::flat_buffer buffer;
    explicit EchoSession(beast::tcp_stream stream) : ws(std::move(stream)) {}

    // The session must already be owned by a shared_ptr, or shared_from_this throws. The request
    // was read by the server, so it is handed to the accept instead of being awaited on the
    // stream.
    void Run(beast::http::request<beast::http::string_body> request) {
        ws.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
            if (!ec) self->Read();
        });
    }
    // Read and write take turns, so one operation is pending at a time. Each handler holds a
    // shared_ptr to the session; on an error no new operation starts, the last pointer goes and
    // the session is destroyed.
    void Read() {
        ws.async_read(buffer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return;
            self->ws.text(true);
            self->ws.async_write(self->buffer.data(), [self](beast::error_code ec2, std::size_t) {
                // The write sends from this buffer's own memory, so it may be emptied only here,
                // after completion. Without this the next read would append, and the second echo
                // would repeat the first message.
                self->buffer.consume(self->buffer.size());
                if (!ec2) self->Read();
            });
        });
    }
};

} // namespace

TEST(WebSocketRoute, UpgradeReachesTheRegisteredHandler) {
    SetLogLevel(LogLevel::Error);
    Server server;
    std::mutex seenMutex; // the handler runs on the server's I/O thread
    std::string seenTarget;
    server.Routes().AddWebSocket("/.ws", [&](std::unique_ptr<WebSocketUpgrade> upgrade) {
        {
            // The lock covers just the copy and is released before the session starts.
            std::lock_guard lock(seenMutex);
            seenTarget = std::string(upgrade->request.target());
        }
        // The temporary shared_ptr is enough, because the accept handler started by Run keeps its
        // own.
        std::make_shared<EchoSession>(std::move(upgrade->stream))->Run(std::move(upgrade->request));
    });
    ServerConfig config;
    // Port 0 lets the system pick a free port; Start returns the one in use.
    config.port = 0;
    const auto port = server.Start(config);

    boost::asio::io_context ioc;
    websocket::stream<tcp::socket> client(ioc);
    client.next_layer().connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
    // The route was registered without a query, yet it must match and the handler must see the
    // whole target.
    client.handshake("127.0.0.1", "/.ws?ns=velkoda");
    client.write(boost::asio::buffer(std::string("{\"t\":\"d\"}")));
    beast::flat_buffer reply;
    // Blocks until the echo is back, so the handler has stored the target before it is checked
    // below.
    client.read(reply);
    EXPECT_EQ(beast::buffers_to_string(reply.data()), "{\"t\":\"d\"}");
    {
        std::lock_guard lock(seenMutex);
        EXPECT_EQ(seenTarget, "/.ws?ns=velkoda");
    }
    client.close(websocket::close_code::normal);

    // An upgrade to a path nobody serves is an ordinary 404; plain routes still answer.
    const auto refused =
        velkoda::testing::SendRaw(port, "GET /other HTTP/1.1\r\nHost: x\r\nConnection: Upgrade\r\nUpgrade: "
                                        "websocket\r\nSec-WebSocket-Version: "
                                        "13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
    EXPECT_EQ(refused.status, 404);
    EXPECT_EQ(velkoda::testing::Get(port, "/healthz").status, 200);
    server.Stop();
}

TEST(Router, LongestPrefixAndMethods) {
    Router router;
    router.AddRoute("GET", "/a", [](const HttpRequest&) { return HttpResponse::Text(200, "a"); });
    router.AddRoute("*", "/a/b", [](const HttpRequest&) { return HttpResponse::Text(200, "ab"); });
    router.AddRoute("GET", "/boom",
                    [](const HttpRequest&) -> HttpResponse { throw std::runtime_error("x"); });
    auto ask = [&](std::string method, std::string path) {
        HttpRequest r;
        r.method = std::move(method);
        r.path = std::move(path);
        return router.Dispatch(r);
    };
    // "/a/c" falls back to the prefix "/a", while "/a/b/c" takes the longer "/a/b". "/ab" shares
    // letters with "/a" but no whole segment, so it is 404. A known path with the wrong method is
    // 405, and a handler that throws becomes 500.
    EXPECT_EQ(ask("GET", "/a").body, "a");
    EXPECT_EQ(ask("GET", "/a/c").body, "a");
    EXPECT_EQ(ask("POST", "/a/b/c").body, "ab");
    EXPECT_EQ(ask("GET", "/ab").status, 404);
    EXPECT_EQ(ask("POST", "/a").status, 405);
    EXPECT_EQ(ask("GET", "/boom").status, 500);
}

TEST(HttpService, StopLetsARequestInProgressFinish) {
    SetLogLevel(LogLevel::Error);
    Server server;
    server.Routes().AddRoute("GET", "/slow", [](const HttpRequest&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return HttpResponse::Text(200, "done");
    });
    ServerConfig config;
    config.port = 0;
    const auto port = server.Start(config);
    velkoda::testing::RawReply reply;
    std::thread client([&] { reply = velkoda::testing::Get(port, "/slow"); });
    // Gives the request time to reach the handler, so Stop comes about 200 ms before the handler
    // is due to finish.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.Stop();
    // The client thread writes reply, so it must be joined before reply is read.
    client.join();
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "done");
    EXPECT_EQ(velkoda::testing::Get(port, "/slow").status, 0) << "no longer listening";
}
