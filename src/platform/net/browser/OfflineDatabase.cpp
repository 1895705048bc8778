// The browser build's realtime database until it talks to the network: never
// connected; writes are dropped (as unconfirmed writes on a lost link are),
// subscriptions stay silent, reads end in the next frame with an error.
#include "platform/net/RealtimeDatabase.h"

namespace velkoda::net {

namespace {

class SilentSubscription final : public DbSubscription {
  public:
    void Cancel() override {}
};

class FailedRead final : public DbRead {
  public:
    bool IsDone() const override { return done; }
    const DbSnapshot& Result() const override { return result; }
    bool done = false;
    DbSnapshot result;
};

} // namespace

struct RealtimeDatabase::Core {
    NetService* service = nullptr;
};

RealtimeDatabase::RealtimeDatabase(NetService& service, RealtimeDatabaseOptions)
    : core_(std::make_shared<Core>()), alive_(std::make_shared<bool>(true)) {
    core_->service = &service;
}

RealtimeDatabase::~RealtimeDatabase() = default;

void RealtimeDatabase::SetRawJson(const std::string&, const std::string&) {}

std::shared_ptr<DbSubscription> RealtimeDatabase::Listen(const std::string&, DbListener) {
    return std::make_shared<SilentSubscription>();
}

std::shared_ptr<DbRead> RealtimeDatabase::Read(const std::string&) {
    auto read = std::make_shared<FailedRead>();
    core_->service->Complete([read] {
        read->result.ok = false;
        read->result.error = "disconnected";
        read->done = true;
    });
    return read;
}

void RealtimeDatabase::OnDisconnectSet(const std::string&, const std::string&) {}

bool RealtimeDatabase::Connected() const {
    return false;
}

void RealtimeDatabase::SetAuthToken(std::optional<std::string>) {}

void RealtimeDatabase::ExpectToken() {}

void RealtimeDatabase::SetTokenRejectedHandler(std::function<void()>) {}

void RealtimeDatabase::SetWriteRefusedHandler(WriteRefusedHandler) {} // nothing is ever written

void RealtimeDatabase::DropConnection() {}

int RealtimeDatabase::ConnectionCount() const {
    return 0;
}

} // namespace velkoda::net
