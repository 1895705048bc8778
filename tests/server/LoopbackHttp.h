/*
 * Sends request text exactly as given and returns the raw answer along with its status and body,
 * so tests can send broken HTTP too. Get and Post build well-formed requests and pass them to
 * SendRaw, which reads until the server closes the connection. A request should therefore ask for
 * "Connection: close", or the read may wait for its timeout.
 */
#pragma once
// A deliberately plain HTTP/1.1 client over POSIX sockets for the server tests:
// one request per connection, bounded by a receive timeout, loopback only.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace velkoda::testing {

struct RawReply {
    int status = 0; // 0: no HTTP answer at all
    std::string body;
    std::string raw;
};

inline RawReply SendRaw(std::uint16_t port, const std::string& request) {
    RawReply reply;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return reply;
    // Five seconds for each single send or receive, not for the whole exchange.
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return reply;
    }
    std::size_t sent = 0;
    while (sent < request.size()) {
        // May take just part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer into an
        // error instead of a SIGPIPE that would end the test program.
        const auto n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    char buf[8192];
    for (;;) {
        const auto n = ::recv(fd, buf, sizeof buf, 0);
        // Zero is a close, negative an error or timeout; what has arrived so far is kept.
        if (n <= 0) break;
        reply.raw.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // In "HTTP/1.1 200" the status starts at index 9 and ends at 12.
    if (reply.raw.rfind("HTTP/1.", 0) == 0 && reply.raw.size() > 12)
        reply.status = std::stoi(reply.raw.substr(9, 3));
    const auto split = reply.raw.find("\r\n\r\n");
    if (split != std::string::npos) reply.body = reply.raw.substr(split + 4);
    return reply;
}

inline RawReply Post(std::uint16_t port, const std::string& path, const std::string& body,
                     const std::string& contentType = "application/x-www-form-urlencoded") {
    return SendRaw(port,
                   "POST " + path +
                       " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: " + contentType +
                       "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

inline RawReply Get(std::uint16_t port, const std::string& path) {
    return SendRaw(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

} // namespace velkoda::testing
