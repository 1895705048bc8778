// RedisTreeStore's view: the rooms this process's listens need, each one
// subscribed to its room's channel and read once the subscription stands
// (so nothing published in between is missed), then kept in step by the
// changes that arrive, in the order of the room's version. A change that
// comes early (its predecessor is still on its way) waits for it; a gap that
// stays open (a change lost with the connection) is mended by reading the
// room again, and so is every room when the feed comes back after a loss.
// Acknowledgements of this process's writes wait until the view shows them,
// so the writer's own listener sees its write before the acknowledgement.
// Everything here runs with the database's lock held.
#include "server/redis/RedisTreeParts.h"

#include "server/redis/RedisKeys.h"
#include "server/redis/RedisSubscriber.h"
#include "server/redis/RedisTreeScripts.h"

namespace velkoda::server::redis {
namespace {

using rtdb::WriteStatus;
// A listen that waits longer than this for Redis is refused; an
// acknowledgement waits no longer for the view (the write is in Redis).
constexpr std::chrono::seconds kWaitLimit{2};
// A change that stays missing this long was lost: the room is read again.
constexpr std::chrono::milliseconds kGapLimit{500};

// The area a channel carries: "velkoda:{AREA}:changes:DB".
std::optional<std::string> AreaOfChannel(const std::string& channel) {
    const auto open = channel.find('{');
    const auto close = channel.rfind("}:changes:");
    if (open == std::string::npos || close == std::string::npos || close <= open) return std::nullopt;
    return channel.substr(open + 1, close - open - 1);
}

// Where an area lies in the tree.
std::vector<rtdb::Path> RootsOf(const std::string& area, const rtdb::DataTree& tree) {
    if (area != "/") return {rtdb::Path({"RoomCode", area}), rtdb::Path({"Status", area})};
    std::vector<rtdb::Path> roots;
    for (const auto& key : tree.ChildKeys(rtdb::Path()))
        if (key != "RoomCode" && key != "Status") roots.push_back(rtdb::Path({key}));
    return roots;
}

// The listens waiting for a room's read are refused: Redis did not answer,
// or not in time.
void RefuseWaiting(RedisTreeStore::View& v) {
    v.watchers -= static_cast<int>(std::min<std::size_t>(v.waiting.size(), v.watchers));
    auto waiting = std::move(v.waiting);
    for (auto& done : waiting)
        done(WriteStatus::Unavailable);
}

} // namespace

void RedisTreeStore::Watch(const rtdb::Path& path, Done done) {
    const auto area = AreaOf(path);
    if (!area) return done(WriteStatus::InvalidArgs); // the root and the room lists span every room
    View& v = views_[*area];
    ++v.watchers;
    // A room the view holds is shown as it is; should the feed be away, the
    // room is read again when it is back and the listener gets what changed.
    if (v.loaded && !v.reloading) return done(WriteStatus::Ok);
    if (v.waiting.empty()) v.waitingSince = Clock::now();
    v.waiting.push_back(std::move(done));
    feed_->Subscribe(ChangesChannel(*area, address_.db)); // confirmed through Subscribed
    if (v.subscribed && !v.reloading) Reload(*area);
}

void RedisTreeStore::Unwatch(const rtdb::Path& path) {
    const auto area = AreaOf(path);
    if (!area) return;
    auto it = views_.find(*area);
    if (it == views_.end() || it->second.watchers == 0) return;
    if (--it->second.watchers == 0) it->second.idleSince = Clock::now();
}

void RedisTreeStore::Subscribed(const std::vector<std::string>& channels) {
    for (const auto& channel : channels) {
        const auto area = AreaOfChannel(channel);
        if (!area) continue;
        auto it = views_.find(*area);
        if (it == views_.end()) continue;
        it->second.subscribed = true;
        // Whatever waits is from before the read that starts now.
        it->second.ahead.clear();
        Reload(*area);
    }
}

void RedisTreeStore::FeedLost() {
    for (auto& [area, v] : views_)
        v.subscribed = false;
}

void RedisTreeStore::Arrived(std::vector<std::pair<std::string, std::string>>& messages) {
    for (auto& [channel, payload] : messages) {
        const auto area = AreaOfChannel(channel);
        if (!area) continue;
        auto it = views_.find(*area);
        if (it == views_.end() || !it->second.subscribed) continue;
        std::uint64_t version = 0;
        Change change;
        if (!ParseChange(payload, version, change)) continue;
        Accept(*area, version, std::move(change), {});
    }
}

void RedisTreeStore::Accept(const std::string& area, std::uint64_t version, Change change,
                            std::function<void()> ack) {
    auto it = views_.find(area);
    if (it == views_.end() || (!it->second.loaded && !it->second.reloading)) {
        // Nothing here shows the room: the read that comes will have it.
        if (ack) ack();
        return;
    }
    View& v = it->second;
    if (v.loaded && !v.reloading && version <= v.version + 1) {
        if (version == v.version + 1) {
            Apply(area, change);
            v.version = version;
        }
        if (ack) ack();
        CatchUp(area, v);
        return;
    }
    // Early (the one before is still on its way: a change of this process
    // overtook another's), or the room is being read: it waits. A gap that
    // stays open (a lost change) is closed by reading the room (SweepViews).
    if (v.ahead.empty()) v.gapSince = Clock::now();
    v.ahead.emplace(version, std::move(change));
    if (ack) v.acks.push_back({version, std::move(ack), Clock::now()});
}

void RedisTreeStore::CatchUp(const std::string& area, View& v) {
    // The changes that waited for their turn, in order; older ones are in already.
    while (!v.ahead.empty() && v.ahead.begin()->first <= v.version + 1) {
        if (v.ahead.begin()->first == v.version + 1) {
            Apply(area, v.ahead.begin()->second);
            ++v.version;
        }
        v.ahead.erase(v.ahead.begin());
    }
    std::erase_if(v.acks, [&](View::Ack& a) {
        if (a.version > v.version) return false;
        a.send();
        return true;
    });
}

void RedisTreeStore::Apply(const std::string& area, Change& change) {
    for (auto& ch : change.changes)
        view_->tree.Set(ch.path, std::move(ch.value));
    if (area != "/") view_->members.Set(area, change.seats);
    if (change.path.Depth() >= 2 || !change.merge)
        return events_->Changed(change.path, change.merge, change.changes);
    // A merge above the room (a connection's on-disconnect writes into both
    // of its areas): told place by place, so only the listens there are looked at.
    for (const auto& ch : change.changes)
        events_->Changed(ch.path, false, {ch});
}

void RedisTreeStore::Reload(const std::string& area) {
    views_[area].reloading = true;
    Send({ReadCall(area, "")}, [this, area](Replies replies) {
        const Reply* answer = ReadAnswer(replies);
        Loaded(area, answer ? *answer : Reply{});
    });
}

void RedisTreeStore::Loaded(const std::string& area, const Reply& reply) {
    auto it = views_.find(area);
    if (it == views_.end()) return;
    View& v = it->second;
    v.reloading = false;
    if (reply.type != Reply::Type::Array) {
        RefuseWaiting(v);
        return;
    }
    const auto& e = reply.elements;
    // Listeners here hear of it only when the read found something they missed.
    const bool shown = v.loaded && static_cast<std::uint64_t>(e[0].integer) != v.version;
    auto roots = RootsOf(area, view_->tree);
    if (area == "/") {
        for (const auto& root : roots)
            view_->tree.Set(root, nullptr);
        auto all = Rebuild("", e, 2);
        if (all.is_object())
            for (auto k = all.begin(); k != all.end(); ++k)
                if (k.key() != "RoomCode" && k.key() != "Status") {
                    view_->tree.Set(rtdb::Path({k.key()}), std::move(k.value()));
                    roots.push_back(rtdb::Path({k.key()}));
                }
    } else {
        for (const auto& root : roots)
            view_->tree.Set(root, Rebuild(FieldOf(root), e, 2));
        view_->members.Set(area, SplitSeats(e[1].text));
    }
    // The read is the room at its version, whatever came before (a Redis that
    // restarted empty counts from 0 again).
    v.version = static_cast<std::uint64_t>(e[0].integer);
    v.loaded = true;
    if (shown) events_->Reloaded(roots);
    CatchUp(area, v);
    auto waiting = std::move(v.waiting);
    for (auto& done : waiting)
        done(WriteStatus::Ok);
    if (!v.ahead.empty()) v.gapSince = Clock::now(); // what came after the read waits for its turn
}

void RedisTreeStore::SweepViews() {
    const auto now = Clock::now();
    for (auto it = views_.begin(); it != views_.end();) {
        View& v = it->second;
        if (!v.waiting.empty() && now - v.waitingSince > kWaitLimit) {
            RefuseWaiting(v);
        }
        std::erase_if(v.acks, [&](View::Ack& a) {
            if (now - a.since <= kWaitLimit) return false;
            a.send();
            return true;
        });
        if (!v.ahead.empty() && !v.reloading && v.subscribed && now - v.gapSince > kGapLimit)
            Reload(it->first);
        if (v.watchers > 0 || !v.waiting.empty() || now - v.idleSince < options_.viewKept) {
            ++it;
            continue;
        }
        // Nobody here listens to the room any more.
        feed_->Unsubscribe(ChangesChannel(it->first, address_.db));
        for (const auto& root : RootsOf(it->first, view_->tree))
            view_->tree.Set(root, nullptr);
        if (it->first != "/") view_->members.Release(it->first);
        for (auto& a : v.acks)
            a.send();
        it = views_.erase(it);
    }
}

} // namespace velkoda::server::redis
