#include <utility>

#include "FakeDbServer.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace velkoda::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Ws = websocket::stream<beast::tcp_stream>;

struct FakeDbServer::Impl : std::enable_shared_from_this<FakeDbServer::Impl> {
    asio::io_context ioc;
    tcp::acceptor acceptor{ioc};
    std::thread thread;
    mutable std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::string> frames;
    int connections = 0;
    std::string lastTarget;
    std::shared_ptr<Ws> current; // I/O thread only
    std::deque<std::string> outbox;
    // True while a Write coroutine drains the outbox. Beast allows one outstanding write per
    // stream, so Send starts a writer only when this is false.
    bool writing = false;

    // With connected set this counts a handshake, otherwise it queues a frame. Waiters for frames
    // and for connections share one condition variable, so notify_one could wake a thread whose
    // condition does not hold.
    void Record(std::string frame, bool connected = false, std::string target = {}) {
        std::lock_guard lock(mutex);
        if (connected) {
            ++connections;
            lastTarget = std::move(target);
        } else {
            frames.push_back(std::move(frame));
        }
        cv.notify_all();
    }

    static asio::awaitable<void> Accept(std::shared_ptr<Impl> self) {
        for (;;) {
            beast::error_code ec;
            tcp::socket socket =
                co_await self->acceptor.async_accept(asio::redirect_error(asio::use_awaitable, ec));
            // Closing the acceptor completes the pending accept with an error, which ends this
            // loop.
            if (ec) co_return;
            asio::co_spawn(self->ioc, Session(self, std::move(socket)), asio::detached);
        }
    }

    static asio::awaitable<void> Session(std::shared_ptr<Impl> self, tcp::socket socket) {
        beast::error_code ec;
        beast::tcp_stream stream(std::move(socket));
        beast::flat_buffer buffer;
        beast::http::request<beast::http::string_body> req;
        // The upgrade request is read separately from the WebSocket accept, which keeps its target
        // at hand for Record below.
        co_await beast::http::async_read(stream, buffer, req, asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return;
        auto ws = std::make_shared<Ws>(std::move(stream));
        co_await ws->async_accept(req, asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return;
        // Set before Record wakes the test, so a Send made right after WaitForConnections finds
        // this socket. Clearing the outbox keeps frames meant for an earlier connection from
        // reaching this one.
        self->current = ws;
        self->outbox.clear();
        self->Record({}, true, std::string(req.target()));
        for (;;) {
            beast::flat_buffer in;
            co_await ws->async_read(in, asio::redirect_error(asio::use_awaitable, ec));
            if (ec) break;
            self->Record(beast::buffers_to_string(in.data()));
        }
        // A newer connection may already have taken the slot; clearing it unconditionally would
        // cut that one off from Send.
        if (self->current == ws) self->current.reset();
        self->Record("<closed>");
    }

    static asio::awaitable<void> Write(std::shared_ptr<Impl> self, std::shared_ptr<Ws> ws) {
        beast::error_code ec;
        while (!self->outbox.empty() && self->current == ws) {
            // The local string owns the bytes until the write completes, as asio::buffer only
            // refers to them.
            std::string frame = std::move(self->outbox.front());
            self->outbox.pop_front();
            ws->text(true);
            co_await ws->async_write(asio::buffer(frame), asio::redirect_error(asio::use_awaitable, ec));
            if (ec) break;
        }
        self->writing = false;
    }
};

FakeDbServer::FakeDbServer() : impl_(std::make_shared<Impl>()) {
    const tcp::endpoint endpoint{asio::ip::make_address("127.0.0.1"), 0};
    impl_->acceptor.open(endpoint.protocol());
    impl_->acceptor.bind(endpoint);
    impl_->acceptor.listen();
    // Spawned before the thread starts, because run() returns at once when the context has no
    // work.
    asio::co_spawn(impl_->ioc, Impl::Accept(impl_), asio::detached);
    impl_->thread = std::thread([impl = impl_.get()] { impl->ioc.run(); });
}

FakeDbServer::~FakeDbServer() {
    // Closing everything lets every coroutine end (they hold the Impl); the
    // I/O thread's run() then returns by itself.
    asio::post(impl_->ioc, [impl = impl_.get()] {
        beast::error_code ec;
        impl->acceptor.close(ec);
        if (impl->current) beast::get_lowest_layer(*impl->current).socket().close(ec);
        impl->current.reset();
    });
    if (impl_->thread.joinable()) impl_->thread.join();
}

std::uint16_t FakeDbServer::Port() const {
    return impl_->acceptor.local_endpoint().port();
}

std::string FakeDbServer::NextFrame(std::chrono::milliseconds limit) {
    std::unique_lock lock(impl_->mutex);
    if (!impl_->cv.wait_for(lock, limit, [&] { return !impl_->frames.empty(); })) return "";
    std::string f = std::move(impl_->frames.front());
    impl_->frames.pop_front();
    return f;
}

// Frames that do not match are consumed and lost to later calls. The limit covers the whole
// search: with 3000 ms and a miss after 1000 ms, the next wait gets about 2000 ms.
std::string FakeDbServer::WaitFor(const std::string& needle, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return "";
        std::string f = NextFrame(left);
        if (f.empty() || f.find(needle) != std::string::npos) return f;
    }
}

// The count is cumulative and does not go down on a close, so a test waiting for a first reconnect
// asks for 2.
bool FakeDbServer::WaitForConnections(int count, std::chrono::milliseconds limit) {
    std::unique_lock lock(impl_->mutex);
    return impl_->cv.wait_for(lock, limit, [&] { return impl_->connections >= count; });
}

void FakeDbServer::Send(const std::string& frame) {
    asio::post(impl_->ioc, [impl = impl_, frame] {
        if (!impl->current) return;
        impl->outbox.push_back(frame);
        if (impl->writing) return;
        impl->writing = true;
        asio::co_spawn(impl->ioc, Impl::Write(impl, impl->current), asio::detached);
    });
}

// There is no WebSocket close handshake. The session's pending read fails, and it then resets
// current and records "<closed>".
void FakeDbServer::Drop() {
    asio::post(impl_->ioc, [impl = impl_] {
        if (!impl->current) return;
        beast::error_code ec;
        beast::get_lowest_layer(*impl->current).socket().shutdown(tcp::socket::shutdown_both, ec);
        beast::get_lowest_layer(*impl->current).socket().close(ec);
    });
}

int FakeDbServer::Connections() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->connections;
}

std::string FakeDbServer::LastTarget() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->lastTarget;
}

} // namespace velkoda::testing
