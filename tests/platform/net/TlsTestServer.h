#pragma once
// A one-thread HTTPS server for the client tests: a self-signed certificate
// made by the openssl tool for 127.0.0.1 only, answering every POST with
// "tls:" + its body. Loopback only; stops with the object.
#include <cstdint>
#include <memory>
#include <string>

namespace velkoda::testing {

class TlsTestServer {
  public:
    TlsTestServer();
    ~TlsTestServer();
    bool Started() const { return port_ != 0; }
    std::uint16_t Port() const { return port_; }
    const std::string& CertFile() const { return certFile_; }

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::uint16_t port_ = 0;
    std::string certFile_;
};

} // namespace velkoda::testing
