#pragma once
// The turn store of one server process: a map guarded by a mutex, holding at
// most maxRooms rooms; when full, the room touched longest ago is forgotten
// (an idle room simply starts again with player 1 holding the throw).
#include "server/game/TurnStore.h"

#include <list>
#include <mutex>
#include <unordered_map>

namespace velkoda::server::game {

class InMemoryTurnStore : public TurnStore {
  public:
    explicit InMemoryTurnStore(std::size_t maxRooms = 100000);

    std::optional<TurnStep> Apply(const std::string& room, TurnAction action, int player, int drawn,
                                  TurnTime time = {}) override;
    bool Forget(const std::string& room) override;
    std::string Describe() const override;

    std::size_t Size() const;

  private:
    struct Entry {
        RoomTurnState state;
        std::list<std::string>::iterator recency;
    };

    const std::size_t maxRooms_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> rooms_;
    std::list<std::string> recency_; // front: touched last
};

} // namespace velkoda::server::game
