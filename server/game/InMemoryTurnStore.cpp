#include "server/game/InMemoryTurnStore.h"

namespace velkoda::server::game {

InMemoryTurnStore::InMemoryTurnStore(std::size_t maxRooms) : maxRooms_(maxRooms ? maxRooms : 1) {}

TurnStore::Versioned InMemoryTurnStore::Load(const std::string& room) {
    std::lock_guard lock(mutex_);
    const auto it = rooms_.find(room);
    if (it == rooms_.end()) return {};
    return it->second.value;
}

bool InMemoryTurnStore::CompareAndSwap(const std::string& room, std::uint64_t expectedVersion,
                                       const RoomTurnState& next) {
    std::lock_guard lock(mutex_);
    auto it = rooms_.find(room);
    if (it == rooms_.end()) {
        if (expectedVersion != 0) return false;
        if (rooms_.size() >= maxRooms_) {
            rooms_.erase(recency_.back());
            recency_.pop_back();
        }
        recency_.push_front(room);
        rooms_.emplace(room, Entry{{next, nextVersion_++}, recency_.begin()});
        return true;
    }
    if (it->second.value.version != expectedVersion) return false;
    it->second.value = {next, nextVersion_++};
    recency_.splice(recency_.begin(), recency_, it->second.recency);
    return true;
}

void InMemoryTurnStore::Forget(const std::string& room) {
    std::lock_guard lock(mutex_);
    const auto it = rooms_.find(room);
    if (it == rooms_.end()) return;
    recency_.erase(it->second.recency);
    rooms_.erase(it);
}

std::size_t InMemoryTurnStore::Size() const {
    std::lock_guard lock(mutex_);
    return rooms_.size();
}

} // namespace velkoda::server::game
