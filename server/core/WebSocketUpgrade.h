#pragma once
// What a WebSocket route receives: the accepted connection and the HTTP upgrade
// request, read in full and not yet answered. The handler accepts the upgrade
// (beast::websocket::stream<beast::tcp_stream> ws{std::move(u->stream)};
//  ws.async_accept(u->request, ...)) and runs its session on the stream's executor,
// which is a strand of the server's I/O context. The stream has no timeout set.
// The session keeps slot for as long as the connection is open: it is the
// connection's place under the server's caps. On a TLS port the connection
// is tls (its handshake done) and stream is an unconnected placeholder.
//
// Only the modules that speak WebSocket include this header: it brings in Beast.
#include <utility>

#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include <memory>
#include <string>

namespace velkoda::server {

struct WebSocketUpgrade {
    boost::beast::tcp_stream stream;
    boost::beast::http::request<boost::beast::http::string_body> request;
    std::string peer;           // the client's address, without port
    std::shared_ptr<void> slot; // its place under the connection caps
    std::unique_ptr<boost::beast::ssl_stream<boost::beast::tcp_stream>> tls;
};

} // namespace velkoda::server
