#pragma once
// The cross-scene record: the mode of the next table, both profiles, the
// room code and this phone's player number, carried from the menu to the
// table scenes on an object named and tagged "ObjectContainer".
#include "platform/engine/Component.h"

#include <string>

namespace velkoda {

class ObjectContainer : public Behaviour<ObjectContainer> {
  public:
    std::string MyType;          // "Lawkal" for local play, "Anline" for online play
    std::string MyProfile;       // this phone's profile text
    std::string OpponentProfile; // the other player's profile text
    std::string RoomCode;
    int Type = 0; // 1: created the room, 2: joined it
};

} // namespace velkoda
