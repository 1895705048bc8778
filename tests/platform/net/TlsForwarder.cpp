/*
 * Accepts TLS connections on a loopback port, decrypts them and relays the bytes to a plain
 * server, and back again. The constructor makes a certificate, opens the listener and starts one
 * thread that runs all the asynchronous work. Each accepted socket becomes a Link, which does the
 * handshake, connects to the backend and then copies both ways until either side fails. The
 * destructor stops the io_context and joins the thread before the shared state goes away.
 */
#include <utility>

#include "TlsForwarder.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace velkoda::testing {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// One relayed connection. No list owns it: each pending handler holds a shared_ptr to it, so it
// lives until the last handler of both directions has finished.
struct Link : std::enable_shared_from_this<Link> {
    asio::ssl::stream<tcp::socket> front;
    tcp::socket back;
    // Both directions run at the same time, so each needs its own buffer.
    std::array<char, 16384> up{}, down{};

    // back takes its executor from front, which works because front is declared, and so
    // constructed, first.
    Link(tcp::socket s, asio::ssl::context& ctx) : front(std::move(s), ctx), back(front.get_executor()) {}

    void Start(std::uint16_t backendPort) {
        front.async_handshake(asio::ssl::stream_base::server,
                              [self = shared_from_this(), backendPort](auto ec) {
                                  // A client that rejects the certificate ends here, before any
                                  // connection to the backend is made.
                                  if (ec) return self->Stop();
                                  const tcp::endpoint to{asio::ip::make_address("127.0.0.1"), backendPort};
                                  self->back.async_connect(to, [self](auto ec2) {
                                      if (ec2) return self->Stop();
                                      self->Up();
                                      self->Down();
                                  });
                              });
    }
    void Up() {
        front.async_read_some(asio::buffer(up), [self = shared_from_this()](auto ec, std::size_t n) {
            if (ec) return self->Stop();
            // The next read starts only after the whole chunk is written; an earlier one would
            // overwrite bytes still being sent.
            asio::async_write(self->back, asio::buffer(self->up, n), [self](auto ec2, std::size_t) {
                if (ec2) return self->Stop();
                self->Up();
            });
        });
    }
    void Down() {
        back.async_read_some(asio::buffer(down), [self = shared_from_this()](auto ec, std::size_t n) {
            if (ec) return self->Stop();
            asio::async_write(self->front, asio::buffer(self->down, n), [self](auto ec2, std::size_t) {
                if (ec2) return self->Stop();
                self->Down();
            });
        });
    }
    // Closing both sockets also ends the other direction's pending operation, whose handler then
    // calls Stop again. The error_code overloads keep that second close from throwing.
    void Stop() {
        boost::system::error_code ec;
        back.close(ec);
        front.lowest_layer().close(ec);
    }
};

} // namespace

struct TlsForwarder::Impl {
    std::filesystem::path dir;
    asio::io_context ioc;
    asio::ssl::context ctx{asio::ssl::context::tls_server};
    tcp::acceptor acceptor{ioc};
    std::uint16_t backendPort = 0;
    std::thread thread;

    void Accept() {
        acceptor.async_accept([this](auto ec, tcp::socket socket) {
            if (ec) return;
            std::make_shared<Link>(std::move(socket), ctx)->Start(backendPort);
            Accept();
        });
    }
};

TlsForwarder::TlsForwarder(std::uint16_t backendPort) : impl_(std::make_shared<Impl>()) {
    char pattern[] = "/tmp/velkoda-wss-XXXXXX";
    // Every early return leaves port_ at 0, which is what Started() tests.
    if (!mkdtemp(pattern)) return;
    impl_->dir = pattern;
    impl_->backendPort = backendPort;
    const auto key = (impl_->dir / "key.pem").string();
    const auto cert = (impl_->dir / "cert.pem").string();
    const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=velkoda-test "
                                "-addext subjectAltName=IP:127.0.0.1 -keyout " +
                                key + " -out " + cert + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return;
    impl_->ctx.use_certificate_chain_file(cert);
    impl_->ctx.use_private_key_file(key, asio::ssl::context::pem);
    const tcp::endpoint endpoint{asio::ip::make_address("127.0.0.1"), 0};
    impl_->acceptor.open(endpoint.protocol());
    impl_->acceptor.bind(endpoint);
    impl_->acceptor.listen();
    port_ = impl_->acceptor.local_endpoint().port();
    certFile_ = cert;
    // Queue the first accept before the thread starts: run() returns at once when the io_context
    // has no work.
    impl_->Accept();
    impl_->thread = std::thread([impl = impl_.get()] { impl->ioc.run(); });
}

TlsForwarder::~TlsForwarder() {
    impl_->ioc.stop();
    // The thread uses Impl through a raw pointer, so it must end before impl_ is released. After a
    // failed start there is no thread to join.
    if (impl_->thread.joinable()) impl_->thread.join();
    std::error_code ec;
    if (!impl_->dir.empty()) std::filesystem::remove_all(impl_->dir, ec);
}

} // namespace velkoda::testing
