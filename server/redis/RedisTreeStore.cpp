// RedisTreeStore: the command threads, start and stop, the conversions of
// values to leaves, reads and the write path. The view is in
// RedisTreeView.cpp, the on-disconnect writes and the lease in RedisLease.cpp.
//
// A write goes: (an increment or a transaction: read the room) -> values
// checked here -> the write script; it may answer "claim" (reserve a seat
// of the user's quota, then send it again), "stale" (the room changed since
// it was read: read again, a few times) or "ok" with the room's new version,
// which the view applies in order before the acknowledgement goes out.
#include "server/redis/RedisTreeParts.h"

#include "rtdb/AccessRules.h"
#include "rtdb/ValueCheck.h"
#include "rtdb/WriteCheck.h"
#include "server/core/Log.h"
#include "server/redis/RedisKeys.h"
#include "server/redis/RedisSubscriber.h"
#include "server/redis/RedisTreeScripts.h"

#include <future>
#include <random>
#include <stdexcept>

namespace velkoda::server::redis {
namespace {

using rtdb::WriteStatus;
// A soft limit: CommandLoop takes whole jobs while the total stays within it, but the first job of
// a batch goes out whatever its size.
constexpr std::size_t kBatchCommands = 512; // per round trip
// Every script the store runs: loaded into Redis at the start, called by digest.
const std::string* const kScripts[] = {&scripts::kWrite,       &scripts::kRead,
                                       &scripts::kReserveRoom, &scripts::kHoldOnDisconnect,
                                       &scripts::kRenewLease,  &scripts::kTakeOver};
// The fifth "stale" answer to one write ends it as Stale; each of the four before it sends Step
// back to read the room again.
constexpr int kStaleTries = 5;

// Decides whether a write has to see the stored value first. An object with a ".sv" entry is
// settled by that entry alone: an object there counts as an increment, a string there does not, so
// such a value goes out without a read. Without one, the search goes on through the children.
bool HasIncrement(const nlohmann::json& v) {
    if (v.is_object()) {
        if (auto sv = v.find(".sv"); sv != v.end()) return sv->is_object();
        for (const auto& child : v)
            if (HasIncrement(child)) return true;
    } else if (v.is_array()) {
        for (const auto& child : v)
            if (HasIncrement(child)) return true;
    }
    return false;
}

} // namespace

// --- values and leaves ---

std::string RandomId() {
    // Nothing checks that the name is unused: sixteen hex digits are 64 random bits, so two
    // processes that draw the same one are very unlikely.
    std::random_device rd;
    std::uniform_int_distribution<int> hex(0, 15);
    std::string id;
    for (int i = 0; i < 16; ++i)
        id += "0123456789abcdef"[hex(rd)];
    return id;
}

// Cuts the leading slash, so the root becomes "", which the read script takes as the whole area.
std::string FieldOf(const rtdb::Path& path) {
    return path.ToString().substr(1);
}

// Null and an empty object add nothing, so a change that carries them has a leaf count of 0 and
// the write script only deletes. Arrays are not split: the whole array is one leaf. At
// "RoomCode/1", {"a":1,"b":{"c":"x"}} gives "RoomCode/1/a" with 1 and "RoomCode/1/b/c" with "x" in
// quotes.
void AppendLeaves(const std::string& field, const nlohmann::json& value, std::vector<std::string>& out) {
    if (value.is_null()) return;
    if (!value.is_object()) {
        out.push_back(field);
        // With the replace handler a string that is not valid UTF-8 gets replacement characters;
        // the default handler would throw here, in the middle of building a command.
        out.push_back(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        return;
    }
    for (auto it = value.begin(); it != value.end(); ++it)
        AppendLeaves(field.empty() ? it.key() : field + "/" + it.key(), it.value(), out);
}

// The inverse of AppendLeaves. Pairs may come in any order, since a Redis hash has none. The
// result stays null when no leaf lies at or under field, so a value that was never written and one
// that was deleted look the same.
nlohmann::json Rebuild(const std::string& field, const std::vector<Reply>& pairs, std::size_t from) {
    nlohmann::json out = nullptr;
    for (std::size_t k = from; k + 1 < pairs.size(); k += 2) {
        const std::string& f = pairs[k].text;
        // What is left of the leaf's path below field. The character after the prefix must be a
        // slash: for field "RoomCode/1", "RoomCode/1/b/c" leaves "b/c", while "RoomCode/12/b" is
        // skipped although it begins with the same text.
        std::string_view rel;
        if (field.empty())
            rel = f;
        else if (f == field)
            rel = {};
        else if (f.size() > field.size() && f.compare(0, field.size(), field) == 0 && f[field.size()] == '/')
            rel = std::string_view(f).substr(field.size() + 1);
        else
            continue;
        // Parsing without exceptions: a leaf whose text is not JSON is skipped and the rest of the
        // value is still built.
        auto leaf = nlohmann::json::parse(pairs[k + 1].text, nullptr, false);
        if (leaf.is_discarded() || leaf.is_null()) continue;
        // A leaf exactly at field is the whole value, a plain one such as a number. The write
        // script removes leaves above and below each path it sets, so such a leaf normally stands
        // alone.
        if (rel.empty() && !field.empty()) {
            out = std::move(leaf);
            continue;
        }
        if (!out.is_object()) out = nlohmann::json::object();
        // Walks down one key at a time and creates the objects on the way: "b/c" makes out["b"] an
        // object, then puts the leaf at out["b"]["c"].
        nlohmann::json* node = &out;
        while (true) {
            const auto slash = rel.find('/');
            const std::string key(rel.substr(0, slash));
            if (slash == std::string_view::npos) {
                (*node)[key] = std::move(leaf);
                break;
            }
            node = &(*node)[key];
            // The index above creates a missing key as null, which has to become an object before
            // the next key can go under it.
            if (!node->is_object()) *node = nlohmann::json::object();
            rel.remove_prefix(slash + 1);
        }
    }
    return out;
}

// Reads three forms by "o": "b" is a list of (relative path, value) pairs, "s" replaces the value
// at "p", and anything else is a merge of the keys of "d". On false, change may already be partly
// filled, so the caller must discard it.
bool ChangeOfRecord(const nlohmann::json& record, RedisTreeStore::Change& change) {
    if (!record.is_object() || !record.contains("d")) return false;
    const auto o = record.find("o");
    const auto p = record.find("p");
    if (o == record.end() || !o->is_string() || p == record.end() || !p->is_string()) return false;
    auto base = rtdb::Path::Parse(p->get_ref<const std::string&>());
    if (!base) return false;
    change.path = *base;
    change.merge = *o != "s";
    const auto& d = record["d"];
    if (*o == "b") {
        // A connection's on-disconnect writes of one room, in their order.
        if (!d.is_array()) return false;
        for (const auto& pair : d) {
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string()) return false;
            auto rel = rtdb::Path::Parse(pair[0].get_ref<const std::string&>());
            if (!rel) return false;
            // The relative path may be the root here: WriteRuns writes "" for a change that sits
            // exactly on the path its writes have in common.
            change.changes.push_back({base->Join(*rel), pair[1]});
        }
        return true;
    }
    if (!change.merge) {
        change.changes.push_back({*base, d});
        return true;
    }
    if (!d.is_object()) return false;
    for (auto it = d.begin(); it != d.end(); ++it) {
        auto rel = rtdb::Path::Parse(it.key());
        // A merge key that names the base itself would replace everything there instead of one
        // child, so the whole record is refused.
        if (!rel || rel->IsRoot()) return false;
        change.changes.push_back({base->Join(*rel), it.value()});
    }
    return true;
}

// Cuts at the first two line breaks only, so the record may be any JSON text. "7\nu1 u2\n{...}"
// gives version 7, seats u1 and u2, and the rest as the record; "8\n\n{...}" has an empty seats
// line, as after a room that ended.
bool ParseChange(const std::string& payload, std::uint64_t& version, RedisTreeStore::Change& change) {
    const auto first = payload.find('\n');
    const auto second = first == std::string::npos ? first : payload.find('\n', first + 1);
    if (second == std::string::npos) return false;
    // stoull throws when the text has no number at its start or the number is too large for 64
    // bits; either way the payload is not a change.
    try {
        version = std::stoull(payload.substr(0, first));
    } catch (const std::exception&) {
        return false;
    }
    change.seats = SplitSeats(payload.substr(first + 1, second - first - 1));
    // A record that fails to parse comes back as a discarded value, which is not an object, so
    // ChangeOfRecord answers false for it.
    return ChangeOfRecord(nlohmann::json::parse(payload.begin() + static_cast<std::ptrdiff_t>(second + 1),
                                                payload.end(), nullptr, false),
                          change);
}

// --- start, stop, the command threads ---

RedisTreeStore::RedisTreeStore(RedisAddress address, RedisTreeOptions options)
    : address_(std::move(address)), options_(options) {}

RedisTreeStore::~RedisTreeStore() {
    Close();
}

// Maps a path to the unit one script call can work on. A path inside a room gives the room's code,
// and paths outside the rooms share the area "/". The root and the paths at "RoomCode" or "Status"
// that belong to no single room give nullopt, which Read and Write answer with InvalidArgs.
std::optional<std::string> RedisTreeStore::AreaOf(const rtdb::Path& path) {
    if (auto code = rtdb::AccessRules::RoomOf(path)) return code;
    const auto& keys = path.Keys();
    if (keys.empty() || keys[0] == "RoomCode" || keys[0] == "Status") return std::nullopt;
    return std::string("/");
}

std::string RedisTreeStore::ProcessId() const {
    std::lock_guard lock(idMutex_);
    return processId_;
}

// Both directions have to work: commands through the client and changes through the subscription.
// Before Open neither object exists and the answer is false.
bool RedisTreeStore::Ready() const {
    return client_ && client_->Available() && feed_ && feed_->Connected();
}

std::string RedisTreeStore::Describe() const {
    return "redis " + address_.ToString() +
           " (rooms shared by every database process there; this is process " + ProcessId() + ")";
}

// The order matters: Redis must answer before scripts are loaded, and view_, events_ and the
// client must be set before the threads start, since their callbacks use them. Where it throws
// after the command threads were started, Close, which the destructor calls, still joins them.
void RedisTreeStore::Open(rtdb::TreeView& view, rtdb::TreeEvents& events) {
    view_ = &view;
    events_ = &events;
    client_ = std::make_shared<RedisClient>(address_, options_.threads + 2, options_.timeout);
    const auto info = client_->Run({"INFO", "server"});
    if (!info || info->type != Reply::Type::String)
        throw std::runtime_error("redis " + address_.ToString() +
                                 " does not answer: the database keeps its rooms there ([database] store)");
    // Sharded channels (a channel on its keys' shard) came with Redis 7.
    const auto at = info->text.find("redis_version:");
    // The offset 14 is the length of "redis_version:", and atoi stops at the first dot, so
    // "redis_version:7.2.4" gives 7. A reply without that field gives 0 and so the plain PUBLISH.
    const int major = at == std::string::npos ? 0 : std::atoi(info->text.c_str() + at + 14);
    // Must agree with the sharded flag given to RedisSubscriber below: Redis does not deliver an
    // SPUBLISH message to a plain SUBSCRIBE, nor the other way round. Both are taken from the same
    // major version.
    publish_ = major >= 7 ? "SPUBLISH" : "PUBLISH";
    for (const std::string* body : kScripts) {
        scripts_.emplace(RedisClient::Digest(*body), *body);
        // The reply is not looked at: a script that is not in Redis is answered with NOSCRIPT
        // later, and CommandLoop then sends its body from scripts_.
        client_->Run({"SCRIPT", "LOAD", *body});
    }
    {
        std::lock_guard lock(idMutex_);
        processId_ = RandomId();
    }
    // Write puts a counter after this prefix to name each request. The write script looks that
    // name up in the area's recent list, so two processes must not share a prefix, or one's write
    // could be taken for a repeat of the other's.
    requestPrefix_ = RandomId();
    {
        std::lock_guard lock(queueMutex_);
        // Has to be false before the threads start: with stopping_ set and an empty queue,
        // CommandLoop returns at once.
        stopping_ = false;
    }
    for (unsigned i = 0; i < std::max(1u, options_.threads); ++i)
        threads_.emplace_back([this] { CommandLoop(); });
    if (!RenewLease())
        throw std::runtime_error("redis " + address_.ToString() + " did not take this process's lease");
    // The handlers wrap their work in RunLocked, so changes to the view from the feed and the
    // locked callbacks of the command threads take turns under the same database lock.
    RedisSubscriber::Handler handler;
    handler.subscribed = [this](const std::vector<std::string>& channels) {
        events_->RunLocked([&] { Subscribed(channels); });
    };
    handler.messages = [this](std::vector<std::pair<std::string, std::string>>& messages) {
        events_->RunLocked([&] { Arrived(messages); });
    };
    handler.lost = [this] { events_->RunLocked([&] { FeedLost(); }); };
    feed_ = std::make_unique<RedisSubscriber>(address_, major >= 7, std::move(handler));
    leaseThread_ = std::thread([this] { LeaseLoop(); });
    Log(LogLevel::Info, "database rooms in redis " + address_.ToString() + " (" + publish_ +
                            " for the changes); this is database process " + ProcessId());
}

// Stops the sources of work first, the lease thread and the feed, and the command threads last, so
// that jobs still queued are run. The caller must not hold the database lock: a queued locked
// callback needs it, and the join would wait forever. A second call finds nothing left to stop.
void RedisTreeStore::Close() {
    {
        std::lock_guard lock(leaseMutex_);
        leaseStopping_ = true;
    }
    leaseWake_.notify_all();
    if (leaseThread_.joinable()) leaseThread_.join();
    feed_.reset();
    {
        std::lock_guard lock(queueMutex_);
        stopping_ = true;
    }
    queueWake_.notify_all();
    for (auto& t : threads_)
        t.join();
    threads_.clear();
}

Command RedisTreeStore::ReadCall(const std::string& area, std::string field) const {
    return ScriptCall(scripts::kRead, {AreaKey(area, "data"), AreaKey(area, "version"), SeatsKey(area)},
                      {std::move(field)});
}

// Guarantees that elements 0 (version) and 1 (seats) exist; the leaf pairs start at 2. The pointer
// leads into replies and is good only as long as they live.
const Reply* RedisTreeStore::ReadAnswer(const Replies& replies) {
    if (!replies || replies->empty() || replies->front().type != Reply::Type::Array ||
        replies->front().elements.size() < 2)
        return nullptr;
    return &replies->front();
}

Command RedisTreeStore::ScriptCall(const std::string& body, const std::vector<std::string>& keys,
                                   std::vector<std::string> args) const {
    // Keyed by the address of the script's string, not its text, so body must be one of the
    // strings in kScripts itself; a copy makes at() throw. The digests are worked out once, on the
    // first call.
    static const std::map<const std::string*, std::string> digests = [] {
        std::map<const std::string*, std::string> d;
        for (const std::string* s : kScripts)
            d.emplace(s, RedisClient::Digest(*s));
        return d;
    }();
    Command command{"EVALSHA", digests.at(&body), std::to_string(keys.size())};
    command.insert(command.end(), keys.begin(), keys.end());
    for (auto& a : args)
        command.push_back(std::move(a));
    return command;
}

// For callbacks that touch the store's state or go on with a write. Jobs have no promised order
// among each other when there are several command threads, so steps that depend on one another are
// chained through their callbacks.
void RedisTreeStore::Send(std::vector<Command> commands, std::function<void(Replies)> locked) {
    Queue(std::move(commands), std::move(locked), true);
}

void RedisTreeStore::SendUnlocked(std::vector<Command> commands, std::function<void(Replies)> done) {
    Queue(std::move(commands), std::move(done), false);
}

void RedisTreeStore::Queue(std::vector<Command> commands, std::function<void(Replies)> done, bool locked) {
    auto job = std::make_unique<Job>();
    job->commands = std::move(commands);
    job->done = std::move(done);
    job->locked = locked;
    {
        std::lock_guard lock(queueMutex_);
        queue_.push_back(std::move(job));
    }
    queueWake_.notify_one();
}

// Uses an unlocked job so that the answer can arrive while the caller holds the database lock. It
// must not be called from a job's own callback: with one command thread it would wait for itself
// until the time runs out.
RedisTreeStore::Replies RedisTreeStore::SendAndWait(std::vector<Command> commands) {
    // Shared with the callback, because the answer may come after the wait was given up; the late
    // set_value then still has a promise to write to.
    auto promise = std::make_shared<std::promise<Replies>>();
    auto answer = promise->get_future();
    SendUnlocked(std::move(commands), [promise](Replies r) { promise->set_value(std::move(r)); });
    if (answer.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return std::nullopt;
    return answer.get();
}

// Each thread takes a batch of jobs, sends their commands as one pipeline, cuts the replies up
// again by each job's number of commands, and then runs the callbacks: unlocked ones first, locked
// ones together under one taking of the lock.
void RedisTreeStore::CommandLoop() {
    for (;;) {
        std::vector<std::unique_ptr<Job>> batch;
        {
            std::unique_lock lock(queueMutex_);
            queueWake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return; // stopping, and every job is done
            // Jobs of 300, 200 and 20 commands: the first two make 500 and go together, the third
            // would make 520 and waits for the next batch.
            std::size_t commands = 0;
            while (!queue_.empty() &&
                   (batch.empty() || commands + queue_.front()->commands.size() <= kBatchCommands)) {
                commands += queue_.front()->commands.size();
                batch.push_back(std::move(queue_.front()));
                queue_.pop_front();
            }
        }
        std::vector<Command> all;
        for (const auto& job : batch)
            all.insert(all.end(), job->commands.begin(), job->commands.end());
        const auto replies = client_->Pipeline(all);
        // A slot that is not filled stays nullopt, which the callbacks of Read and Step turn into
        // Unavailable.
        std::vector<Replies> answers(batch.size());
        std::size_t at = 0;
        for (std::size_t j = 0; j < batch.size(); ++j) {
            const std::size_t n = batch[j]->commands.size();
            if (!replies || replies->size() < at + n) continue;
            std::vector<Reply> mine(replies->begin() + static_cast<std::ptrdiff_t>(at),
                                    replies->begin() + static_cast<std::ptrdiff_t>(at + n));
            at += n;
            bool unknownScript = false;
            for (const auto& r : mine)
                unknownScript =
                    unknownScript || (r.type == Reply::Type::Error && r.text.rfind("NOSCRIPT", 0) == 0);
            if (unknownScript) {
                // Redis lost its scripts (a restart): send them whole. Every
                // job here may run again (see RedisClient.h).
                auto whole = batch[j]->commands;
                // EVAL takes the same arguments as EVALSHA with the body in place of the digest,
                // so the rest of the command stays as it is. A write that already ran is
                // recognised by its request id and answered with its old version instead of being
                // applied twice.
                for (auto& c : whole)
                    if (c.size() > 1 && c[0] == "EVALSHA")
                        if (auto s = scripts_.find(c[1]); s != scripts_.end()) {
                            c[0] = "EVAL";
                            c[1] = s->second;
                        }
                answers[j] = client_->Pipeline(whole);
                continue;
            }
            answers[j] = std::move(mine);
        }
        bool anyLocked = false;
        for (std::size_t j = 0; j < batch.size(); ++j) {
            if (batch[j]->locked) {
                anyLocked = true;
                continue;
            }
            // Unlocked callbacks do not wait for the database lock, so a SendAndWait in this batch
            // is answered even if its caller holds that lock.
            if (batch[j]->done) batch[j]->done(std::move(answers[j]));
        }
        if (anyLocked)
            events_->RunLocked([&] {
                for (std::size_t j = 0; j < batch.size(); ++j)
                    if (batch[j]->locked && batch[j]->done) batch[j]->done(std::move(answers[j]));
            });
    }
}

// --- reads ---

void RedisTreeStore::Read(const rtdb::Path& path, ReadDone done) {
    // A path that belongs to no single area is answered before Read returns; otherwise done runs
    // later, on a command thread with the lock held.
    const auto area = AreaOf(path);
    if (!area) return done(WriteStatus::InvalidArgs, nullptr, {});
    Send({ReadCall(*area, FieldOf(path))}, [done = std::move(done), field = FieldOf(path)](Replies replies) {
        const Reply* answer = ReadAnswer(replies);
        if (!answer) return done(WriteStatus::Unavailable, nullptr, {});
        const auto& e = answer->elements;
        done(WriteStatus::Ok, Rebuild(field, e, 2), SplitSeats(e[1].text));
    });
}

// --- writes ---

void RedisTreeStore::Write(rtdb::WriteRequest request, Done applied, std::function<void(bool ok)> durable) {
    auto task = std::make_shared<WriteTask>();
    task->applied = std::move(applied);
    task->durable = std::move(durable);
    task->requestId = requestPrefix_ + ":" + std::to_string(++requests_);
    if (!request.onceId.empty()) task->onceId = OnceName(request.onceId);
    task->request = std::move(request);
    const auto& req = task->request;
    // Two ways from here. A write that depends on the stored value gets its changes in Step, after
    // a read; a plain one is checked and turned into changes right here and needs one script call
    // if no seat has to be reserved.
    if (req.expectedHash || HasIncrement(req.value)) {
        // Worked out against the stored value (Step reads it): the write's
        // own location decides.
        if (!rtdb::AccessRules::MayEverAccess(req.who, req.path)) {
            events_->CountRefused("access");
            return Finish(task, WriteStatus::PermissionDenied);
        }
        const auto area = AreaOf(req.path);
        if (!area)
            return Finish(task, WriteStatus::InvalidArgs); // the root and the room lists span every room
        task->area = *area;
        return Step(task);
    }
    rtdb::WriteChecks checks;
    // Per location, before its value, as everywhere; the members decide in Redis.
    checks.access = [this, &req](const rtdb::Path& at) {
        if (rtdb::AccessRules::MayEverAccess(req.who, at)) return WriteStatus::Ok;
        events_->CountRefused("access");
        return WriteStatus::PermissionDenied;
    };
    checks.current = [](const rtdb::Path&) { return nlohmann::json(); }; // timestamps need nothing stored
    const auto status =
        rtdb::CheckWrite(req.path, req.merge, req.value, nullptr, events_->NowMs(), checks, task->changes);
    if (status != WriteStatus::Ok) return Finish(task, status);
    // One script, one room: a write may not span several (the root, the lists of rooms).
    for (const auto& ch : task->changes) {
        const auto area = AreaOf(ch.path);
        if (!area || (!task->area.empty() && *area != task->area))
            return Finish(task, WriteStatus::InvalidArgs);
        task->area = *area;
    }
    Step(task);
}

// An id listed in held_ keeps the name recorded there; any other gets this process's id in front,
// so equal ids of two processes stay apart in the area's "once" set.
std::string RedisTreeStore::OnceName(const std::string& id) const {
    // The name it is held by in Redis, whichever process runs it.
    const auto held = held_.find(id);
    return held != held_.end() ? held->second.first : ProcessId() + ":" + id;
}

// The runs go one after another, each started when the one before has finished. A run that fails
// does not stop the rest, and done hears Ok whatever the single results were.
void RedisTreeStore::WriteBatch(std::vector<rtdb::WriteRequest> requests, Done done) {
    WriteRuns(std::make_shared<std::vector<rtdb::WriteRequest>>(std::move(requests)), 0, std::move(done));
}

void RedisTreeStore::WriteRuns(std::shared_ptr<std::vector<rtdb::WriteRequest>> requests, std::size_t from,
                               Done done) {
    auto& all = *requests;
    if (from == all.size()) return done(WriteStatus::Ok);
    // What may go together: no stored value needed, the same user, one room.
    auto together = [&](const rtdb::WriteRequest& r) -> std::optional<std::string> {
        if (r.expectedHash || HasIncrement(r.value)) return std::nullopt;
        return AreaOf(r.path);
    };
    const auto area = together(all[from]);
    std::size_t end = from + 1;
    // Without an area the run stays at one request, so an increment or a hash comparison splits
    // its neighbours: plain, plain, increment, plain in one room by one user become runs of 2, 1
    // and 1. The order of the requests is kept.
    while (area && end < all.size() && together(all[end]) == area && all[end].who.uid == all[from].who.uid &&
           all[end].who.admin == all[from].who.admin)
        ++end;
    // Holds the shared vector, which keeps the requests alive between runs.
    auto next = [this, requests, end, done](WriteStatus) { WriteRuns(requests, end, done); };
    if (end - from == 1) return Write(std::move(all[from]), next, {});

    // One write of the changes of them all, in their order; each is checked
    // as alone, and one that fails its checks is left out.
    auto task = std::make_shared<WriteTask>();
    task->applied = next;
    task->area = *area;
    task->requestId = requestPrefix_ + ":" + std::to_string(++requests_);
    // The request carries the user and later the common path; its value is left unset, so Step
    // sees no increment and goes straight to the script with the changes gathered here.
    task->request.who = all[from].who;
    task->request.merge = true;
    std::vector<std::string> base = all[from].path.Keys();
    nlohmann::json written = nlohmann::json::array();
    for (std::size_t i = from; i < end; ++i) {
        const auto& r = all[i];
        std::vector<rtdb::Change> changes;
        rtdb::WriteChecks checks;
        checks.current = [](const rtdb::Path&) { return nlohmann::json(); };
        if (rtdb::CheckWrite(r.path, r.merge, r.value, nullptr, events_->NowMs(), checks, changes) !=
            WriteStatus::Ok)
            continue;
        // Joined by line breaks, as the script splits them. If it finds one of the names in the
        // "once" set it answers "once" and writes none of the run.
        if (!r.onceId.empty()) task->onceId += (task->onceId.empty() ? "" : "\n") + OnceName(r.onceId);
        // Shortens base to the keys it shares with this path: "RoomCode/7/a/x" and then
        // "RoomCode/7/b" leave "RoomCode/7", and the record lists the changes as "a/x" and "b".
        std::size_t common = 0;
        while (common < base.size() && common < r.path.Depth() && base[common] == r.path.Keys()[common])
            ++common;
        base.resize(common);
        for (auto& ch : changes)
            task->changes.push_back(std::move(ch));
    }
    if (task->changes.empty()) return next(WriteStatus::Ok);
    task->request.path = rtdb::Path(base);
    for (const auto& ch : task->changes)
        written.push_back(
            nlohmann::json::array({ch.path.RelativeTo(task->request.path).ToString().substr(1), ch.value}));
    task->record = nlohmann::json{{"o", "b"},
                                  {"p", task->request.path.ToString()},
                                  {"u", task->request.who.uid},
                                  {"d", std::move(written)}}
                       .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    Step(task);
}

// durable is called for Ok only and before applied; a refused or failed write reports through
// applied alone.
void RedisTreeStore::Finish(const std::shared_ptr<WriteTask>& task, WriteStatus status) {
    if (status == WriteStatus::Ok && task->durable) task->durable(true);
    if (task->applied) task->applied(status);
}

// One attempt at the write, entered again after each answer that calls for another: after the read
// that sets basedOn, after "stale", and after a seat was reserved or the user's room list was
// cleaned. What was learned so far is kept in the task.
void RedisTreeStore::Step(std::shared_ptr<WriteTask> task) {
    const auto& req = task->request;
    const bool needsStored = req.expectedHash || HasIncrement(req.value);
    if (needsStored && !task->basedOn) {
        // The room as it is now; the write then goes only if it still is.
        Send({ReadCall(task->area, FieldOf(req.path))}, [this, task](Replies replies) {
            const Reply* answer = ReadAnswer(replies);
            if (!answer) return Finish(task, WriteStatus::Unavailable);
            const auto& e = answer->elements;
            // Refused before the hash is compared: the answer tells nothing of the value.
            if (!rtdb::AccessRules::MayAccess(task->request.who, task->request.path, SplitSeats(e[1].text))) {
                events_->CountRefused("access");
                return Finish(task, WriteStatus::PermissionDenied);
            }
            // An area that was never written has version 0, and "0" is a real expectation for the
            // script, unlike "", which accepts any version. That is why basedOn is optional and
            // not a plain number.
            task->basedOn = static_cast<std::uint64_t>(e[0].integer);
            const nlohmann::json stored = Rebuild(FieldOf(task->request.path), e, 2);
            // After a "stale" answer the changes of the earlier try are still here; they were
            // worked out against a value that has since been replaced.
            task->changes.clear();
            rtdb::WriteChecks checks;
            // Looks up the stored value at a location by its path below the request's own, since
            // only that part of the room was read. A missing key gives null.
            checks.current = [&](const rtdb::Path& at) {
                const auto rel = at.RelativeTo(task->request.path);
                const nlohmann::json* node = &stored;
                for (const auto& k : rel.Keys()) {
                    if (!node->is_object() || !node->contains(k)) return nlohmann::json();
                    node = &(*node)[k];
                }
                return *node;
            };
            const std::string* hash = task->request.expectedHash ? &*task->request.expectedHash : nullptr;
            const auto s = rtdb::CheckWrite(task->request.path, task->request.merge, task->request.value,
                                            hash, events_->NowMs(), checks, task->changes);
            if (s != WriteStatus::Ok) return Finish(task, s);
            Step(task);
        });
        return;
    }
    if (task->changes.empty()) return Finish(task, WriteStatus::Ok); // update({}) writes nothing
    // The order is that of ARGV 1 to 12 in kWrite. The area "/" is passed as an empty room code,
    // for which the script denies everyone but an admin.
    std::vector<std::string> args{req.who.uid,
                                  req.who.admin ? "1" : "0",
                                  task->area == "/" ? "" : task->area,
                                  task->reserved ? "1" : "0",
                                  task->basedOn ? std::to_string(*task->basedOn) : "",
                                  task->requestId,
                                  task->onceId,
                                  publish_,
                                  ChangesChannel(task->area, address_.db),
                                  !task->record.empty()
                                      ? task->record
                                      : rtdb::WriteRecord(req.who, req.path, req.merge, task->changes)
                                            .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                                  std::to_string(options_.maxLeavesPerRoom),
                                  std::to_string(task->changes.size())};
    std::size_t leaves = 0;
    for (const auto& ch : task->changes) {
        args.push_back(FieldOf(ch.path));
        // The count stands before its pairs but is known only after them, so its place is held and
        // filled in later. With the 12 fixed arguments and one path, countAt is 13; two leaves
        // bring the size to 18, and (18 - 13 - 1) / 2 is 2.
        const std::size_t countAt = args.size();
        args.emplace_back();
        AppendLeaves(FieldOf(ch.path), ch.value, args);
        const std::size_t n = (args.size() - countAt - 1) / 2;
        args[countAt] = std::to_string(n);
        leaves += n;
        // Spares Redis a command that must fail: the write's own leaves are already too many. The
        // script makes the full count, with the leaves the room keeps.
        if (leaves > options_.maxLeavesPerRoom) return Finish(task, WriteStatus::TooBig);
    }
    Send({ScriptCall(scripts::kWrite,
                     {AreaKey(task->area, "data"), AreaKey(task->area, "version"), SeatsKey(task->area),
                      TurnKey(task->area), AreaKey(task->area, "recent"), AreaKey(task->area, "once")},
                     std::move(args))},
         [this, task](Replies replies) {
             if (!replies || replies->empty()) return Finish(task, WriteStatus::Unavailable);
             Answered(task, replies->front());
         });
}

void RedisTreeStore::Answered(const std::shared_ptr<WriteTask>& task, const Reply& reply) {
    const auto& e = reply.elements;
    if (reply.type != Reply::Type::Array || e.empty()) {
        Log(LogLevel::Error, "redis " + address_.ToString() + ": unexpected answer to a write" +
                                 (reply.type == Reply::Type::Error ? ": " + reply.text : std::string()));
        return Finish(task, WriteStatus::Unavailable);
    }
    const std::string& what = e[0].text;
    const std::string& uid = task->request.who.uid;
    // Elements: "ok", version, seats after the write, whether a seat was claimed, and the seats
    // released by a room that ended. A repeated request reports 0 claimed, hence the look at the
    // seats as well before a reserved place is given back.
    if (what == "ok" && e.size() == 5) {
        const auto seats = SplitSeats(e[2].text);
        // A seat set aside but not taken (someone else was faster) is given back.
        if (task->reserved && e[3].integer == 0 && std::find(seats.begin(), seats.end(), uid) == seats.end())
            SendUnlocked({{"SREM", UserKey(uid, "rooms"), task->area}}, {});
        // A room that ended no longer counts for its two users.
        for (const auto& gone : SplitSeats(e[4].text))
            SendUnlocked({{"SREM", UserKey(gone, "rooms"), task->area}}, {});
        Change change;
        change.path = task->request.path;
        change.merge = task->request.merge;
        change.changes = std::move(task->changes);
        change.seats = seats;
        Accept(task->area, static_cast<std::uint64_t>(e[1].integer), std::move(change),
               [this, task] { Finish(task, WriteStatus::Ok); });
        return;
    }
    if (what == "once") return Finish(task, WriteStatus::Ok); // it ran already, elsewhere
    if (what == "stale") {
        if (++task->tries >= kStaleTries) return Finish(task, WriteStatus::Stale);
        // Cleared so that Step reads the room again; the request id can stay, because the script
        // answers "stale" before it records it.
        task->basedOn.reset();
        return Step(task);
    }
    if (what == "denied") {
        events_->CountRefused("access");
        return Finish(task, WriteStatus::PermissionDenied);
    }
    if (what == "toobig") return Finish(task, WriteStatus::TooBig);
    if (what != "claim") {
        Log(LogLevel::Error, "redis " + address_.ToString() + ": unexpected answer to a write: " + what);
        return Finish(task, WriteStatus::Unavailable);
    }
    // The write takes a seat: one more room for the user, if the quota allows.
    const std::string quota = std::to_string(events_->Limits().roomsPerUser);
    // "claim" changed nothing in the room. The reservation is a script of its own because the
    // user's room list is not among the area's keys; when it succeeds, the whole write is sent
    // again with the seat allowed.
    Send({ScriptCall(scripts::kReserveRoom, {UserKey(uid, "rooms")}, {task->area, quota})},
         [this, task, uid](Replies replies) {
             if (!replies || replies->empty() || replies->front().type != Reply::Type::Integer)
                 return Finish(task, WriteStatus::Unavailable);
             if (replies->front().integer == 1) {
                 task->reserved = true;
                 return Step(task);
             }
             // The clean-up of the list was already done for this write, so a list that is still
             // full is a real refusal. This also ends the loop between Step and Answered.
             if (task->reconciled) {
                 events_->CountRefused("rooms");
                 return Finish(task, WriteStatus::PermissionDenied);
             }
             // Full: first drop the rooms the user no longer sits in (a
             // process that died between the two steps leaves one behind).
             Send({{"SMEMBERS", UserKey(uid, "rooms")}}, [this, task, uid](Replies listed) {
                 if (!listed || listed->empty() || listed->front().type != Reply::Type::Array)
                     return Finish(task, WriteStatus::Unavailable);
                 std::vector<Command> gets;
                 std::vector<std::string> codes;
                 for (const auto& c : listed->front().elements) {
                     codes.push_back(c.text);
                     gets.push_back({"GET", SeatsKey(c.text)});
                 }
                 // Set before any further Step, so that the clean-up is tried once per write.
                 task->reconciled = true;
                 if (gets.empty()) return Step(task);
                 Send(std::move(gets), [this, task, uid, codes](Replies seats) {
                     // Seats and codes are matched by position, so a reply for each code is
                     // required before anything is dropped.
                     if (!seats || seats->size() != codes.size())
                         return Finish(task, WriteStatus::Unavailable);
                     std::vector<Command> drops;
                     for (std::size_t i = 0; i < codes.size(); ++i) {
                         const auto in = SplitSeats((*seats)[i].text);
                         if (std::find(in.begin(), in.end(), uid) == in.end())
                             drops.push_back({"SREM", UserKey(uid, "rooms"), codes[i]});
                     }
                     // The user sits in every listed room, so another attempt would meet the same
                     // full list.
                     if (drops.empty()) {
                         events_->CountRefused("rooms");
                         return Finish(task, WriteStatus::PermissionDenied);
                     }
                     // The result of the removals is not checked: the write asks for its
                     // reservation again, and if the list is still full, reconciled turns that
                     // into the refusal.
                     Send(std::move(drops), [this, task](Replies) { Step(task); });
                 });
             });
         });
}

} // namespace velkoda::server::redis
