// The write path shared by the stores (checks and the record form) and the
// Database's side of it: refusals and the pushes to every overlapping
// listener.
#include "rtdb/AccessRules.h"
#include "rtdb/Database.h"
#include "rtdb/DatabaseClient.h"
#include "rtdb/ValueCheck.h"
#include "rtdb/ValueHash.h"
#include "rtdb/Wire.h"
#include "rtdb/WriteCheck.h"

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

} // namespace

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

WriteStatus CheckWrite(const Path& path, bool merge, const nlohmann::json& value,
                       const std::string* expectedHash, std::int64_t nowMs, const WriteChecks& checks,
                       std::vector<Change>& changes) {
    auto access = [&](const Path& at) { return checks.access ? checks.access(at) : WriteStatus::Ok; };
    auto quota = [&](const Path& at, const nlohmann::json& v) {
        return checks.quota ? checks.quota(at, v) : WriteStatus::Ok;
    };
    if (!merge) {
        if (auto s = access(path); s != WriteStatus::Ok) return s;
        // The stored value only when it is needed: a copy of a whole room is not free.
        const nlohmann::json stored =
            expectedHash || HasServerValue(value) ? checks.current(path) : nlohmann::json();
        if (expectedHash && ValueHash(stored) != *expectedHash) return WriteStatus::Stale;
        auto checked = CheckValue(value, path.Depth(), stored, nowMs);
        if (!checked.ok) return StatusFor(checked);
        if (auto s = quota(path, checked.value); s != WriteStatus::Ok) return s;
        changes.push_back({path, std::move(checked.value)});
        return WriteStatus::Ok;
    }
    if (!value.is_object()) return WriteStatus::InvalidArgs;
    for (auto it = value.begin(); it != value.end(); ++it) {
        auto rel = Path::Parse(it.key());
        if (!rel || rel->IsRoot() || path.Depth() + rel->Depth() > kMaxDepth) return WriteStatus::InvalidArgs;
        Path full = path.Join(*rel);
        if (auto s = access(full); s != WriteStatus::Ok) return s;
        auto checked = CheckValue(it.value(), full.Depth(),
                                  HasServerValue(it.value()) ? checks.current(full) : nullptr, nowMs);
        if (!checked.ok) return StatusFor(checked);
        if (auto s = quota(full, checked.value); s != WriteStatus::Ok) return s;
        changes.push_back({std::move(full), std::move(checked.value)});
    }
    return WriteStatus::Ok;
}

nlohmann::json WriteRecord(const Identity& who, const Path& path, bool merge,
                           const std::vector<Change>& changes) {
    nlohmann::json record = {{"o", merge ? "m" : "s"}, {"p", path.ToString()}, {"u", who.uid}};
    if (merge) {
        nlohmann::json d = nlohmann::json::object();
        for (const auto& ch : changes)
            d[RelativeKey(ch.path, path)] = ch.value;
        record["d"] = std::move(d);
    } else {
        record["d"] = changes.front().value;
    }
    return record;
}

// Counts the two refusals that are decided elsewhere without being counted. Access and room
// refusals were already counted where they arose, so adding them here would count them twice.
void Database::Refuse(Client& c, std::int64_t r, WriteStatus s) {
    if (s == WriteStatus::Unavailable) refusals_.Add("unavailable");
    if (s == WriteStatus::TooBig) refusals_.Add("too_big"); // a value over the size limits
    const std::string_view status = StatusName(s);
    Reply(c, r, status, s == WriteStatus::Stale ? "Transaction hash does not match" : std::string(status));
}

void Database::Changed(const Path& path, bool merge, const std::vector<Change>& changes) {
    const DataTree& tree = view_.tree;
    std::vector<std::pair<Path, ListenKey>> hits;
    listens_.ForEachOverlapping(path,
                                [&](const Path& at, const ListenKey& key) { hits.emplace_back(at, key); });
    // Each message is made once, however many listeners get it.
    std::map<Path, std::string> pushes;
    auto pushOf = [&](const Path& at) -> const std::string& {
        auto it = pushes.find(at);
        if (it != pushes.end()) return it->second;
        if (at == path && merge) {
            nlohmann::json children = nlohmann::json::object();
            for (const auto& ch : changes)
                children[RelativeKey(ch.path, path)] = tree.Get(ch.path);
            return pushes.emplace(at, wire::MergePush(path, children)).first->second;
        }
        return pushes.emplace(at, wire::DataPushText(at, tree.Text(at))).first->second;
    };
    std::set<std::pair<ClientId, Path>> sent;
    for (const auto& [at, key] : hits) {
        auto cit = clients_.find(key.client);
        if (cit == clients_.end()) continue;
        Client& c = *cit->second;
        if (!AccessRules::MayAccess(c.who, at, view_.members)) {
            CancelListen(c, at, key);
            if (sent.insert({c.id, at}).second) c.sink->Deliver(wire::CancelPush(at));
            continue;
        }
        if (at.Contains(path)) {
            if (sent.insert({c.id, path}).second) c.sink->Deliver(pushOf(path));
            continue;
        }
        bool touched = !merge;
        for (const auto& ch : changes)
            touched = touched || ch.path.Overlaps(at);
        if (touched && sent.insert({c.id, at}).second) c.sink->Deliver(pushOf(at));
    }
}

void Database::Reloaded(const std::vector<Path>& roots) {
    for (const auto& root : roots) {
        std::vector<std::pair<Path, ListenKey>> hits;
        listens_.ForEachOverlapping(
            root, [&](const Path& at, const ListenKey& key) { hits.emplace_back(at, key); });
        std::set<std::pair<ClientId, Path>> sent;
        for (const auto& [at, key] : hits) {
            auto cit = clients_.find(key.client);
            if (cit == clients_.end()) continue;
            Client& c = *cit->second;
            // The part of the listen that lies in root is what changed: push
            // that (the listen itself, or root below it).
            const Path& where = at.Contains(root) ? root : at;
            if (!sent.insert({c.id, where}).second) continue;
            if (!AccessRules::MayAccess(c.who, at, view_.members)) {
                CancelListen(c, at, key);
                c.sink->Deliver(wire::CancelPush(at));
                continue;
            }
            c.sink->Deliver(wire::DataPushText(where, view_.tree.Text(where)));
        }
    }
}

} // namespace velkoda::rtdb
