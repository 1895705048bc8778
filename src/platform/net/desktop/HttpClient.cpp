// HttpClient: HTTP/1.1 POST over TCP or TLS (OpenSSL) with Beast, on the
// NetService's I/O thread. Implements: URL parsing, connect and read timeouts,
// certificate and host name verification, a cap on the reply size. Does not
// implement redirects, proxies, keep-alive reuse or HTTP/2.
#include <utility>

#include "platform/net/HttpClient.h"

#include "platform/net/Url.h"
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
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <openssl/ssl.h>

namespace velkoda::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

// State shared by the client and its running requests. Each request's coroutine holds a shared_ptr
// to it, so options and the TLS context outlive an HttpClient destroyed in mid-request. The
// service is only a reference, so the NetService must outlive them all.
struct HttpClient::Impl {
    NetService& service;
    HttpClientOptions options;
    std::unique_ptr<ssl::context> tls;
    std::string tlsSetupError;

    Impl(NetService& s, HttpClientOptions o) : service(s), options(std::move(o)) {}
};

namespace {

// What one request leaves behind. Status 0 means no answer arrived and error says why. A 404 from
// the server is an answer: status 404, its body in text, error empty.
struct Outcome {
    int status = 0;
    std::string text;
    std::string error;
};

bool IsIpAddress(const std::string& host) {
    beast::error_code ec;
    asio::ip::make_address(host, ec);
    return !ec;
}

// Sends the request and reads the reply on a connected stream, plain or TLS. Failures go into
// out.error with status still 0; nothing is written to out.text before the whole reply has been
// read.
template <class Stream>
asio::awaitable<void> Exchange(Stream& stream, http::request<http::string_body>& request,
                               const HttpClientOptions& options, Outcome& out) {
    beast::error_code ec;
    // Set once, so sending and reading share the limit: with 10 s, a send that takes 4 s leaves 6
    // s for the reply.
    beast::get_lowest_layer(stream).expires_after(options.readTimeout);
    co_await http::async_write(stream, request, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) {
        out.error = "sending the request failed: " + ec.message();
        co_return;
    }
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Must be set before the read. With a limit of 1000, a body of 1001 bytes ends the read with
    // an error, and the request reports status 0 and no partial text.
    parser.body_limit(options.maxReplyBytes);
    co_await http::async_read(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) {
        out.error =
            ec == beast::error::timeout ? "no answer in time" : "reading the answer failed: " + ec.message();
        co_return;
    }
    out.status = static_cast<int>(parser.get().result_int());
    out.text = std::move(parser.get().body());
}

} // namespace

struct RunAccess {
    // Runs one request from name lookup to completion on the I/O thread. The parameters are taken
    // by value because the coroutine runs on after Post has returned. Steps before the exchange
    // fail by throwing, Exchange fails through out, and both ways lead to the single Complete at
    // the end.
    static asio::awaitable<void> Go(std::shared_ptr<HttpClient::Impl> impl, Url url, std::string contentType,
                                    std::string body, HeaderFields headers,
                                    std::shared_ptr<HttpRequest> handle) {
        Outcome out;
        try {
            auto executor = co_await asio::this_coro::executor;
            const auto& options = impl->options;
            beast::error_code ec;
            tcp::resolver resolver(executor);
            const auto endpoints = co_await resolver.async_resolve(
                url.host, std::to_string(url.port), asio::redirect_error(asio::use_awaitable, ec));
            if (ec) throw std::runtime_error("cannot resolve " + url.host + ": " + ec.message());

            beast::tcp_stream stream(executor);
            stream.expires_after(options.connectTimeout);
            co_await stream.async_connect(endpoints, asio::redirect_error(asio::use_awaitable, ec));
            if (ec)
                throw std::runtime_error(
                    "cannot connect to " + url.HostHeader() + ": " +
                    (ec == beast::error::timeout ? std::string("timed out") : ec.message()));

            http::request<http::string_body> request{http::verb::post, url.target, 11};
            request.set(http::field::host, url.HostHeader());
            request.set(http::field::user_agent, "velkoda");
            request.set(http::field::content_type, contentType);
            // set replaces a field of the same name, so a caller's header wins over the three
            // above, and the last of two equal names wins. The connection and length fields come
            // afterwards and are not left to the caller.
            for (const auto& [name, value] : headers)
                request.set(name, value);
            request.keep_alive(false);
            request.body() = std::move(body);
            // Derives Content-Length from the body, so it has to follow the body's assignment.
            request.prepare_payload();

            if (!url.tls) {
                co_await Exchange(stream, request, options, out);
                // The result is already in out, so an error from the shutdown is dropped and
                // cannot turn a good answer into a failure.
                stream.socket().shutdown(tcp::socket::shutdown_both, ec);
            } else {
                // Tested only on the TLS branch, so a failed set-up leaves plain requests working.
                if (!impl->tls) throw std::runtime_error(impl->tlsSetupError);
                // The TCP stream moves into the TLS stream; from here on it is reached through
                // get_lowest_layer(secure), no longer through stream.
                beast::ssl_stream<beast::tcp_stream> secure(std::move(stream), *impl->tls);
                // Server name indication is for names only, never for address literals.
                if (!IsIpAddress(url.host) &&
                    !SSL_set_tlsext_host_name(secure.native_handle(), url.host.c_str()))
                    throw std::runtime_error("cannot set the TLS server name");
                // The context's verify mode has the certificate chain checked; this callback also
                // ties the certificate to the host asked for. It must be in place before the
                // handshake.
                if (options.verifyPeer) secure.set_verify_callback(ssl::host_name_verification(url.host));
                // Restarts the limit, so the handshake gets a full connectTimeout of its own,
                // whatever the TCP connect used up.
                beast::get_lowest_layer(secure).expires_after(options.connectTimeout);
                co_await secure.async_handshake(ssl::stream_base::client,
                                                asio::redirect_error(asio::use_awaitable, ec));
                if (ec)
                    throw std::runtime_error("TLS handshake with " + url.HostHeader() +
                                             " failed: " + ec.message());
                co_await Exchange(secure, request, options, out);
                beast::get_lowest_layer(secure).socket().shutdown(tcp::socket::shutdown_both, ec);
            }
        } catch (const std::exception& e) {
            // Replaces the whole outcome, so a thrown error always reports status 0 with empty
            // text.
            out = Outcome{0, {}, e.what()};
        }
        // Finish runs inside NetService::Poll, on the thread that calls it, not here on the I/O
        // thread. The capture keeps the handle alive until then, even if the caller has let go of
        // it.
        impl->service.Complete([handle, out = std::move(out)]() mutable {
            handle->Finish(out.status, std::move(out.text), std::move(out.error));
        });
    }
};

HttpClient::HttpClient(NetService& service, HttpClientOptions options)
    : impl_(std::make_shared<Impl>(service, std::move(options))) {
    try {
        // Built in a local and moved into impl_ only when every step has worked, so a null tls
        // means that set-up failed.
        auto ctx = std::make_unique<ssl::context>(ssl::context::tls_client);
        SSL_CTX_set_min_proto_version(ctx->native_handle(), TLS1_2_VERSION);
        ctx->set_default_verify_paths();
        // Adds the caller's certificates to the system's default ones; it does not replace them.
        if (!impl_->options.caFile.empty()) ctx->load_verify_file(impl_->options.caFile);
        ctx->set_verify_mode(impl_->options.verifyPeer ? ssl::verify_peer : ssl::verify_none);
        impl_->tls = std::move(ctx);
    } catch (const std::exception& e) {
        // Plain HTTP still works; every HTTPS request reports this.
        impl_->tlsSetupError = std::string("TLS set-up failed: ") + e.what();
    }
}

HttpClient::~HttpClient() = default;

// Returns at once with a handle that is finished later from Poll, also when the URL is unusable,
// so callers have one path for every failure.
std::shared_ptr<HttpRequest> HttpClient::Post(const std::string& url, std::string contentType,
                                              std::string body, HeaderFields headers) {
    auto handle = std::make_shared<HttpRequest>();
    const auto parsed = Url::Parse(url);
    if (!parsed) {
        impl_->service.Complete([handle] { handle->Finish(0, {}, "not an http:// or https:// URL"); });
        return handle;
    }
    asio::co_spawn(
        impl_->service.GetImpl().ioc,
        RunAccess::Go(impl_, *parsed, std::move(contentType), std::move(body), std::move(headers), handle),
        asio::detached);
    return handle;
}

} // namespace velkoda::net
