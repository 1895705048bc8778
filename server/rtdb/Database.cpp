#include "rtdb/Database.h"

#include "auth/AuthService.h"
#include "rtdb/AccessRules.h"
#include "rtdb/DatabaseClient.h"
#include "rtdb/JsonFields.h"
#include "rtdb/Wire.h"
#include "store/Store.h"

#include <algorithm>
#include <chrono>

namespace velkoda::rtdb {
namespace {

std::optional<Path> PathIn(const nlohmann::json& body) {
    if (!body.is_object()) return std::nullopt;
    auto it = body.find("p");
    if (it == body.end() || !it->is_string()) return std::nullopt;
    return Path::Parse(it->get_ref<const std::string&>());
}

std::string QueryKey(const nlohmann::json& body) {
    auto it = body.find("q");
    if (it == body.end() || !it->is_object() || it->empty()) return {};
    return it->dump();
}

thread_local bool tDeferring = false;
thread_local std::vector<std::function<void()>> tWakes;

} // namespace

DeferredWakes::DeferredWakes() : outermost_(!tDeferring) {
    tDeferring = true;
}

DeferredWakes::~DeferredWakes() {
    if (!outermost_) return;
    tDeferring = false; // a wake that asks for another runs it at once
    for (auto& wake : tWakes)
        wake();
    tWakes.clear();
}

void DeferredWakes::Run(std::function<void()> wake) {
    if (tDeferring)
        tWakes.push_back(std::move(wake));
    else
        wake();
}

Database::Database(store::Store& store, const auth::AuthService& auth, DatabaseOptions options)
    : store_(store), auth_(auth), options_(std::move(options)) {}

Database::~Database() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    flushWake_.notify_all();
    if (flusher_.joinable()) flusher_.join();
    if (compactor_.joinable()) compactor_.join();
}

void Database::FlushLoop() {
    std::unique_lock lock(mutex_);
    std::vector<std::pair<std::shared_ptr<ClientSink>, std::int64_t>> due;
    for (;;) {
        flushWake_.wait(lock, [this] { return stopping_ || written_ > synced_; });
        if (stopping_) return;
        std::uint64_t upTo = written_;
        lock.unlock();
        bool ok = store_.Sync();
        lock.lock();
        synced_ = upTo;
        auto done = std::stable_partition(pendingAcks_.begin(), pendingAcks_.end(),
                                          [&](const PendingAck& a) { return a.ticket > upTo; });
        for (auto it = done; it != pendingAcks_.end(); ++it) {
            auto c = clients_.find(it->client);
            if (c != clients_.end()) due.emplace_back(c->second->sink, it->r);
        }
        pendingAcks_.erase(done, pendingAcks_.end());
        if (!ok) refusals_.Add("unavailable", due.size());
        // The acknowledgements go out without the lock: the writes they answer
        // are already applied and pushed, and a large batch would otherwise
        // hold up every connection's next message.
        lock.unlock();
        for (auto& [sink, r] : due)
            // A failed flush leaves the data in memory but not safe on disk:
            // say so rather than acknowledge it.
            sink->Deliver(wire::Response(r, ok ? "ok" : "unavailable",
                                         ok ? nlohmann::json::object() : nlohmann::json("not stored")));
        due.clear();
        lock.lock();
    }
}

void Database::Acknowledge(Client& c, std::int64_t r) {
    if (!store_.NeedsSync() || written_ <= synced_) return Reply(c, r, "ok"); // nothing new to flush
    pendingAcks_.push_back({c.id, r, written_});
    flushWake_.notify_one();
}

std::int64_t Database::Now() const {
    if (options_.clock) return options_.clock();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

ClientId Database::Attach(std::shared_ptr<ClientSink> sink, std::string_view host) {
    std::lock_guard lock(mutex_);
    auto client = std::make_unique<Client>();
    client->id = nextId_++;
    client->sink = std::move(sink);
    ClientId id = client->id;
    client->sink->Deliver(wire::Handshake(Now(), host, "velkoda-" + std::to_string(id)));
    clients_.emplace(id, std::move(client));
    return id;
}

void Database::Deliver(ClientId id, std::string message) {
    auto it = clients_.find(id);
    if (it != clients_.end()) it->second->sink->Deliver(std::move(message));
}

void Database::Reply(Client& c, std::int64_t r, std::string_view status, const nlohmann::json& d) {
    if (status == "invalid_args") refusals_.Add("invalid"); // a request the protocol does not allow
    c.sink->Deliver(wire::Response(r, status, d));
}

bool Database::Receive(ClientId id, std::string_view message) {
    auto msg = wire::Parse(message);
    if (!msg) return false;
    DeferredWakes wakes; // closes after the lock is released
    std::lock_guard lock(mutex_);
    auto it = clients_.find(id);
    if (it == clients_.end()) return false;
    Client& c = *it->second;
    if (c.sink->Closing()) return true;
    auto t = msg->find("t");
    auto d = msg->find("d");
    if (t == msg->end() || !t->is_string() || d == msg->end() || !d->is_object()) return false;
    if (*t == "c") {
        // Only the ping needs an answer; the long-poll upgrade commands never
        // come over a plain WebSocket and unknown commands are ignored.
        if (StringAt(*d, "t") == "p") c.sink->Deliver(wire::Pong());
        return true;
    }
    if (*t != "d") return false;
    Handle(c, *d);
    return true;
}

void Database::SetUser(Client& c, std::string uid) {
    if (!c.who.uid.empty())
        if (const auto it = signedInByUser_.find(c.who.uid); it != signedInByUser_.end() && --it->second == 0)
            signedInByUser_.erase(it);
    c.who = {};
    c.who.uid = std::move(uid);
    if (!c.who.uid.empty()) ++signedInByUser_[c.who.uid];
}

void Database::CheckExpiry(Client& c) {
    if (c.authExpiresMs == 0 || Now() < c.authExpiresMs) return;
    SetUser(c, {});
    c.authExpiresMs = 0;
    // The client refreshes its token and sends auth again.
    c.sink->Deliver(R"({"t":"d","d":{"a":"ac","b":{"s":"expired_token","d":"Auth token is expired."}}})");
}

void Database::Handle(Client& c, const nlohmann::json& req) {
    auto rIt = req.find("r");
    if (rIt == req.end()) return; // nothing a client may push without a request number
    if (!rIt->is_number_integer()) return;
    std::int64_t r = rIt->get<std::int64_t>();
    std::string action = StringAt(req, "a");
    static const nlohmann::json kEmpty = nlohmann::json::object();
    auto bIt = req.find("b");
    const nlohmann::json& body = bIt == req.end() ? kEmpty : *bIt;
    CheckExpiry(c);

    if (action == "s" || action == "appcheck" || action == "unappeck") {
        Reply(c, r, "ok"); // stats are not kept; app check is not enforced
    } else if (action == "auth" || action == "gauth") {
        HandleAuth(c, r, body);
    } else if (action == "unauth") {
        SetUser(c, {});
        c.authExpiresMs = 0;
        Reply(c, r, "ok");
    } else if (action == "q" || action == "l") {
        HandleListen(c, r, body, true);
    } else if (action == "n") {
        HandleListen(c, r, body, false);
    } else if (action == "p" || action == "m") {
        HandleWrite(c, r, action, body);
    } else if (action == "g") {
        HandleGet(c, r, body);
    } else if (action == "o" || action == "om" || action == "oc") {
        HandleOnDisconnect(c, r, action, body);
    } else {
        Reply(c, r, "invalid_args", "unknown action");
    }
}

void Database::HandleAuth(Client& c, std::int64_t r, const nlohmann::json& body) {
    auto cred = body.is_object() ? body.find("cred") : body.end();
    SetUser(c, {});
    c.authExpiresMs = 0;
    if (!body.is_object() || cred == body.end() || !cred->is_string()) {
        Reply(c, r, "invalid_token", "missing credential");
        return;
    }
    const auto& token = cred->get_ref<const std::string&>();
    if (options_.testMode && token == "owner") {
        c.who.admin = true;
        Reply(c, r, "ok", {{"auth", nullptr}, {"expires", nullptr}});
        return;
    }
    auto v = auth_.VerifyIdToken(token, Now() / 1000, options_.testMode);
    std::string uid;
    if (v.ok) {
        uid = StringAt(v.claims, "sub");
        if (uid.empty()) uid = StringAt(v.claims, "user_id");
    }
    if (uid.empty()) {
        Reply(c, r, "invalid_token", v.ok ? "token names no user" : v.error);
        return;
    }
    if (auth_.IsRevoked(uid)) {
        refusals_.Add("revoked");
        Reply(c, r, "invalid_token", "user revoked");
        return;
    }
    const auto open = signedInByUser_.find(uid);
    const std::size_t connections = open == signedInByUser_.end() ? 0 : open->second;
    if (connections >= options_.quotas.connectionsPerUser) {
        // The newcomer waits: closing an older one would run its on-disconnect
        // writes, and a phone's old connection goes by itself within seconds.
        refusals_.Add("user_connections");
        Reply(c, r, "invalid_token",
              "this user has " + std::to_string(connections) + " connections open already");
        return;
    }
    SetUser(c, uid);
    nlohmann::json expires = nullptr;
    // Signed tokens expire on the server too; test tokens never do.
    if (v.claims.contains("exp") && v.claims["exp"].is_number()) {
        expires = v.claims["exp"];
        bool isSigned = token.back() != '.';
        std::int64_t exp = IntAt(v.claims, "exp");
        if (isSigned && exp > 0 && exp < (std::int64_t{1} << 40)) c.authExpiresMs = exp * 1000;
    }
    Reply(c, r, "ok", {{"auth", v.claims}, {"expires", expires}});
}

void Database::HandleListen(Client& c, std::int64_t r, const nlohmann::json& body, bool add) {
    auto path = PathIn(body);
    if (!path) {
        Reply(c, r, "invalid_args", "bad path");
        return;
    }
    std::pair<Path, std::string> key{*path, QueryKey(body)};
    if (!add) {
        listens_.Remove(key.first, {c.id, key.second});
        c.listens.erase(key);
        Reply(c, r, "ok");
        return;
    }
    if (!AccessRules::MayAccess(c.who, *path, members_)) {
        Denied();
        Reply(c, r, "permission_denied", "Permission denied");
        return;
    }
    if (!c.who.admin && !c.listens.contains(key) &&
        c.listens.size() >= options_.quotas.listensPerConnection) {
        refusals_.Add("listens");
        Reply(c, r, "permission_denied", "Too many listens on this connection");
        return;
    }
    listens_.Add(key.first, {c.id, key.second});
    c.listens.insert(key);
    // Data first, then ok: ok marks the listen complete with what it has.
    if (!c.sink->Accepts(tree_.ApproxTextBytes(*path))) return;
    c.sink->Deliver(wire::DataPushText(*path, tree_.Text(*path)));
    Reply(c, r, "ok");
}

void Database::HandleGet(Client& c, std::int64_t r, const nlohmann::json& body) {
    auto path = PathIn(body);
    if (!path) {
        Reply(c, r, "invalid_args", "bad path");
        return;
    }
    if (!AccessRules::MayAccess(c.who, *path, members_)) {
        Denied();
        Reply(c, r, "permission_denied", "Permission denied");
        return;
    }
    if (!c.sink->Accepts(tree_.ApproxTextBytes(*path))) return;
    Reply(c, r, "ok", tree_.Get(*path)); // "d" even when null: the client needs it
}

void Database::HandleWrite(Client& c, std::int64_t r, const std::string& action, const nlohmann::json& body) {
    auto path = PathIn(body);
    if (!path || !body.contains("d")) {
        Reply(c, r, "invalid_args", "bad path or missing data");
        return;
    }
    // A transaction's write names the value it expects to replace.
    auto h = body.find("h");
    const std::string* expected =
        action == "p" && h != body.end() && h->is_string() ? &h->get_ref<const std::string&>() : nullptr;
    std::vector<Change> changes;
    WriteStatus status = Prepare(c.who, *path, action == "m", body["d"], changes, expected);
    if (status == WriteStatus::Ok) status = Commit(c.who, *path, action == "m", std::move(changes));
    if (status == WriteStatus::Ok)
        Acknowledge(c, r);
    else
        Refuse(c, r, status);
}

void Database::HandleOnDisconnect(Client& c, std::int64_t r, const std::string& action,
                                  const nlohmann::json& body) {
    auto path = PathIn(body);
    if (!path) {
        Reply(c, r, "invalid_args", "bad path");
        return;
    }
    if (action == "oc") {
        std::erase_if(c.onDisconnect, [&](const PendingWrite& w) {
            if (!path->Contains(w.path)) return false;
            CountOnDisconnect(w.who.uid, w.bytes, -1);
            return true;
        });
        Reply(c, r, "ok");
        return;
    }
    if (!body.contains("d")) {
        Reply(c, r, "invalid_args", "missing data");
        return;
    }
    // Check now what can be checked now; server values resolve when it runs.
    std::vector<Change> changes;
    WriteStatus status = Prepare(c.who, *path, action == "om", body["d"], changes);
    if (status != WriteStatus::Ok) {
        Refuse(c, r, status);
        return;
    }
    const std::size_t bytes = body["d"].dump().size();
    if (!c.who.admin) {
        auto it = onDisconnectUse_.find(c.who.uid);
        const Usage use = it == onDisconnectUse_.end() ? Usage{} : it->second;
        if (use.writes >= options_.quotas.onDisconnectPerUser) {
            refusals_.Add("on_disconnect");
            Reply(c, r, "permission_denied", "Too many on-disconnect writes");
            return;
        }
        if (use.bytes + bytes > options_.quotas.onDisconnectBytesPerUser) {
            refusals_.Add("on_disconnect_bytes");
            Reply(c, r, "too_big", "On-disconnect writes too large");
            return;
        }
        CountOnDisconnect(c.who.uid, bytes, +1);
    }
    c.onDisconnect.push_back({action == "om", *path, body["d"], c.who, c.who.admin ? 0 : bytes});
    Reply(c, r, "ok");
}

void Database::CountOnDisconnect(const std::string& uid, std::size_t bytes, int sign) {
    if (uid.empty()) return;
    if (sign > 0) {
        Usage& use = onDisconnectUse_[uid];
        ++use.writes;
        use.bytes += bytes;
        return;
    }
    auto it = onDisconnectUse_.find(uid);
    if (it == onDisconnectUse_.end()) return;
    it->second.writes -= std::min<std::size_t>(it->second.writes, 1);
    it->second.bytes -= std::min(it->second.bytes, bytes);
    if (it->second.writes == 0) onDisconnectUse_.erase(it);
}

void Database::Detach(ClientId id) {
    DeferredWakes wakes; // closes after the lock is released
    std::lock_guard lock(mutex_);
    auto it = clients_.find(id);
    if (it == clients_.end()) return;
    std::unique_ptr<Client> c = std::move(it->second);
    clients_.erase(it);
    SetUser(*c, {});
    for (const auto& [path, query] : c->listens)
        listens_.Remove(path, {id, query});
    for (const auto& w : c->onDisconnect) {
        if (!w.who.admin) CountOnDisconnect(w.who.uid, w.bytes, -1);
        std::vector<Change> changes;
        if (Prepare(w.who, w.path, w.merge, w.value, changes) == WriteStatus::Ok)
            Commit(w.who, w.path, w.merge, std::move(changes));
    }
}

void Database::DetachAll() {
    std::map<ClientId, std::unique_ptr<Client>> gone;
    {
        std::lock_guard lock(mutex_);
        gone.swap(clients_);
        onDisconnectUse_.clear();
        signedInByUser_.clear();
        for (const auto& [id, c] : gone)
            for (const auto& [path, query] : c->listens)
                listens_.Remove(path, {id, query});
    }
    // The sinks are released outside the lock: a session may end with them.
}

bool Database::SignedIn(ClientId id) const {
    std::lock_guard lock(mutex_);
    auto it = clients_.find(id);
    return it != clients_.end() && it->second->who.SignedIn();
}

std::size_t Database::SignOutUser(const std::string& uid) {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (auto& [id, c] : clients_) {
        if (uid.empty() || c->who.uid != uid) continue;
        SetUser(*c, {});
        c->authExpiresMs = 0;
        // The client drops its token, fails to refresh it and stays out.
        c->sink->Deliver(R"({"t":"d","d":{"a":"ac","b":{"s":"invalid_token","d":"User revoked."}}})");
        ++n;
    }
    return n;
}

Stats Database::GetStats() const {
    std::lock_guard lock(mutex_);
    Stats s;
    s.connections = clients_.size();
    s.listeners = listens_.Count();
    s.writesTotal = metrics_.WritesTotal();
    s.writesPerSecond = metrics_.WritesPerSecond(Now());
    s.droppedSlowClients = dropped_;
    return s;
}

void Database::CountDroppedClient() {
    std::lock_guard lock(mutex_);
    ++dropped_;
}

nlohmann::json Database::Read(const Path& path) const {
    std::lock_guard lock(mutex_);
    return tree_.Get(path);
}

std::vector<std::string> Database::SeatsOf(const std::string& code) const {
    std::lock_guard lock(mutex_);
    return members_.Of(code);
}

nlohmann::json Database::AllSeats() const {
    std::lock_guard lock(mutex_);
    return members_.ToJson();
}

void Database::SetSeatListener(SeatListener listener) {
    std::lock_guard lock(mutex_);
    seatListener_ = std::move(listener);
}

} // namespace velkoda::rtdb
