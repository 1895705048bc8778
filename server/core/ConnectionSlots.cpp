/*
 * Hands out places for connections as shared handles and counts them in total and by peer under
 * one mutex. Take makes a Place whose destructor calls Give, so the place returns by itself when
 * the last Slot copy goes. MayEvict and Keep add and remove a callback under the place's id, and a
 * full table makes Take call the oldest of these to free room.
 */
#include "server/core/ConnectionSlots.h"

#include <sys/resource.h>

#include <algorithm>

namespace velkoda::server {

// A place keeps the table alive: a session may outlive the service's stop.
struct ConnectionSlots::Place {
    Place(std::shared_ptr<ConnectionSlots> s, std::string p, std::uint64_t i)
        : slots(std::move(s)), peer(std::move(p)), id(i) {}
    // A copy would call Give as well and return the same place twice.
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;
    ~Place() { slots->Give(peer, id); }
    std::shared_ptr<ConnectionSlots> slots;
    std::string peer;
    std::uint64_t id;
};

ConnectionSlots::Slot ConnectionSlots::Take(const std::string& peer, Refusal& why) {
    Evict evict;
    std::uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        auto fromPeer = byPeer_.find(peer);
        if (fromPeer != byPeer_.end() && fromPeer->second >= perPeer_) {
            why = Refusal::PeerFull;
            ++refusedPeer_;
            return {};
        }
        if (open_ >= total_) {
            // An evicted connection still counts until its Slot goes, so with a total of 100
            // evictions can carry open_ to 116; the next newcomer then gets Full.
            if (evictable_.empty() || open_ >= total_ + kEvictionSlack) {
                why = Refusal::Full;
                ++refusedFull_;
                return {};
            }
            // Ids only grow, so the map's first entry is the place taken earliest.
            evict = std::move(evictable_.begin()->second);
            evictable_.erase(evictable_.begin());
            ++evicted_;
        }
        ++byPeer_[peer];
        ++open_;
        id = nextId_++;
    }
    // Runs after the lock is released: if the callback drops the last Slot, Give locks the same
    // mutex.
    if (evict) evict();
    why = Refusal::None;
    return std::make_shared<Place>(shared_from_this(), peer, id);
}

void ConnectionSlots::MayEvict(const Slot& slot, Evict evict) {
    if (!slot) return;
    // The cast from shared_ptr<void> is unchecked, so the Slot must be one that Take returned.
    auto* place = static_cast<Place*>(slot.get());
    std::lock_guard lock(place->slots->mutex_);
    place->slots->evictable_[place->id] = std::move(evict);
}

void ConnectionSlots::Keep(const Slot& slot) {
    if (!slot) return;
    auto* place = static_cast<Place*>(slot.get());
    std::lock_guard lock(place->slots->mutex_);
    place->slots->evictable_.erase(place->id);
}

void ConnectionSlots::Give(const std::string& peer, std::uint64_t id) {
    Evict gone; // destroyed outside the lock
    std::lock_guard lock(mutex_);
    --open_;
    auto it = byPeer_.find(peer);
    // The entry goes at zero, so byPeer_ holds only peers with an open place.
    if (it != byPeer_.end() && --it->second == 0) byPeer_.erase(it);
    auto e = evictable_.find(id);
    if (e != evictable_.end()) {
        gone = std::move(e->second);
        evictable_.erase(e);
    }
}

std::size_t ConnectionSlots::Open() const {
    std::lock_guard lock(mutex_);
    return open_;
}

std::size_t ConnectionSlots::OpenFrom(const std::string& peer) const {
    std::lock_guard lock(mutex_);
    auto it = byPeer_.find(peer);
    return it == byPeer_.end() ? 0 : it->second;
}

std::uint64_t ConnectionSlots::Refused(Refusal why) const {
    switch (why) {
    case Refusal::Full:
        return refusedFull_.load();
    case Refusal::PeerFull:
        return refusedPeer_.load();
    case Refusal::None:
        break;
    }
    return 0;
}

std::size_t RaiseFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
    return static_cast<std::size_t>(limit.rlim_cur);
}

std::size_t ConnectionsForFileLimit(std::size_t fileLimit) {
    // A tenth of the descriptors, at least 32 and at most 1024, stay free.
    const std::size_t reserve = std::clamp<std::size_t>(fileLimit / 10, 32, 1024);
    // A limit of 1024 gives 1024 - 102 = 922; at 64 the reserve of 32 is already half, so the
    // answer is 32, and a limit of 0 still gives 1.
    return fileLimit > 2 * reserve ? fileLimit - reserve : std::max<std::size_t>(fileLimit / 2, 1);
}

} // namespace velkoda::server
