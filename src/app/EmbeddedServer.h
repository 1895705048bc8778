#pragma once
// The embedded default: when the settings point the database at a loopback
// address where nothing answers, the game runs velkoda-server itself on that
// port (database, sign-in and game endpoint), so two windows on one machine,
// or phones on one network pointing at it, play online with no set-up.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace velkoda::server {
class Server;
}
namespace velkoda::rtdb {
class RtdbService;
}

namespace velkoda {

class EmbeddedServer {
  public:
    EmbeddedServer();
    ~EmbeddedServer();
    EmbeddedServer(const EmbeddedServer&) = delete;
    EmbeddedServer& operator=(const EmbeddedServer&) = delete;

    // Starts the server when it is needed. `note` says what happened (for the
    // console); false when nothing was started.
    bool StartIfNeeded(const std::string& databaseUrl, const std::string& dataDir,
                       const std::string& envelopePassword, std::string& note);
    bool Running() const;
    std::uint16_t Port() const;

    static bool IsLoopbackHost(const std::string& host);
    // A TCP connect to host:port succeeds within `wait`.
    static bool SomethingAnswers(const std::string& host, std::uint16_t port, std::chrono::milliseconds wait);

  private:
    std::unique_ptr<rtdb::RtdbService> rtdb_; // before the server: its routes use it
    std::unique_ptr<server::Server> server_;
};

} // namespace velkoda
