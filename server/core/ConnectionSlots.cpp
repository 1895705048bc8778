#include "server/core/ConnectionSlots.h"

#include <sys/resource.h>

#include <algorithm>

namespace velkoda::server {

ConnectionSlots::Slot ConnectionSlots::Take(const std::string& peer, Refusal& why) {
    {
        std::lock_guard lock(mutex_);
        if (open_ >= total_) {
            why = Refusal::Full;
            ++refusedFull_;
            return {};
        }
        auto& fromPeer = byPeer_[peer];
        if (fromPeer >= perPeer_) {
            why = Refusal::PeerFull;
            ++refusedPeer_;
            return {};
        }
        ++fromPeer;
        ++open_;
    }
    why = Refusal::None;
    // A place keeps the table alive: a session may outlive the service's stop.
    struct Place {
        Place(std::shared_ptr<ConnectionSlots> s, std::string p) : slots(std::move(s)), peer(std::move(p)) {}
        Place(const Place&) = delete;
        Place& operator=(const Place&) = delete;
        ~Place() { slots->Give(peer); }
        std::shared_ptr<ConnectionSlots> slots;
        std::string peer;
    };
    return std::make_shared<Place>(shared_from_this(), peer);
}

void ConnectionSlots::Give(const std::string& peer) {
    std::lock_guard lock(mutex_);
    --open_;
    auto it = byPeer_.find(peer);
    if (it != byPeer_.end() && --it->second == 0) byPeer_.erase(it);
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
    return fileLimit > 2 * reserve ? fileLimit - reserve : std::max<std::size_t>(fileLimit / 2, 1);
}

} // namespace velkoda::server
