// The write path of Database: check and resolve, journal, apply (with room
// membership), then push to every overlapping listener.
#include "auth/AuthService.h"
#include "rtdb/AccessRules.h"
#include "rtdb/Database.h"
#include "rtdb/DatabaseClient.h"
#include "rtdb/JsonFields.h"
#include "rtdb/ValueCheck.h"
#include "rtdb/ValueHash.h"
#include "rtdb/Wire.h"
#include "store/Store.h"

#include <map>
#include <set>

namespace velkoda::rtdb {
namespace {

WriteStatus StatusFor(const CheckedValue& v) {
    return v.tooBig ? WriteStatus::TooBig : WriteStatus::InvalidArgs;
}

// Drops the leading slash ToString puts in front: /a/b/c relative to /a becomes "b/c". base has to
// contain full, since RelativeTo cuts by depth alone.
std::string RelativeKey(const Path& full, const Path& base) {
    std::string s = full.RelativeTo(base).ToString();
    return s.substr(1);
}

std::string_view StatusName(WriteStatus s) {
    switch (s) {
    case WriteStatus::Ok:
        return "ok";
    case WriteStatus::PermissionDenied:
        return "permission_denied";
    case WriteStatus::InvalidArgs:
        return "invalid_args";
    case WriteStatus::TooBig:
        return "too_big";
    case WriteStatus::Stale:
        return "datastale";
    case WriteStatus::Unavailable:
        return "unavailable";
    }
    return "invalid_args";
}

} // namespace

// Counts the two refusals that are decided elsewhere without being counted. Access and room
// refusals were already counted where they arose, so adding them here would count them twice.
void Database::Refuse(Client& c, std::int64_t r, WriteStatus s) {
    if (s == WriteStatus::Unavailable) refusals_.Add("unavailable");
    if (s == WriteStatus::TooBig) refusals_.Add("too_big"); // a value over the size limits
    const std::string_view status = StatusName(s);
    Reply(c, r, status, s == WriteStatus::Stale ? "Transaction hash does not match" : std::string(status));
}

WriteStatus Database::Denied() {
    refusals_.Add("access");
    return WriteStatus::PermissionDenied;
}

// Checks a write against the current state without changing the tree or the memberships. A merge
// that fails midway leaves its earlier entries in changes, so the list may be used only after Ok.
// expectedHash is compared for plain sets only.
WriteStatus Database::Prepare(const Identity& who, const Path& path, bool merge, const nlohmann::json& value,
                              std::vector<Change>& changes, const std::string* expectedHash) {
    // Read once, so all entries of a merge are checked against the same time.
    std::int64_t now = Now();
    // A write that would take a seat in one more room than the user may hold.
    auto overRoomQuota = [&](const Path& at, const nlohmann::json& v) {
        // Deleting takes no seat, and neither does writing to a room where the user already sits
        // or that is full, so the quota doesn't apply to them.
        if (who.admin || v.is_null()) return false;
        auto code = AccessRules::RoomOf(at);
        if (!code || members_.IsMember(*code, who.uid) || members_.IsFull(*code)) return false;
        if (members_.RoomsOf(who.uid) < options_.quotas.roomsPerUser) return false;
        refusals_.Add("rooms");
        return true;
    };
    if (!merge) {
        if (!AccessRules::MayAccess(who, path, members_)) return Denied();
        // The stored value only when it is needed: a copy of a whole room is not free.
        const nlohmann::json stored =
            expectedHash || HasServerValue(value) ? tree_.Get(path) : nlohmann::json();
        // Compared before the value is checked: a transaction based on old data is told so even if
        // its new value is bad too.
        if (expectedHash && ValueHash(stored) != *expectedHash) return WriteStatus::Stale;
        auto checked = CheckValue(value, path.Depth(), stored, now);
        if (!checked.ok) return StatusFor(checked);
        if (overRoomQuota(path, checked.value)) return WriteStatus::PermissionDenied;
        changes.push_back({path, std::move(checked.value)});
        return WriteStatus::Ok;
    }
    if (!value.is_object()) return WriteStatus::InvalidArgs;
    for (auto it = value.begin(); it != value.end(); ++it) {
        auto rel = Path::Parse(it.key());
        // A key such as "/" parses to the root and would name the merge location itself. Depth
        // counts from the database root: a three-key path under a base at depth 30 makes 33, over
        // the limit of 32.
        if (!rel || rel->IsRoot() || path.Depth() + rel->Depth() > kMaxDepth) return WriteStatus::InvalidArgs;
        Path full = path.Join(*rel);
        // Access is judged for each full path and not for the merge's base, which may lie above
        // what the user can reach.
        if (!AccessRules::MayAccess(who, full, members_)) return Denied();
        auto checked =
            CheckValue(it.value(), full.Depth(), HasServerValue(it.value()) ? tree_.Get(full) : nullptr, now);
        if (!checked.ok) return StatusFor(checked);
        if (overRoomQuota(full, checked.value)) return WriteStatus::PermissionDenied;
        changes.push_back({std::move(full), std::move(checked.value)});
    }
    return WriteStatus::Ok;
}

// Expects changes as Prepare filled them for the same path and merge flag. When the journal
// refuses the record, nothing in memory has changed and no listener has heard of the write.
WriteStatus Database::Commit(const Identity& who, const Path& path, bool merge, std::vector<Change> changes) {
    if (changes.empty()) return WriteStatus::Ok; // update({}) writes nothing
    nlohmann::json record = {{"o", merge ? "m" : "s"}, {"p", path.ToString()}, {"u", who.uid}};
    if (merge) {
        nlohmann::json d = nlohmann::json::object();
        for (const auto& ch : changes)
            d[RelativeKey(ch.path, path)] = ch.value;
        record["d"] = std::move(d);
    } else {
        // Without merge, Prepare adds exactly one change, so the front is the whole write.
        record["d"] = changes.front().value;
    }
    // Journalled first; the acknowledgement waits for the flush (Acknowledge).
    if (!store_.Write(record)) return WriteStatus::Unavailable;
    ++written_;
    if (store_.NeedsSync()) flushWake_.notify_one(); // on-disconnect writes too, though nobody waits
    // The same function replays the journal at start, so live and reloaded state follow one set of
    // rules. It moves the values out of record and must run before Notify, which reads the new
    // tree and memberships.
    ApplyRecord(record);
    Notify(path, merge, changes);
    metrics_.CountWrite(Now());
    if (store_.WantsCompaction()) StartCompaction();
    return WriteStatus::Ok;
}

void Database::Notify(const Path& path, bool merge, const std::vector<Change>& changes) {
    // Collected before anything is sent, because the loop below may remove listens, which can
    // delete nodes the registry's walk still stands on.
    std::vector<std::pair<Path, ListenKey>> hits;
    listens_.ForEachOverlapping(path,
                                [&](const Path& at, const ListenKey& key) { hits.emplace_back(at, key); });
    // Each message is made once, however many listeners get it.
    std::map<Path, std::string> pushes;
    auto pushOf = [&](const Path& at) -> const std::string& {
        auto it = pushes.find(at);
        if (it != pushes.end()) return it->second;
        // Only the named children are sent, with their values read back from the tree after the
        // whole merge was applied.
        if (at == path && merge) {
            nlohmann::json children = nlohmann::json::object();
            for (const auto& ch : changes)
                children[RelativeKey(ch.path, path)] = tree_.Get(ch.path);
            return pushes.emplace(at, wire::MergePush(path, children)).first->second;
        }
        return pushes.emplace(at, wire::DataPushText(at, tree_.Text(at))).first->second;
    };
    // Keyed by the path pushed, not the path listened to: a client listening at /r and /r/x gets
    // one message for a write to /r/x/y.
    std::set<std::pair<ClientId, Path>> sent;
    for (const auto& [at, key] : hits) {
        auto cit = clients_.find(key.client);
        if (cit == clients_.end()) continue;
        Client& c = *cit->second;
        if (!AccessRules::MayAccess(c.who, at, members_)) {
            // The room filled up with other members: this listen ends here.
            listens_.Remove(at, key);
            // The registry and the client's own list must lose the listen together.
            c.listens.erase({at, key.query});
            if (sent.insert({c.id, at}).second) c.sink->Deliver(wire::CancelPush(at));
            continue;
        }
        // A listener at or above the write gets just the written location, not its own whole
        // value.
        if (at.Contains(path)) {
            if (sent.insert({c.id, path}).second) c.sink->Deliver(pushOf(path));
            continue;
        }
        // A set replaces everything below its path, but a merge touches only what it names:
        // merging "a" into /r leaves a listener at /r/b alone.
        bool touched = !merge;
        for (const auto& ch : changes)
            touched = touched || ch.path.Overlaps(at);
        if (touched && sent.insert({c.id, at}).second) c.sink->Deliver(pushOf(at));
    }
}

} // namespace velkoda::rtdb
