#pragma once
// The HTTP listener of the server's one port: accepts connections, reads
// requests with limits on size and time, answers them through the Router and
// hands WebSocket upgrades to the Router's upgrade handlers. All I/O runs on
// this service's own threads.
#include "server/core/Router.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace velkoda::server {

struct HttpLimits {
    std::size_t maxBodyBytes = 64 * 1024;
    std::size_t maxHeaderBytes = 16 * 1024;
    // A request's head must be complete this soon after the connection opens
    // (or the previous answer went out): a client that trickles its headers
    // cannot hold a place for longer.
    std::chrono::milliseconds headerTimeout{std::chrono::seconds(5)};
    // The body (and each answer) then has this long.
    std::chrono::milliseconds readTimeout{std::chrono::seconds(30)};
    // Open sockets of every kind (HTTP and WebSocket); 0: as many as the
    // process's file limit allows, less a reserve.
    std::size_t maxConnections = 0;
    // Open sockets from one peer address.
    std::size_t maxPerPeer = 256;
    // I/O threads; 0: one per core, at most kMaxAutoThreads.
    unsigned threads = 0;
    static constexpr unsigned kMaxAutoThreads = 8;
    // Handlers that may wait on something outside the process (Redis) run on
    // this many worker threads; a request that finds this many times as many
    // already waiting for them is answered 503 at once.
    unsigned waitThreads = 16;
    static constexpr unsigned kWaitingPerThread = 16;
};

// A certificate (chain) and its private key, both PEM. Both empty: plain HTTP.
struct TlsFiles {
    std::string certFile;
    std::string keyFile;
};

class HttpService {
  public:
    HttpService(const Router& router, HttpLimits limits, TlsFiles tls = {});
    ~HttpService();
    HttpService(const HttpService&) = delete;
    HttpService& operator=(const HttpService&) = delete;

    // Binds host:port (port 0 picks a free one), starts the I/O threads and
    // returns the bound port. Throws std::runtime_error when it cannot bind
    // or the certificate and key cannot be used.
    std::uint16_t Start(const std::string& host, std::uint16_t port);

    // Stops accepting, lets open connections finish for up to a second, then
    // ends them all and joins the threads. Idempotent.
    void Stop();

    // After Start: the connection cap in force and the I/O threads running.
    std::size_t ConnectionCap() const;
    unsigned Threads() const;
    bool Tls() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace velkoda::server
