// The local store: loading the snapshot and the journal (each value checked
// before it is applied), the write path (check, journal, apply with room
// membership), group commit, and compaction, whose snapshot is written on
// its own thread from a frozen view of the tree.
#include "rtdb/LocalTreeStore.h"

#include "rtdb/AccessRules.h"
#include "rtdb/ValueCheck.h"
#include "rtdb/WriteCheck.h"
#include "store/Store.h"

#include <algorithm>
#include <set>

namespace velkoda::rtdb {
namespace {

std::string TypeError(const nlohmann::json& j, const char* wanted) {
    return std::string("a JSON ") + j.type_name() + " where " + wanted + " belongs";
}

} // namespace

LocalTreeStore::~LocalTreeStore() {
    Close();
}

void LocalTreeStore::Open(TreeView& view, TreeEvents& events) {
    view_ = &view;
    events_ = &events;
    store_.Load([this](nlohmann::json& state) { return LoadSnapshot(state); },
                [this](nlohmann::json& record) { return ApplyRecord(record); });
    // Every start writes a fresh snapshot: older files take the current form.
    StartCompaction();
    if (store_.NeedsSync() && !flusher_.joinable()) flusher_ = std::thread([this] { FlushLoop(); });
}

void LocalTreeStore::Close() {
    {
        std::lock_guard lock(flushMutex_);
        stopping_ = true;
    }
    flushWake_.notify_all();
    if (flusher_.joinable()) flusher_.join();
    if (compactor_.joinable()) compactor_.join();
}

std::string LocalTreeStore::Describe() const {
    return store_.Describe();
}

std::string LocalTreeStore::LoadSnapshot(nlohmann::json& state) {
    if (!state.is_object()) return TypeError(state, "an object");
    for (auto it = state.begin(); it != state.end(); ++it)
        if (it.key() != "data" && it.key() != "members") return "unknown field \"" + it.key() + "\"";
    nlohmann::json data = nullptr;
    if (auto it = state.find("data"); it != state.end()) {
        std::string why = StoredFormError(*it, 0);
        if (!why.empty()) return "data: " + why;
        data = std::move(*it);
    }
    if (auto it = state.find("members"); it != state.end()) {
        std::string why = view_->members.FromJson(*it);
        if (!why.empty()) return "members: " + why;
    }
    view_->tree.Reset(std::move(data));
    return "";
}

std::string LocalTreeStore::ApplyRecord(nlohmann::json& record) {
    if (!record.is_object()) return TypeError(record, "an object");
    for (auto it = record.begin(); it != record.end(); ++it)
        if (it.key() != "o" && it.key() != "p" && it.key() != "u" && it.key() != "d")
            return "unknown field \"" + it.key() + "\"";
    auto o = record.find("o");
    auto p = record.find("p");
    auto u = record.find("u");
    auto d = record.find("d");
    if (o == record.end() || !o->is_string() || (*o != "s" && *o != "m")) return "no operation";
    if (p == record.end() || !p->is_string()) return "no path";
    auto base = Path::Parse(p->get_ref<const std::string&>());
    if (!base) return "bad path";
    if (u != record.end() && !u->is_string()) return "bad user";
    if (d == record.end()) return "no data";
    std::string uid = u == record.end() ? std::string() : u->get<std::string>();

    std::vector<Change> changes;
    if (*o == "m") {
        if (!d->is_object()) return "merge data: " + TypeError(*d, "an object");
        for (auto it = d->begin(); it != d->end(); ++it) {
            auto rel = Path::Parse(it.key());
            if (!rel || rel->IsRoot() || base->Depth() + rel->Depth() > kMaxDepth) return "bad merge path";
            std::string why = StoredFormError(it.value(), base->Depth() + rel->Depth());
            if (!why.empty()) return "data: " + why;
        }
        for (auto it = d->begin(); it != d->end(); ++it)
            changes.push_back({base->Join(*Path::Parse(it.key())), std::move(it.value())});
    } else {
        std::string why = StoredFormError(*d, base->Depth());
        if (!why.empty()) return "data: " + why;
        changes.push_back({*base, std::move(*d)});
    }
    ApplyChanges(uid, changes);
    return "";
}

void LocalTreeStore::ApplyChanges(const std::string& uid, std::vector<Change>& changes) {
    auto& members = view_->members;
    bool sweep = false;
    std::set<std::string> codes;
    for (auto& ch : changes) {
        bool written = !ch.value.is_null();
        view_->tree.Set(ch.path, std::move(ch.value));
        if (auto code = AccessRules::RoomOf(ch.path)) {
            // A seat is taken by writing something, not by deleting.
            if (written && members.Claim(*code, uid)) events_->SeatsChanged(*code, members.Of(*code));
            codes.insert(*code);
        } else {
            sweep = true; // an admin write above the rooms
        }
    }
    if (sweep) {
        auto all = members.ToJson();
        for (auto it = all.begin(); it != all.end(); ++it)
            codes.insert(it.key());
    }
    // A room whose record is gone is over: its code is free for a new pair.
    for (const auto& code : codes)
        if (!view_->tree.Has(Path({"RoomCode", code})) && members.Release(code))
            events_->SeatsChanged(code, {});
}

void LocalTreeStore::WaitForCompaction() {
    if (compactor_.joinable()) compactor_.join(); // called under the lock: no new one starts meanwhile
}

void LocalTreeStore::StartCompaction() {
    if (compacting_) return;
    if (compactor_.joinable()) compactor_.join(); // the last one has finished
    auto seq = store_.BeginCompaction();
    if (!seq) return;
    compacting_ = true;
    // Constant time for the tree; the members are a small map.
    compactor_ = std::thread([this, seq = *seq, tree = view_->tree.Freeze(), members = view_->members] {
        std::string state = R"({"data":)";
        tree.AppendText(state);
        state += R"(,"members":)";
        state += members.ToJson().dump();
        state += '}';
        store_.FinishCompaction(seq, state);
        compacting_ = false;
    });
}

void LocalTreeStore::FlushLoop() {
    std::unique_lock lock(flushMutex_);
    std::vector<std::function<void(bool)>> due;
    for (;;) {
        flushWake_.wait(lock, [this] { return stopping_ || written_ > synced_; });
        if (stopping_) return;
        std::uint64_t upTo = written_;
        lock.unlock();
        bool ok = store_.Sync();
        lock.lock();
        synced_ = upTo;
        // Oldest first, a few: a write checks which flush covered it.
        recentSyncs_.emplace_back(upTo, ok);
        if (recentSyncs_.size() > 8) recentSyncs_.pop_front();
        auto done = std::stable_partition(pendingAcks_.begin(), pendingAcks_.end(),
                                          [&](const PendingAck& a) { return a.ticket > upTo; });
        for (auto it = done; it != pendingAcks_.end(); ++it)
            due.push_back(std::move(it->durable));
        pendingAcks_.erase(done, pendingAcks_.end());
        // The acknowledgements go out without the lock: the writes they answer
        // are already applied and pushed, and a large batch would otherwise
        // hold up every connection's next message. A failed flush leaves the
        // data in memory but not safe on disk: the callers say so rather than
        // acknowledge it.
        lock.unlock();
        for (auto& durable : due)
            durable(ok);
        due.clear();
        lock.lock();
    }
}

WriteStatus LocalTreeStore::Denied() {
    events_->CountRefused("access");
    return WriteStatus::PermissionDenied;
}

WriteStatus LocalTreeStore::Prepare(const Identity& who, const Path& path, bool merge,
                                    const nlohmann::json& value, std::vector<Change>& changes,
                                    const std::string* expectedHash) {
    const auto& members = view_->members;
    WriteChecks checks;
    checks.access = [&](const Path& at) {
        return AccessRules::MayAccess(who, at, members) ? WriteStatus::Ok : Denied();
    };
    // A write that would take a seat in one more room than the user may hold.
    checks.quota = [&](const Path& at, const nlohmann::json& v) {
        if (who.admin || v.is_null()) return WriteStatus::Ok;
        auto code = AccessRules::RoomOf(at);
        if (!code || members.IsMember(*code, who.uid) || members.IsFull(*code)) return WriteStatus::Ok;
        if (members.RoomsOf(who.uid) < events_->Limits().roomsPerUser) return WriteStatus::Ok;
        events_->CountRefused("rooms");
        return WriteStatus::PermissionDenied;
    };
    checks.current = [this](const Path& at) { return view_->tree.Get(at); };
    return CheckWrite(path, merge, value, expectedHash, events_->NowMs(), checks, changes);
}

WriteStatus LocalTreeStore::Commit(const Identity& who, const Path& path, bool merge,
                                   std::vector<Change> changes, std::uint64_t& ticket) {
    if (changes.empty()) return WriteStatus::Ok; // update({}) writes nothing
    // Journalled first; the acknowledgement waits for the flush (Write). The
    // changes were checked when they were made: they are applied as they are.
    if (store_.KeepsRecords() && !store_.Write(WriteRecord(who, path, merge, changes)))
        return WriteStatus::Unavailable;
    if (store_.NeedsSync()) {
        std::lock_guard lock(flushMutex_);
        ticket = ++written_;
        flushWake_.notify_one(); // on-disconnect writes too, though nobody waits
    }
    ApplyChanges(who.uid, changes);
    events_->Changed(path, merge, changes);
    if (store_.WantsCompaction()) StartCompaction();
    return WriteStatus::Ok;
}

void LocalTreeStore::Write(WriteRequest request, Done applied, std::function<void(bool ok)> durable) {
    std::vector<Change> changes;
    const std::string* expected = request.expectedHash ? &*request.expectedHash : nullptr;
    WriteStatus status = Prepare(request.who, request.path, request.merge, request.value, changes, expected);
    std::uint64_t ticket = 0;
    if (status == WriteStatus::Ok)
        status = Commit(request.who, request.path, request.merge, std::move(changes), ticket);
    if (status == WriteStatus::Ok && durable) {
        std::unique_lock lock(flushMutex_);
        if (ticket > synced_) {
            pendingAcks_.push_back({ticket, std::move(durable)});
        } else {
            // Synced meanwhile (or nothing to sync): by the flush that covered it.
            bool ok = true;
            for (const auto& [upTo, flushOk] : recentSyncs_)
                if (upTo >= ticket) {
                    ok = flushOk;
                    break;
                }
            lock.unlock();
            durable(ok);
        }
    }
    applied(status);
}

void LocalTreeStore::Read(const Path& path, ReadDone done) {
    auto code = AccessRules::RoomOf(path);
    done(WriteStatus::Ok, view_->tree.Get(path),
         code ? view_->members.Of(*code) : std::vector<std::string>{});
}

void LocalTreeStore::HoldOnDisconnect(ClientId, const OnDisconnectWrite& write, Done done) {
    // Check now what can be checked now; server values resolve when it runs.
    std::vector<Change> changes;
    WriteStatus status = Prepare(write.who, write.path, write.merge, write.value, changes);
    if (status != WriteStatus::Ok || write.who.admin) return done(status);
    const Quotas& quotas = events_->Limits();
    auto it = onDisconnectUse_.find(write.who.uid);
    const Usage use = it == onDisconnectUse_.end() ? Usage{} : it->second;
    if (use.writes >= quotas.onDisconnectPerUser) {
        events_->CountRefused("on_disconnect");
        return done(WriteStatus::PermissionDenied);
    }
    if (use.bytes + write.bytes > quotas.onDisconnectBytesPerUser) {
        events_->CountRefused("on_disconnect_bytes");
        return done(WriteStatus::TooBig);
    }
    Usage& counted = onDisconnectUse_[write.who.uid];
    ++counted.writes;
    counted.bytes += write.bytes;
    done(WriteStatus::Ok);
}

void LocalTreeStore::ReleaseOnDisconnect(ClientId, const OnDisconnectWrite& write) {
    if (write.who.admin || write.who.uid.empty()) return;
    auto it = onDisconnectUse_.find(write.who.uid);
    if (it == onDisconnectUse_.end()) return;
    it->second.writes -= std::min<std::size_t>(it->second.writes, 1);
    it->second.bytes -= std::min(it->second.bytes, write.bytes);
    if (it->second.writes == 0) onDisconnectUse_.erase(it);
}

} // namespace velkoda::rtdb
