#pragma once
// A TLS front for a plain loopback server, for the wss:// tests: it ends TLS
// with a self-signed certificate for 127.0.0.1 (made by the openssl tool)
// and passes the bytes on to 127.0.0.1:backendPort. Stops with the object.
#include <cstdint>
#include <memory>
#include <string>

namespace velkoda::testing {

class TlsForwarder {
  public:
    explicit TlsForwarder(std::uint16_t backendPort);
    ~TlsForwarder();
    bool Started() const { return port_ != 0; }
    std::uint16_t Port() const { return port_; }
    const std::string& CertFile() const { return certFile_; }

    struct Impl;

  private:
    std::shared_ptr<Impl> impl_;
    std::uint16_t port_ = 0;
    std::string certFile_;
};

} // namespace velkoda::testing
