// Database and its store: loading the snapshot and the journal (each value
// checked before it is applied), applying records, and compaction, whose
// snapshot is written on its own thread from a frozen view of the tree.
#include "rtdb/AccessRules.h"
#include "rtdb/Database.h"
#include "rtdb/ValueCheck.h"
#include "store/Store.h"

#include <set>

namespace velkoda::rtdb {
namespace {

std::string TypeError(const nlohmann::json& j, const char* wanted) {
    return std::string("a JSON ") + j.type_name() + " where " + wanted + " belongs";
}

} // namespace

void Database::Open() {
    std::lock_guard lock(mutex_);
    store_.Load([this](nlohmann::json& state) { return LoadSnapshot(state); },
                [this](nlohmann::json& record) { return ApplyRecord(record); });
    // Every start writes a fresh snapshot: older files take the current form.
    StartCompaction();
    if (store_.NeedsSync() && !flusher_.joinable()) flusher_ = std::thread([this] { FlushLoop(); });
}

std::string Database::LoadSnapshot(nlohmann::json& state) {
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
        std::string why = members_.FromJson(*it);
        if (!why.empty()) return "members: " + why;
    }
    tree_.Reset(std::move(data));
    return "";
}

std::string Database::ApplyRecord(nlohmann::json& record) {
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

    bool sweep = false;
    std::set<std::string> codes;
    for (auto& ch : changes) {
        bool written = !ch.value.is_null();
        tree_.Set(ch.path, std::move(ch.value));
        if (auto code = AccessRules::RoomOf(ch.path)) {
            // A seat is taken by writing something, not by deleting.
            if (written && members_.Claim(*code, uid) && seatListener_) seatListener_(*code, members_.Of(*code));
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
        if (!tree_.Has(Path({"RoomCode", code})) && members_.Release(code) && seatListener_) seatListener_(code, {});
    return "";
}

void Database::WaitForCompaction() {
    std::lock_guard lock(mutex_); // no new one starts meanwhile
    if (compactor_.joinable()) compactor_.join();
}

void Database::StartCompaction() {
    if (compacting_) return;
    if (compactor_.joinable()) compactor_.join(); // the last one has finished
    auto seq = store_.BeginCompaction();
    if (!seq) return;
    compacting_ = true;
    // Constant time for the tree; the members are a small map.
    compactor_ = std::thread([this, seq = *seq, tree = tree_.Freeze(), members = members_] {
        std::string state = R"({"data":)";
        tree.AppendText(state);
        state += R"(,"members":)";
        state += members.ToJson().dump();
        state += '}';
        store_.FinishCompaction(seq, state);
        compacting_ = false;
    });
}

} // namespace velkoda::rtdb
