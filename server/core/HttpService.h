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
    std::chrono::milliseconds readTimeout{std::chrono::seconds(30)};
    std::size_t maxConnections = 1024;
    unsigned threads = 1;
};

class HttpService {
  public:
    HttpService(const Router& router, HttpLimits limits);
    ~HttpService();
    HttpService(const HttpService&) = delete;
    HttpService& operator=(const HttpService&) = delete;

    // Binds host:port (port 0 picks a free one), starts the I/O threads and
    // returns the bound port. Throws std::runtime_error when it cannot bind.
    std::uint16_t Start(const std::string& host, std::uint16_t port);

    // Stops accepting, lets open connections finish for up to a second, then
    // ends them all and joins the threads. Idempotent.
    void Stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace velkoda::server
