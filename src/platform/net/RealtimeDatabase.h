#pragma once
// The realtime database client: the service's WebSocket protocol
// (docs/online-client.md) over ws:// or wss://, on the NetService's I/O
// thread. Notifications and read results are queued for the main thread.
//
// It connects on first use, keeps one server listen per path however many
// subscribers it has, and after a lost connection reconnects with a growing
// random wait, then sends again the credential, every active listen and the
// writes, on-disconnect registrations and reads the service has not answered.
#include "platform/net/Database.h"
#include "platform/net/NetService.h"
#include "platform/net/WsConnection.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace velkoda::net {

struct RealtimeDatabaseOptions {
    // ws://, wss://, http:// or https:// (http means ws); "?ns=" names the
    // namespace, else the first label of a three-label host.
    std::string url = "ws://127.0.0.1:8765";
    WsOptions socket;
    std::chrono::milliseconds firstBackoff{1000}; // the first wait is random up to this
    std::chrono::milliseconds maxBackoff{std::chrono::minutes(5)};
    std::chrono::seconds keepalive{45}; // a "0" frame after this long with no traffic
    // A service silent for `probeAfter` gets a protocol ping (it must answer);
    // one silent for `silenceLimit` counts as gone and the client reconnects.
    std::chrono::milliseconds probeAfter{3000};
    std::chrono::milliseconds silenceLimit{8000};
    // Whether the system has a network (asked on the I/O thread); when it says
    // no, a ping goes out at once and an answer is awaited only this long.
    std::function<bool()> networkPresent;
    std::chrono::milliseconds offlineSilenceLimit{2000};
    std::chrono::milliseconds tokenWait{10000}; // how long a connect waits for an announced token
};

class RealtimeDatabase final : public Database {
  public:
    RealtimeDatabase(NetService& service, RealtimeDatabaseOptions options);
    ~RealtimeDatabase() override;
    RealtimeDatabase(const RealtimeDatabase&) = delete;
    RealtimeDatabase& operator=(const RealtimeDatabase&) = delete;

    void SetRawJson(const std::string& path, const std::string& json) override;
    std::shared_ptr<DbSubscription> Listen(const std::string& path, DbListener listener) override;
    std::shared_ptr<DbRead> Read(const std::string& path) override;
    void OnDisconnectSet(const std::string& path, const std::string& json) override;
    bool Connected() const override;
    void SetWriteRefusedHandler(WriteRefusedHandler handler) override;

    // --- the sign-in's side (main thread) ---
    // The ID token to present; nullopt signs the connection out.
    void SetAuthToken(std::optional<std::string> token);
    // A sign-in or refresh is under way: a new connection waits for its token
    // (at most tokenWait) instead of going out unauthenticated.
    void ExpectToken();
    // Called on the main thread when the service refuses the token (the
    // connection is dropped and comes back once a new token is set).
    void SetTokenRejectedHandler(std::function<void()> handler);

    // Ends the connection now, as a lost network would (the service then runs
    // the on-disconnect writes); it reconnects after the usual wait.
    void DropConnection();
    // Connections made so far (for tests and the log).
    int ConnectionCount() const;

    struct Core;

  private:
    std::shared_ptr<Core> core_;
    std::shared_ptr<bool> alive_; // main thread: false once this object is gone
};

} // namespace velkoda::net
