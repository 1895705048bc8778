/*
 * Keeps the rooms in a hash map and their order of use in a list; each entry holds the iterator of
 * its list node, so both change together under the mutex.
 */
#include "server/game/InMemoryTurnStore.h"

namespace velkoda::server::game {

// Zero becomes 1, or Apply would call back() on an empty list.
InMemoryTurnStore::InMemoryTurnStore(std::size_t maxRooms) : maxRooms_(maxRooms ? maxRooms : 1) {}

std::optional<TurnStep> InMemoryTurnStore::Apply(const std::string& room, TurnAction action, int player,
                                                 int drawn, TurnTime time) {
    std::lock_guard lock(mutex_);
    auto it = rooms_.find(room);
    if (it == rooms_.end()) {
        if (rooms_.size() >= maxRooms_) {
            // The map entry goes first, because its key is read from the node that pop_back
            // destroys.
            rooms_.erase(recency_.back());
            recency_.pop_back();
        }
        recency_.push_front(room);
        it = rooms_.emplace(room, Entry{RoomTurnState{}, recency_.begin()}).first;
    } else {
        // Splicing relinks the node, so the stored iterator stays valid.
        recency_.splice(recency_.begin(), recency_, it->second.recency);
    }
    const TurnStep step = ApplyTurnRule(it->second.state, action, player, drawn, time);
    it->second.state = step.state;
    return step;
}

bool InMemoryTurnStore::Forget(const std::string& room) {
    std::lock_guard lock(mutex_);
    const auto it = rooms_.find(room);
    if (it == rooms_.end()) return true;
    recency_.erase(it->second.recency);
    rooms_.erase(it);
    return true;
}

std::string InMemoryTurnStore::Describe() const {
    return "memory (up to " + std::to_string(maxRooms_) + " rooms, this process only)";
}

std::size_t InMemoryTurnStore::Size() const {
    std::lock_guard lock(mutex_);
    return rooms_.size();
}

} // namespace velkoda::server::game
