/*
 * Answers HTTPS requests on a loopback port with blocking calls, one connection at a time on one
 * thread. The constructor makes a certificate, opens the listener and starts the thread only when
 * all of that has worked. Serve then loops over accept, handshake, one request and one response,
 * and a failed connection just moves it on to the next. The destructor wakes the blocked accept,
 * joins the thread and only then closes the listener and deletes the files.
 */
#include <utility>

#include "TlsTestServer.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <cstdlib>
#include <filesystem>
#include <thread>

namespace velkoda::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

struct TlsTestServer::Impl {
    std::filesystem::path dir;
    asio::io_context ioc;
    asio::ssl::context ctx{asio::ssl::context::tls_server};
    tcp::acceptor acceptor{ioc};
    std::thread thread;

    void Serve() {
        for (;;) {
            beast::error_code ec;
            tcp::socket socket(ioc);
            acceptor.accept(socket, ec);
            if (ec) return; // closed
            timeval tv{5, 0};
            setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            asio::ssl::stream<tcp::socket> tls(std::move(socket), ctx);
            tls.handshake(asio::ssl::stream_base::server, ec);
            if (ec) continue; // the client refused our certificate
            beast::flat_buffer buffer;
            http::request<http::string_body> req;
            http::read(tls, buffer, req, ec);
            if (ec) continue;
            http::response<http::string_body> res{http::status::ok, req.version()};
            res.set(http::field::content_type, "text/plain");
            res.body() = "tls:" + req.body();
            // The loop reads a single request per connection, so the response has to tell the
            // client not to reuse it.
            res.keep_alive(false);
            // Has to follow the body assignment, as it derives Content-Length from the body: "abc"
            // comes back as "tls:abc", 7 bytes.
            res.prepare_payload();
            http::write(tls, res, ec);
            // Tells the client that the TLS stream ended on purpose. The result is ignored, since
            // the response has already been written.
            tls.shutdown(ec);
        }
    }
};

TlsTestServer::TlsTestServer() : impl_(std::make_unique<Impl>()) {
    char pattern[] = "/tmp/velkoda-tls-XXXXXX";
    if (!mkdtemp(pattern)) return;
    impl_->dir = pattern;
    const auto key = (impl_->dir / "key.pem").string();
    const auto cert = (impl_->dir / "cert.pem").string();
    const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=velkoda-test "
                                "-addext subjectAltName=IP:127.0.0.1 -keyout " +
                                key + " -out " + cert + " >/dev/null 2>&1";
    // Returning before port_ is set makes Started() false, and no thread exists yet.
    if (std::system(command.c_str()) != 0) return;
    impl_->ctx.use_certificate_chain_file(cert);
    impl_->ctx.use_private_key_file(key, asio::ssl::context::pem);
    const tcp::endpoint endpoint{asio::ip::make_address("127.0.0.1"), 0};
    impl_->acceptor.open(endpoint.protocol());
    impl_->acceptor.bind(endpoint);
    impl_->acceptor.listen();
    port_ = impl_->acceptor.local_endpoint().port();
    certFile_ = cert;
    // Last step on purpose: from here on the thread uses the acceptor and the context, so their
    // setup must be complete.
    impl_->thread = std::thread([impl = impl_.get()] { impl->Serve(); });
}

TlsTestServer::~TlsTestServer() {
    beast::error_code ec;
    // Unblock accept(): shutting the listening socket down wakes the thread.
    ::shutdown(impl_->acceptor.native_handle(), SHUT_RDWR);
    if (impl_->thread.joinable()) impl_->thread.join();
    // Closed only after the join, because until then the thread may still be using the acceptor.
    impl_->acceptor.close(ec);
    std::error_code fsError;
    if (!impl_->dir.empty()) std::filesystem::remove_all(impl_->dir, fsError);
}

} // namespace velkoda::testing
