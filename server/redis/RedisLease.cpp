// RedisTreeStore's on-disconnect writes and its lease. A connection's
// on-disconnect write is held in Redis under its user (the quota counts
// there, over every process) and named after this process; the process's
// lease says it is alive. A survivor takes over a process whose lease ran
// out, runs the writes held under it (per connection in the order they were
// registered, each at most once) and leaves a mark that refuses the lease to
// the old process should it come back (it then closes its connections, which
// come back to register again).
//
// After Redis was away, nobody takes over anyone until it has answered for a
// whole lease: every live process renews within that time, so an outage
// longer than a lease does not end the rooms of live processes.
#include "server/redis/RedisTreeParts.h"

#include "rtdb/AccessRules.h"
#include "rtdb/WriteCheck.h"
#include "server/core/Log.h"
#include "server/redis/RedisKeys.h"
#include "server/redis/RedisTreeScripts.h"

#include <algorithm>
#include <future>

namespace velkoda::server::redis {
namespace {

using rtdb::WriteStatus;
constexpr std::chrono::seconds kTakeOverFor{30}; // one survivor's turn at a dead process
constexpr std::chrono::seconds kWriteWait{10};   // for each write a takeover runs
constexpr std::chrono::hours kTakenMarkKept{24}; // the old process is refused its lease this long

} // namespace

void RedisTreeStore::HoldOnDisconnect(rtdb::ClientId, const rtdb::OnDisconnectWrite& write, Done done) {
    // Check now what can be checked now; server values resolve when it runs.
    std::vector<rtdb::Change> changes;
    rtdb::WriteChecks checks;
    checks.current = [](const rtdb::Path&) { return nlohmann::json(); };
    const auto status =
        rtdb::CheckWrite(write.path, write.merge, write.value, nullptr, events_->NowMs(), checks, changes);
    if (status != WriteStatus::Ok) return done(status);
    if (!rtdb::AccessRules::MayEverAccess(write.who, write.path)) {
        events_->CountRefused("access");
        return done(WriteStatus::PermissionDenied);
    }
    const auto area = AreaOf(write.path);
    if (!area) return done(WriteStatus::InvalidArgs); // the root and the room lists span every room
    const std::string field = ProcessId() + ":" + write.id;
    const std::string& uid = write.who.uid;
    const std::string held = std::to_string(write.bytes) + " " +
                             nlohmann::json{{"o", write.merge ? "m" : "s"},
                                            {"p", write.path.ToString()},
                                            {"d", write.value},
                                            {"u", uid},
                                            {"a", write.who.admin}}
                                 .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // The room's members decide now, as for any write; then the write is held.
    Send({{"GET", SeatsKey(*area)}}, [this, write, done, field, held, uid](Replies seats) {
        if (!seats || seats->empty()) return done(WriteStatus::Unavailable);
        if (!rtdb::AccessRules::MayAccess(write.who, write.path, SplitSeats(seats->front().text))) {
            events_->CountRefused("access");
            return done(WriteStatus::PermissionDenied);
        }
        const rtdb::Quotas& q = events_->Limits();
        Send(
            {{"SADD", ProcessKey(ProcessId(), "users"), uid},
             ScriptCall(scripts::kHoldOnDisconnect, {UserKey(uid, "ondisconnect")},
                        {field, held, std::to_string(write.bytes), write.who.admin ? "1" : "0",
                         std::to_string(q.onDisconnectPerUser), std::to_string(q.onDisconnectBytesPerUser)})},
            [this, write, done, field, uid](Replies replies) {
                if (!replies || replies->size() != 2) return done(WriteStatus::Unavailable);
                const std::string& answer = replies->back().text;
                if (answer == "writes") {
                    events_->CountRefused("on_disconnect");
                    return done(WriteStatus::PermissionDenied);
                }
                if (answer == "bytes") {
                    events_->CountRefused("on_disconnect_bytes");
                    return done(WriteStatus::TooBig);
                }
                if (answer != "ok") return done(WriteStatus::Unavailable);
                held_[write.id] = {field, uid};
                done(WriteStatus::Ok);
            });
    });
}

void RedisTreeStore::ReleaseOnDisconnect(rtdb::ClientId, const rtdb::OnDisconnectWrite& write) {
    auto it = held_.find(write.id);
    if (it == held_.end()) return;
    SendUnlocked({{"HDEL", UserKey(it->second.second, "ondisconnect"), it->second.first}}, {});
    held_.erase(it);
}

void RedisTreeStore::ForgetOnDisconnect() {
    {
        std::lock_guard lock(leaseMutex_);
        leaseStopping_ = true; // no renewal after the lease is given back
    }
    leaseWake_.notify_all();
    // In this order: the writes go before the lease, so nobody takes them over.
    std::vector<Command> commands;
    for (const auto& [id, where] : held_)
        commands.push_back({"HDEL", UserKey(where.second, "ondisconnect"), where.first});
    const std::string me = ProcessId();
    commands.push_back({"DEL", ProcessKey(me, "users"), ProcessKey(me, "lease")});
    commands.push_back({"SREM", ProcessesKey(), me});
    held_.clear();
    SendUnlocked(std::move(commands), {});
}

bool RedisTreeStore::RenewLease() {
    const std::string me = ProcessId();
    const auto replies =
        SendAndWait({ScriptCall(scripts::kRenewLease, {ProcessKey(me, "lease"), ProcessKey(me, "takeover")},
                                {std::to_string(options_.lease.count())}),
                     {"SADD", ProcessesKey(), me}});
    if (!replies || replies->size() != 2 || replies->front().type == Reply::Type::Error) return false;
    if (replies->front().text != "lost") return true;
    // Another process ran this one's on-disconnect writes: it was away too long.
    const std::string next = RandomId();
    {
        std::lock_guard lock(idMutex_);
        processId_ = next;
    }
    Log(LogLevel::Warning, "database process " + me +
                               " was taken over by another (it did not renew its lease for " +
                               std::to_string(options_.lease.count()) +
                               " ms): its connections are closed and come back; it goes on as " + next);
    events_->RunLocked([this] {
        held_.clear();
        events_->ConnectionsLost();
    });
    return RenewLease();
}

void RedisTreeStore::LeaseLoop() {
    std::optional<Clock::time_point> upSince;
    std::unique_lock lock(leaseMutex_);
    while (!leaseStopping_) {
        lock.unlock();
        const auto now = Clock::now();
        if (RenewLease()) {
            if (!upSince) upSince = now;
        } else {
            upSince.reset();
        }
        if (upSince && now - *upSince >= options_.lease) {
            const std::string me = ProcessId();
            const auto listed = SendAndWait({{"SMEMBERS", ProcessesKey()}});
            if (listed && !listed->empty()) {
                std::vector<std::string> others;
                std::vector<Command> probes;
                for (const auto& p : listed->front().elements)
                    if (p.text != me) {
                        others.push_back(p.text);
                        probes.push_back({"EXISTS", ProcessKey(p.text, "lease")});
                    }
                const auto alive = probes.empty() ? Replies() : SendAndWait(std::move(probes));
                if (alive && alive->size() == others.size())
                    for (std::size_t i = 0; i < others.size(); ++i)
                        if ((*alive)[i].type == Reply::Type::Integer && (*alive)[i].integer == 0)
                            TakeOver(others[i]);
            }
        }
        events_->RunLocked([this] { SweepViews(); });
        lock.lock();
        leaseWake_.wait_for(lock, options_.renewEvery, [this] { return leaseStopping_; });
    }
}

void RedisTreeStore::TakeOver(const std::string& dead) {
    const auto mine =
        SendAndWait({ScriptCall(scripts::kTakeOver, {ProcessKey(dead, "lease"), ProcessKey(dead, "takeover")},
                                {ProcessId(), std::to_string(kTakeOverFor.count() * 1000)})});
    if (!mine || mine->empty() || mine->front().text != "mine") return;
    const auto users = SendAndWait({{"SMEMBERS", ProcessKey(dead, "users")}});
    if (!users || users->empty()) return; // the mark expires; someone tries again
    struct Held {
        long long connection = 0, number = 0;
        std::string field, uid;
        nlohmann::json write;
    };
    std::vector<Held> writes;
    std::vector<Command> reads;
    std::vector<std::string> uids;
    for (const auto& u : users->front().elements) {
        uids.push_back(u.text);
        reads.push_back({"HGETALL", UserKey(u.text, "ondisconnect")});
    }
    const auto held = reads.empty() ? Replies(std::vector<Reply>{}) : SendAndWait(std::move(reads));
    if (!held || held->size() != uids.size()) return;
    const std::string prefix = dead + ":";
    for (std::size_t u = 0; u < uids.size(); ++u) {
        const auto& e = (*held)[u].elements;
        for (std::size_t k = 0; k + 1 < e.size(); k += 2) {
            const std::string& field = e[k].text;
            if (field.rfind(prefix, 0) != 0) continue;
            Held h;
            h.field = field;
            h.uid = uids[u];
            std::sscanf(field.c_str() + prefix.size(), "%lld:%lld", &h.connection, &h.number);
            const auto blank = e[k + 1].text.find(' ');
            if (blank == std::string::npos) continue;
            h.write = nlohmann::json::parse(e[k + 1].text.substr(blank + 1), nullptr, false);
            if (h.write.is_object()) writes.push_back(std::move(h));
        }
    }
    // Per connection in the order they were registered.
    std::sort(writes.begin(), writes.end(), [](const Held& a, const Held& b) {
        return std::tie(a.connection, a.number) < std::tie(b.connection, b.number);
    });
    // Connection by connection, all of one connection's writes at once (as
    // the process itself would have run them when the connection ended).
    std::size_t ran = 0;
    for (std::size_t from = 0; from < writes.size();) {
        {
            std::lock_guard lock(leaseMutex_);
            if (leaseStopping_) return; // the mark expires; a survivor finishes it
        }
        std::size_t end = from;
        std::vector<rtdb::WriteRequest> requests;
        for (; end < writes.size() && writes[end].connection == writes[from].connection; ++end) {
            const auto& h = writes[end];
            const auto o = h.write.find("o");
            const auto p = h.write.find("p");
            const auto path = p != h.write.end() && p->is_string() ? rtdb::Path::Parse(p->get<std::string>())
                                                                   : std::nullopt;
            if (!path || o == h.write.end() || !o->is_string() || !h.write.contains("d")) continue;
            rtdb::WriteRequest request;
            request.path = *path;
            request.merge = *o == "m";
            request.value = h.write["d"];
            request.who.uid = h.uid;
            request.who.admin = h.write.value("a", false);
            request.onceId = h.field;
            requests.push_back(std::move(request));
        }
        const std::size_t count = requests.size();
        auto finished = std::make_shared<std::promise<void>>();
        auto wait = finished->get_future();
        events_->RunLocked([&, finished] {
            for (std::size_t i = from; i < end; ++i)
                held_[writes[i].field] = {writes[i].field, writes[i].uid}; // each runs under its own name
            WriteBatch(std::move(requests), [finished](WriteStatus) { finished->set_value(); });
        });
        if (wait.wait_for(kWriteWait) == std::future_status::ready) ran += count;
        events_->RunLocked([&] {
            for (std::size_t i = from; i < end; ++i)
                held_.erase(writes[i].field);
        });
        std::vector<Command> drops;
        for (std::size_t i = from; i < end; ++i)
            drops.push_back({"HDEL", UserKey(writes[i].uid, "ondisconnect"), writes[i].field});
        SendAndWait(std::move(drops));
        from = end;
    }
    SendAndWait({{"DEL", ProcessKey(dead, "users")},
                 {"SREM", ProcessesKey(), dead},
                 {"SET", ProcessKey(dead, "takeover"), "done", "EX",
                  std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kTakenMarkKept).count())}});
    Log(LogLevel::Warning, "database process " + dead + " stopped renewing its lease: this process (" +
                               ProcessId() + ") ran the " + std::to_string(ran) +
                               " on-disconnect write(s) of its connections");
}

} // namespace velkoda::server::redis
