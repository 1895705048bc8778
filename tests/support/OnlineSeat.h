#pragma once
// A phone seated at the online table without the menu: signed in, the room's
// second seat taken in the in-memory database, and the container that tells
// the table who plays whom (Zovu is player 1, Rure player 2). Load "Anline"
// after it and the world is at the table as that player.
#include "MemoryDatabase.h"
#include "common/CrossSceneRecord.h"
#include "platform/engine/World.h"
#include "platform/net/Database.h"
#include "protocol/RecordReaders.h"
#include "scenes/GameContext.h"

#include <memory>
#include <optional>
#include <string>

namespace velkoda::testing {

struct SignedInStub : net::Auth {
    std::optional<net::AuthUser> CurrentUser() const override {
        return net::AuthUser{"uid-1", "", "anonymous", ""};
    }
    std::shared_ptr<net::SignInTask> SignInAnonymously() override { return nullptr; }
};

inline constexpr const char* kSeatedRoom = "12345678";

inline CrossSceneRecord& SeatAtOnlineTable(World& world, MemoryDatabase& db, int player) {
    const online::Envelope envelope{GameSettings{}.envelopePassword};
    db.values[std::string("RoomCode/") + kSeatedRoom] = online::WrapRecord(envelope, "{\"n2\":\"F,3,Rure\"}");
    GameObject& o = world.CreateObject(CrossSceneRecord::kName);
    o.SetTag(CrossSceneRecord::kName);
    auto& c = o.AddComponent<CrossSceneRecord>();
    c.mode = "Anline";
    c.playerNumber = player;
    c.roomCode = kSeatedRoom;
    c.ownProfile = player == 1 ? "M,2,Zovu" : "F,3,Rure";
    c.opponentProfile = player == 1 ? "F,3,Rure" : "M,2,Zovu";
    world.DontDestroyOnLoad(o);
    return c;
}

} // namespace velkoda::testing
