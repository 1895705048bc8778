// RealtimeDatabase: the game-facing side. Each call is checked and turned
// into work for the protocol core on the I/O thread (detail/DbCore.cpp);
// subscriptions and reads are the handles the main thread holds.
#include "platform/net/RealtimeDatabase.h"

#include "platform/net/detail/DbCore.h"

#include <boost/asio/post.hpp>

namespace velkoda::net {

using nlohmann::json;

namespace {

// The handle of an accepted listen. It shares the subscriber state with the task that registers
// the listener, but holds the core weakly, so a handle kept by the game does not keep the core
// alive.
class Subscription final : public DbSubscription {
  public:
    Subscription(std::weak_ptr<RealtimeDatabase::Core> core, std::shared_ptr<bool> dbAlive, dbtree::Keys keys,
                 std::shared_ptr<DbSubscriberState> state)
        : core_(std::move(core)), dbAlive_(std::move(dbAlive)), keys_(std::move(keys)),
          state_(std::move(state)) {}
    // Letting go of the handle does not cancel: the state's alive flag stays set unless Cancel was
    // called.
    ~Subscription() override = default;

    void Cancel() override {
        // A second Cancel ends here, so the removal is posted at most once.
        if (!state_->alive) return;
        state_->alive = false; // no notification runs after this, even one already queued
        // Once the database is gone its Shutdown is already posted, and no single removal is
        // queued after it.
        if (!*dbAlive_) return;
        // The task copies keys and state, so the handle may be destroyed before it runs. The state
        // is passed too because several subscribers can share one path.
        if (auto core = core_.lock())
            boost::asio::post(core->service.GetImpl().ioc,
                              [core, keys = keys_, state = state_] { core->RemoveListener(keys, state); });
    }

  private:
    std::weak_ptr<RealtimeDatabase::Core> core_;
    std::shared_ptr<bool> dbAlive_;
    dbtree::Keys keys_;
    std::shared_ptr<DbSubscriberState> state_;
};

// A listen on a path the service cannot have: it never gets a value.
class DeadSubscription final : public DbSubscription {
  public:
    void Cancel() override {}
};

// The value of a write as the service takes it; empty when the text is not
// JSON or a key is not allowed.
std::optional<json> ParseValue(const std::string& text) {
    // The false turns exceptions off: bad text such as "{a:1}" comes back as a discarded value,
    // which the next line maps to nullopt.
    const json value = json::parse(text, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return dbtree::Normalize(value);
}

} // namespace

// alive_ is a shared flag and not a plain member, so a Subscription that outlives this object can
// still read it.
RealtimeDatabase::RealtimeDatabase(NetService& service, RealtimeDatabaseOptions options)
    : core_(std::make_shared<Core>(service, std::move(options))), alive_(std::make_shared<bool>(true)) {}

RealtimeDatabase::~RealtimeDatabase() {
    *alive_ = false;
    // The task holds its own reference, so the core outlasts this destructor until Shutdown has
    // run on the I/O thread. The NetService must still exist here, since the task goes onto its
    // context.
    boost::asio::post(core_->service.GetImpl().ioc, [core = core_] { core->Shutdown(); });
}

// Path and text are checked on the calling thread, so only parsed keys and a normalized value
// cross to the I/O thread. The caller gets no sign of a rejected write.
void RealtimeDatabase::SetRawJson(const std::string& path, const std::string& text) {
    auto keys = dbtree::ParsePath(path);
    auto value = ParseValue(text);
    if (!keys || !value) return; // not a write the service would take: lost, like any failed write
    boost::asio::post(core_->service.GetImpl().ioc,
                      [core = core_, keys = std::move(*keys), value = std::move(*value)] {
                          // The first argument is what sets this write apart from the one in
                          // OnDisconnectSet, which passes "o".
                          core->Write("p", keys, value);
                      });
}

// Takes the same route as SetRawJson. The value is parsed now, so what gets registered is the text
// as it stands at this call.
void RealtimeDatabase::OnDisconnectSet(const std::string& path, const std::string& text) {
    auto keys = dbtree::ParsePath(path);
    auto value = ParseValue(text);
    if (!keys || !value) return;
    boost::asio::post(core_->service.GetImpl().ioc,
                      [core = core_, keys = std::move(*keys), value = std::move(*value)] {
                          core->Write("o", keys, value);
                      });
}

// Returns a handle in both cases, so callers need no null check; a bad path is reported through
// the listener as a snapshot with ok false.
std::shared_ptr<DbSubscription> RealtimeDatabase::Listen(const std::string& path, DbListener listener) {
    auto keys = dbtree::ParsePath(path);
    auto state = std::make_shared<DbSubscriberState>();
    state->listener = std::move(listener);
    if (!keys) {
        DbSnapshot failed;
        failed.ok = false;
        failed.error = "invalid_path";
        // Queued instead of called directly, so the caller already holds its handle when the
        // listener hears of the failure.
        core_->service.Complete([state, failed] {
            if (state->alive && state->listener) state->listener(failed);
        });
        return std::make_shared<DeadSubscription>();
    }
    // Copies keys, because the Subscription built below moves from them.
    boost::asio::post(core_->service.GetImpl().ioc,
                      [core = core_, keys = *keys, state] { core->AddListener(keys, state); });
    return std::make_shared<Subscription>(core_, alive_, std::move(*keys), std::move(state));
}

// The returned state is shared with the task that fills it in, so the caller may drop it early
// without leaving the task a dangling pointer.
std::shared_ptr<DbRead> RealtimeDatabase::Read(const std::string& path) {
    auto read = std::make_shared<DbReadState>();
    auto keys = dbtree::ParsePath(path);
    if (!keys) {
        // Even a bad path finishes in a later Poll, never inside this call, and done is set after
        // the result it announces.
        core_->service.Complete([read] {
            read->result.ok = false;
            read->result.error = "invalid_path";
            read->done = true;
        });
        return read;
    }
    boost::asio::post(core_->service.GetImpl().ioc,
                      [core = core_, keys = std::move(*keys), read] { core->StartRead(keys, read); });
    return read;
}

bool RealtimeDatabase::Connected() const {
    return core_->connected;
}
int RealtimeDatabase::ConnectionCount() const {
    return core_->connections;
}

// Only posts the change, so this call can return before the core has taken the token.
void RealtimeDatabase::SetAuthToken(std::optional<std::string> token) {
    boost::asio::post(core_->service.GetImpl().ioc,
                      [core = core_, token = std::move(token)] { core->SetToken(token); });
}

void RealtimeDatabase::ExpectToken() {
    boost::asio::post(core_->service.GetImpl().ioc, [core = core_] { core->ExpectToken(); });
}

void RealtimeDatabase::SetTokenRejectedHandler(std::function<void()> handler) {
    // Read on the I/O thread: hand it over there.
    boost::asio::post(core_->service.GetImpl().ioc,
                      [core = core_, handler = std::move(handler)] { core->onTokenRejected = handler; });
}

void RealtimeDatabase::SetWriteRefusedHandler(WriteRefusedHandler handler) {
    boost::asio::post(core_->service.GetImpl().ioc, [core = core_, handler = std::move(handler)] {
        // The wrapper is installed even for an empty handler, so the core's field is callable and
        // the inner test lets refusals pass without effect.
        core->onWriteRefused = [handler](std::string path, std::string error) {
            if (handler) handler(path, error);
        };
    });
}

void RealtimeDatabase::DropConnection() {
    boost::asio::post(core_->service.GetImpl().ioc, [core = core_] { core->Drop(); });
}

} // namespace velkoda::net
