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

#include <set>

namespace velkoda::rtdb {
namespace {

WriteStatus StatusFor(const CheckedValue& v) {
    return v.tooBig ? WriteStatus::TooBig : WriteStatus::InvalidArgs;
}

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

void Database::Refuse(Client& c, std::int64_t r, WriteStatus s) {
    const std::string_view status = StatusName(s);
    Reply(c, r, status, s == WriteStatus::Stale ? "Transaction hash does not match" : std::string(status));
}

WriteStatus Database::Prepare(const Identity& who, const Path& path, bool merge, const nlohmann::json& value,
                              std::vector<Change>& changes, const std::string* expectedHash) {
    std::int64_t now = Now();
    if (!merge) {
        if (!AccessRules::MayAccess(who, path, members_)) return WriteStatus::PermissionDenied;
        const nlohmann::json& stored = tree_.Get(path);
        if (expectedHash && ValueHash(stored) != *expectedHash) return WriteStatus::Stale;
        auto checked = CheckValue(value, path.Depth(), stored, now);
        if (!checked.ok) return StatusFor(checked);
        changes.push_back({path, std::move(checked.value)});
        return WriteStatus::Ok;
    }
    if (!value.is_object()) return WriteStatus::InvalidArgs;
    for (auto it = value.begin(); it != value.end(); ++it) {
        auto rel = Path::Parse(it.key());
        if (!rel || rel->IsRoot() || path.Depth() + rel->Depth() > kMaxDepth) return WriteStatus::InvalidArgs;
        Path full = path.Join(*rel);
        if (!AccessRules::MayAccess(who, full, members_)) return WriteStatus::PermissionDenied;
        auto checked = CheckValue(it.value(), full.Depth(), tree_.Get(full), now);
        if (!checked.ok) return StatusFor(checked);
        changes.push_back({std::move(full), std::move(checked.value)});
    }
    return WriteStatus::Ok;
}

WriteStatus Database::Commit(const Identity& who, const Path& path, bool merge, std::vector<Change> changes) {
    if (changes.empty()) return WriteStatus::Ok; // update({}) writes nothing
    nlohmann::json record = {{"o", merge ? "m" : "s"}, {"p", path.ToString()}, {"u", who.uid}};
    if (merge) {
        nlohmann::json d = nlohmann::json::object();
        for (const auto& ch : changes)
            d[RelativeKey(ch.path, path)] = ch.value;
        record["d"] = std::move(d);
    } else {
        record["d"] = changes.front().value;
    }
    // Journalled first; the acknowledgement waits for the flush (Acknowledge).
    if (!store_.Write(record)) return WriteStatus::Unavailable;
    ++written_;
    if (store_.NeedsSync()) flushWake_.notify_one(); // on-disconnect writes too, though nobody waits
    ApplyRecord(record);
    Notify(path, merge, changes);
    metrics_.CountWrite(Now());
    if (store_.WantsCompaction()) store_.Compact({{"data", tree_.Root()}, {"members", members_.ToJson()}});
    return WriteStatus::Ok;
}

void Database::ApplyRecord(const nlohmann::json& record) {
    auto base = Path::Parse(StringAt(record, "p"));
    if (!base || !record.contains("d")) return;
    std::string uid = StringAt(record, "u");
    std::vector<Change> changes;
    if (StringAt(record, "o") == "m") {
        const auto& d = record["d"];
        if (!d.is_object()) return;
        for (auto it = d.begin(); it != d.end(); ++it)
            if (auto rel = Path::Parse(it.key())) changes.push_back({base->Join(*rel), it.value()});
    } else {
        changes.push_back({*base, record["d"]});
    }
    bool sweep = false;
    std::set<std::string> codes;
    for (const auto& ch : changes) {
        tree_.Set(ch.path, ch.value);
        if (auto code = AccessRules::RoomOf(ch.path)) {
            // A seat is taken by writing something, not by deleting.
            if (!ch.value.is_null()) members_.Claim(*code, uid);
            codes.insert(*code);
        } else {
            sweep = true; // an admin write above the rooms
        }
    }
    if (sweep) {
        auto all = members_.ToJson();
        for (auto it = all.begin(); it != all.end(); ++it)
            codes.insert(it.key());
    }
    // A room whose record is gone is over: its code is free for a new pair.
    for (const auto& code : codes)
        if (tree_.Get(Path({"RoomCode", code})).is_null()) members_.Release(code);
}

void Database::Notify(const Path& path, bool merge, const std::vector<Change>& changes) {
    std::vector<std::pair<Path, ListenKey>> hits;
    listens_.ForEachOverlapping(path,
                                [&](const Path& at, const ListenKey& key) { hits.emplace_back(at, key); });
    std::set<std::pair<ClientId, Path>> sent;
    for (const auto& [at, key] : hits) {
        auto cit = clients_.find(key.client);
        if (cit == clients_.end()) continue;
        Client& c = *cit->second;
        if (!AccessRules::MayAccess(c.who, at, members_)) {
            // The room filled up with other members: this listen ends here.
            listens_.Remove(at, key);
            c.listens.erase({at, key.query});
            if (sent.insert({c.id, at}).second) c.sink->Deliver(wire::CancelPush(at));
            continue;
        }
        if (at.Contains(path)) {
            if (!sent.insert({c.id, path}).second) continue;
            if (!merge) {
                c.sink->Deliver(wire::DataPush(path, tree_.Get(path)));
            } else {
                nlohmann::json children = nlohmann::json::object();
                for (const auto& ch : changes)
                    children[RelativeKey(ch.path, path)] = tree_.Get(ch.path);
                c.sink->Deliver(wire::MergePush(path, children));
            }
            continue;
        }
        bool touched = !merge;
        for (const auto& ch : changes)
            touched = touched || ch.path.Overlaps(at);
        if (touched && sent.insert({c.id, at}).second) c.sink->Deliver(wire::DataPush(at, tree_.Get(at)));
    }
}

} // namespace velkoda::rtdb
