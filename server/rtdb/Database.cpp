#include "rtdb/Database.h"

#include "auth/AuthService.h"
#include "rtdb/AccessRules.h"
#include "rtdb/DatabaseClient.h"
#include "rtdb/JsonFields.h"
#include "rtdb/LocalTreeStore.h"
#include "rtdb/Wire.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <iostream>

namespace velkoda::rtdb {
namespace {

// Gives nothing when the body is not an object, "p" is missing or not a string, or the path does
// not parse. Callers answer that with invalid_args, so past this check they may treat the body as
// an object.
std::optional<Path> PathIn(const nlohmann::json& body) {
    if (!body.is_object()) return std::nullopt;
    auto it = body.find("p");
    if (it == body.end() || !it->is_string()) return std::nullopt;
    return Path::Parse(it->get_ref<const std::string&>());
}

// The text tells listens on the same path apart. JSON objects keep their keys sorted, so the same
// query sent with its keys in another order gives the same text. A missing, empty or non-object
// "q" gives the empty string.
std::string QueryKey(const nlohmann::json& body) {
    auto it = body.find("q");
    if (it == body.end() || !it->is_object() || it->empty()) return {};
    return it->dump();
}

// A connection that sends requests faster than the store answers them (a
// shared store waits for Redis) may have this many waiting; more ends it.
constexpr std::size_t kMaxQueuedRequests = 1000;

thread_local bool tDeferring = false;
// This thread is working the queue off (a job may queue another).
thread_local bool tDraining = false;
thread_local std::vector<std::function<void()>> tWakes;

} // namespace

// outermost_ reads the flag before the body sets it. A nested object finds it already true and
// leaves the waiting wakes to the outer one.
DeferredWakes::DeferredWakes() : outermost_(!tDeferring) {
    tDeferring = true;
}

DeferredWakes::~DeferredWakes() {
    if (!outermost_) return;
    tDeferring = false; // a wake that asks for another runs it at once
    // With the flag still set, a wake that calls Run would append to tWakes during this loop and
    // could invalidate its iterators.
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
    : Database(std::make_unique<LocalTreeStore>(store), auth, std::move(options)) {}

Database::Database(std::unique_ptr<TreeStore> tree, const auth::AuthService& auth, DatabaseOptions options)
    : ownStore_(std::move(tree)), store_(*ownStore_), auth_(auth), options_(std::move(options)) {}

Database::~Database() {
    {
        std::lock_guard lock(helperMutex_);
        helperStopping_ = true;
    }
    helperWake_.notify_all();
    if (helper_.joinable()) helper_.join();
    {
        std::lock_guard lock(mutex_);
        closed_ = true; // a store thread's last job finds nothing to do
    }
    store_.Close();
}

void Database::Open() {
    std::lock_guard lock(mutex_);
    store_.Open(view_, *this);
}

void Database::RunLocked(std::function<void()> job) {
    DeferredWakes wakes; // closes after the lock is released
    std::lock_guard lock(mutex_);
    if (!closed_) job();
}

std::int64_t Database::Now() const {
    if (options_.clock) return options_.clock();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

ClientId Database::Attach(std::shared_ptr<ClientSink> sink, std::string_view host) {
    const ClientId id = nextId_++;
    Submit({Job::Kind::Attach, id, std::move(sink), std::string(host), {}});
    return id;
}

void Database::AttachNow(ClientId id, std::shared_ptr<ClientSink> sink, const std::string& host) {
    auto client = std::make_unique<Client>();
    client->id = id;
    client->sink = std::move(sink);
    client->sink->Deliver(wire::Handshake(Now(), host, "velkoda-" + std::to_string(id)));
    clients_.emplace(id, std::move(client));
}

void Database::Submit(Job job) {
    {
        std::unique_lock lock(queueMutex_);
        // A full queue holds its I/O thread back (as the lock did when each
        // thread worked its own messages off): whoever queued the messages in
        // it has made sure they are worked off. The thread working the queue
        // off never waits for it.
        const std::size_t budget = options_.queueBudgetBytes;
        if (job.bytes > 0 && !tDraining)
            queueTaken_.wait(lock, [&] { return queuedBytes_ == 0 || queuedBytes_ + job.bytes <= budget; });
        queuedBytes_ += job.bytes;
        queuePeakBytes_ = std::max(queuePeakBytes_, queuedBytes_);
        queue_.push_back(std::move(job));
    }
    Drain();
}

void Database::Drain() {
    // One thread at a time works the queue, one batch per call: the thread
    // that queued a job (an I/O thread, in the middle of its connection's
    // read) does one batch and goes back to its sockets. What came meanwhile
    // is left to the helper thread, which works until the queue is empty.
    if (draining_.exchange(true)) return; // the one draining sees this job, or wakes the helper after it
    RunBatchAndLetGo();
    if (QueueEmpty()) return;
    std::lock_guard lock(helperMutex_);
    if (helperWanted_) return;
    helperWanted_ = true;
    if (!helper_.joinable()) helper_ = std::thread([this] { HelpDrain(); });
    helperWake_.notify_one();
}

void Database::RunBatchAndLetGo() {
    // The batch's wakes (its sessions' writes) run once another thread may
    // take the next batch, and what its jobs held is freed after the lock.
    DeferredWakes wakes;
    std::vector<Job> batch;
    {
        std::lock_guard lock(mutex_);
        {
            std::lock_guard queue(queueMutex_);
            batch.swap(queue_);
            queuedBytes_ = 0;
        }
        queueTaken_.notify_all();
        const bool outer = tDraining;
        tDraining = true;
        for (auto& job : batch)
            Run(job);
        tDraining = outer;
    }
    draining_ = false;
}

bool Database::QueueEmpty() {
    std::lock_guard queue(queueMutex_);
    return queue_.empty();
}

void Database::HelpDrain() {
    std::unique_lock lock(helperMutex_);
    for (;;) {
        helperWake_.wait(lock, [this] { return helperWanted_ || helperStopping_; });
        if (helperStopping_) return;
        lock.unlock();
        while (!draining_.exchange(true)) {
            RunBatchAndLetGo();
            if (QueueEmpty()) break;
        }
        lock.lock();
        // A thread draining now wakes this one again when it leaves work
        // (it looks after letting go, under helperMutex_); work left with
        // nobody draining is this thread's.
        helperWanted_ = !draining_ && !QueueEmpty();
    }
}

void Database::Run(Job& job) {
    try {
        switch (job.kind) {
        case Job::Kind::Attach:
            return AttachNow(job.id, std::move(job.sink), job.host);
        case Job::Kind::Message:
            return ReceiveNow(job.id, job.message);
        case Job::Kind::Detach:
            return DetachNow(job.id);
        }
    } catch (const std::exception& e) {
        // A bug, not the client's right: end this connection, keep the server.
        const std::string what = std::string("database request failed: ") + e.what();
        if (options_.logError)
            options_.logError(what);
        else
            std::cerr << what << "\n";
        if (Client* c = Find(job.id); c && !c->ended) c->sink->Disconnect();
    }
}

Database::Client* Database::Find(ClientId id) {
    if (auto it = clients_.find(id); it != clients_.end()) return it->second.get();
    if (auto it = ending_.find(id); it != ending_.end()) return it->second.get();
    return nullptr;
}

void Database::Reply(Client& c, std::int64_t r, std::string_view status, const nlohmann::json& d) {
    if (status == "invalid_args") refusals_.Add("invalid"); // a request the protocol does not allow
    if (!c.ended) c.sink->Deliver(wire::Response(r, status, d));
}

bool Database::Receive(ClientId id, std::string_view message) {
    auto msg = wire::Parse(message);
    if (!msg) return false;
    auto t = msg->find("t");
    auto d = msg->find("d");
    if (t == msg->end() || !t->is_string() || d == msg->end() || !d->is_object()) return false;
    if (*t != "c" && *t != "d") return false;
    Submit({Job::Kind::Message, id, nullptr, {}, std::move(*msg), message.size()});
    return true;
}

void Database::ReceiveNow(ClientId id, nlohmann::json& message) {
    auto it = clients_.find(id);
    if (it == clients_.end()) return;
    Client& c = *it->second;
    if (c.sink->Closing()) return;
    nlohmann::json& d = message["d"];
    if (message["t"] == "c") {
        // Only the ping needs an answer; the long-poll upgrade commands never
        // come over a plain WebSocket and unknown commands are ignored.
        if (StringAt(d, "t") == "p") c.sink->Deliver(wire::Pong());
        return;
    }
    if (!c.busy && c.queued.empty()) return Handle(c, d);
    if (c.queued.size() >= kMaxQueuedRequests) return c.sink->Disconnect();
    c.queued.push_back(std::move(d));
    Process(id);
}

void Database::Process(ClientId id) {
    Client* c = Find(id);
    if (!c || c->draining) return; // the caller further up drains it
    c->draining = true;
    while (!c->busy && !c->queued.empty()) {
        nlohmann::json req = std::move(c->queued.front());
        c->queued.pop_front();
        Handle(*c, req);
    }
    c->draining = false;
    if (!c->busy && c->ended) RunNextOnDisconnect(id);
}

void Database::Resume(ClientId id) {
    Client* c = Find(id);
    if (!c) return;
    c->busy = false;
    Process(id);
}

void Database::SetUser(Client& c, std::string uid) {
    if (!c.who.uid.empty())
        if (const auto it = signedInByUser_.find(c.who.uid); it != signedInByUser_.end() && --it->second == 0)
            signedInByUser_.erase(it);
    c.who = {};
    c.who.uid = std::move(uid);
    if (!c.who.uid.empty()) ++signedInByUser_[c.who.uid];
    if (!c.who.uid.empty() && !c.ended) c.sink->SignedIn();
}

void Database::CheckExpiry(Client& c) {
    if (c.authExpiresMs == 0 || Now() < c.authExpiresMs) return;
    SetUser(c, {});
    c.authExpiresMs = 0;
    // The client refreshes its token and sends auth again.
    if (!c.ended)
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
        if (!c.ended) c.sink->SignedIn();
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

WriteStatus Database::Denied() {
    refusals_.Add("access");
    return WriteStatus::PermissionDenied;
}

void Database::CancelListen(Client& c, const Path& at, const ListenKey& key) {
    listens_.Remove(at, key);
    if (c.listens.erase({at, key.query}) != 0) store_.Unwatch(at);
}

void Database::HandleListen(Client& c, std::int64_t r, const nlohmann::json& body, bool add) {
    auto path = PathIn(body);
    if (!path) {
        Reply(c, r, "invalid_args", "bad path");
        return;
    }
    std::pair<Path, std::string> key{*path, QueryKey(body)};
    if (!add) {
        CancelListen(c, key.first, {c.id, key.second});
        Reply(c, r, "ok");
        return;
    }
    if (!AccessRules::MayEverAccess(c.who, *path) || c.ended) {
        if (!c.ended) Denied();
        Reply(c, r, "permission_denied", "Permission denied");
        return;
    }
    // The view keeps path's room up to date from here on; the listen counts
    // once it is registered below.
    c.busy = true;
    store_.Watch(*path, [this, id = c.id, r, key](WriteStatus status) {
        Client* c = Find(id);
        if (status != WriteStatus::Ok) {
            if (c) Refuse(*c, r, status);
            return Resume(id);
        }
        auto refuse = [&](const char* reason, const char* text) {
            store_.Unwatch(key.first);
            if (c && !c->ended) {
                refusals_.Add(reason);
                Reply(*c, r, "permission_denied", text);
            }
            Resume(id);
        };
        if (!c || c->ended) return refuse("", "");
        if (!AccessRules::MayAccess(c->who, key.first, view_.members))
            return refuse("access", "Permission denied");
        const bool again = c->listens.contains(key);
        if (!again && !c->who.admin && c->listens.size() >= options_.quotas.listensPerConnection)
            return refuse("listens", "Too many listens on this connection");
        if (again) {
            store_.Unwatch(key.first); // the listen there holds the room already
        } else {
            listens_.Add(key.first, {id, key.second});
            c->listens.insert(key);
        }
        // Data first, then ok: ok marks the listen complete with what it has.
        if (!c->sink->Accepts(view_.tree.ApproxTextBytes(key.first))) return Resume(id);
        c->sink->Deliver(wire::DataPushText(key.first, view_.tree.Text(key.first)));
        Reply(*c, r, "ok");
        Resume(id);
    });
}

void Database::HandleGet(Client& c, std::int64_t r, const nlohmann::json& body) {
    auto path = PathIn(body);
    if (!path) {
        Reply(c, r, "invalid_args", "bad path");
        return;
    }
    if (!AccessRules::MayEverAccess(c.who, *path)) {
        Denied();
        Reply(c, r, "permission_denied", "Permission denied");
        return;
    }
    // A reader that could not take the answer is not given one to make.
    if (!c.sink->Accepts(view_.tree.ApproxTextBytes(*path))) return;
    c.busy = true;
    store_.Read(*path, [this, id = c.id, r, at = *path](WriteStatus status, nlohmann::json value,
                                                        std::vector<std::string> seats) {
        if (Client* c = Find(id)) {
            if (status != WriteStatus::Ok) {
                Refuse(*c, r, status);
            } else if (!AccessRules::MayAccess(c->who, at, seats)) {
                Denied();
                Reply(*c, r, "permission_denied", "Permission denied");
            } else if (!c->ended) {
                // "d" even when null: the client needs it.
                std::string answer = wire::Response(r, "ok", value);
                if (c->sink->Accepts(answer.size())) c->sink->Deliver(std::move(answer));
            }
        }
        Resume(id);
    });
}

void Database::HandleWrite(Client& c, std::int64_t r, const std::string& action, const nlohmann::json& body) {
    auto path = PathIn(body);
    if (!path || !body.contains("d")) {
        Reply(c, r, "invalid_args", "bad path or missing data");
        return;
    }
    WriteRequest request;
    request.who = c.who;
    request.path = *path;
    request.merge = action == "m";
    request.value = body["d"];
    // A transaction's write names the value it expects to replace.
    auto h = body.find("h");
    if (action == "p" && h != body.end() && h->is_string()) request.expectedHash = h->get<std::string>();
    c.busy = true;
    store_.Write(
        std::move(request),
        [this, id = c.id, r](WriteStatus status) {
            if (status == WriteStatus::Ok)
                metrics_.CountWrite(Now());
            else if (Client* c = Find(id))
                Refuse(*c, r, status);
            Resume(id);
        },
        [this, sink = c.sink, live = c.live, r](bool ok) {
            if (!live->load()) return;
            if (!ok) refusals_.Add("unavailable");
            sink->Deliver(wire::Response(r, ok ? "ok" : "unavailable",
                                         ok ? nlohmann::json::object() : nlohmann::json("not stored")));
        });
}

void Database::HandleOnDisconnect(Client& c, std::int64_t r, const std::string& action,
                                  const nlohmann::json& body) {
    auto path = PathIn(body);
    if (!path) {
        Reply(c, r, "invalid_args", "bad path");
        return;
    }
    if (action == "oc") {
        std::erase_if(c.onDisconnect, [&](const OnDisconnectWrite& w) {
            if (!path->Contains(w.path)) return false;
            store_.ReleaseOnDisconnect(c.id, w);
            return true;
        });
        Reply(c, r, "ok");
        return;
    }
    if (!body.contains("d")) {
        Reply(c, r, "invalid_args", "missing data");
        return;
    }
    OnDisconnectWrite write;
    write.id = std::to_string(c.id) + ":" + std::to_string(++c.onDisconnectMade);
    write.merge = action == "om";
    write.path = *path;
    write.value = body["d"];
    write.who = c.who;
    write.bytes = c.who.admin ? 0 : body["d"].dump().size();
    c.busy = true;
    auto held = std::make_shared<OnDisconnectWrite>(std::move(write));
    store_.HoldOnDisconnect(c.id, *held, [this, id = c.id, r, held](WriteStatus status) {
        Client* c = Find(id);
        if (!c) {
            if (status == WriteStatus::Ok) store_.ReleaseOnDisconnect(id, *held);
            return;
        }
        if (status == WriteStatus::Ok) {
            c->onDisconnect.push_back(std::move(*held));
            Reply(*c, r, "ok");
        } else {
            Refuse(*c, r, status);
        }
        Resume(id);
    });
}

void Database::Detach(ClientId id) {
    Submit({Job::Kind::Detach, id, nullptr, {}, {}});
}

void Database::DetachNow(ClientId id) {
    auto it = clients_.find(id);
    if (it == clients_.end()) return;
    std::unique_ptr<Client> c = std::move(it->second);
    clients_.erase(it);
    SetUser(*c, {});
    for (const auto& [path, query] : c->listens) {
        listens_.Remove(path, {id, query});
        store_.Unwatch(path);
    }
    c->listens.clear();
    c->ended = true;
    c->live->store(false);
    ending_.emplace(id, std::move(c));
    Process(id); // what it sent before it went, then its on-disconnect writes
}

void Database::RunNextOnDisconnect(ClientId id) {
    auto it = ending_.find(id);
    if (it == ending_.end() || it->second->busy) return;
    Client& c = *it->second;
    if (c.onDisconnect.empty()) {
        ending_.erase(it);
        return;
    }
    // All of them at once, in the order they were registered: a store
    // shared by processes applies those of one room in one step, so nobody
    // sees the room between two of them, as nobody could with one process.
    auto writes = std::make_shared<std::vector<OnDisconnectWrite>>(std::move(c.onDisconnect));
    c.onDisconnect.clear();
    std::vector<WriteRequest> requests;
    for (const auto& w : *writes) {
        WriteRequest request;
        request.who = w.who;
        request.path = w.path;
        request.merge = w.merge;
        request.value = w.value;
        request.onceId = w.id;
        requests.push_back(std::move(request));
    }
    c.busy = true;
    store_.WriteBatch(std::move(requests), [this, id, writes](WriteStatus) {
        for (const auto& w : *writes)
            store_.ReleaseOnDisconnect(id, w);
        metrics_.CountWrite(Now());
        if (auto e = ending_.find(id); e != ending_.end()) e->second->busy = false;
        Process(id); // the client is gone once nothing is left
    });
}

void Database::DetachAll() {
    std::map<ClientId, std::unique_ptr<Client>> gone;
    std::map<ClientId, std::unique_ptr<Client>> goneEnding;
    {
        std::lock_guard lock(mutex_);
        gone.swap(clients_);
        goneEnding.swap(ending_);
        signedInByUser_.clear();
        for (auto* group : {&gone, &goneEnding})
            for (auto& [id, c] : *group)
                c->live->store(false);
        store_.ForgetOnDisconnect();
        for (const auto& [id, c] : gone)
            for (const auto& [path, query] : c->listens) {
                listens_.Remove(path, {id, query});
                store_.Unwatch(path);
            }
    }
    // The sinks are released outside the lock: a session may end with them.
}

void Database::ConnectionsLost() {
    for (auto* group : {&clients_, &ending_})
        for (auto& [id, c] : *group) {
            c->onDisconnect.clear(); // another process has run them
            if (!c->ended) c->sink->Disconnect();
        }
}

void Database::SeatsChanged(const std::string& code, const std::vector<std::string>& uids) {
    if (seatListener_) seatListener_(code, uids);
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
    std::lock_guard queue(queueMutex_);
    s.queuePeakBytes = queuePeakBytes_;
    return s;
}

void Database::CountDroppedClient() {
    std::lock_guard lock(mutex_);
    ++dropped_;
}

nlohmann::json Database::Read(const Path& path) {
    auto value = std::make_shared<std::promise<nlohmann::json>>();
    auto answer = value->get_future();
    {
        std::lock_guard lock(mutex_);
        store_.Read(path, [value](WriteStatus status, nlohmann::json v, std::vector<std::string>) {
            value->set_value(status == WriteStatus::Ok ? std::move(v) : nlohmann::json());
        });
    }
    // A shared store answers from its own thread (bounded by its timeouts).
    if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return nullptr;
    return answer.get();
}

std::string Database::DescribeStore() const {
    return store_.Describe();
}

void Database::WaitForCompaction() {
    std::lock_guard lock(mutex_);
    store_.WaitForCompaction();
}

std::vector<std::string> Database::SeatsOf(const std::string& code) const {
    std::lock_guard lock(mutex_);
    return view_.members.Of(code);
}

nlohmann::json Database::AllSeats() const {
    std::lock_guard lock(mutex_);
    return view_.members.ToJson();
}

void Database::SetSeatListener(SeatListener listener) {
    std::lock_guard lock(mutex_);
    seatListener_ = std::move(listener);
}

} // namespace velkoda::rtdb
