#pragma once
// The cross-scene record: the mode of the next table, both profiles, the
// room code and this phone's player number, carried from the menu to the
// table scenes on an object named and tagged "ObjectContainer".
#include "platform/engine/World.h"

#include <string>

namespace velkoda {

class CrossSceneRecord : public Behaviour<CrossSceneRecord> {
  public:
    std::string mode;            // "Lawkal" or "Anline"
    std::string ownProfile;      // this phone's profile text
    std::string opponentProfile; // the other player's profile text
    std::string roomCode;
    int playerNumber = 0;    // 1 created the room, 2 joined it
    std::string leaveNotice; // set by a table that had to end the game; the menu shows it once

    static constexpr const char* kName = "ObjectContainer";

    // The container the table scenes read: the first active object named
    // "ObjectContainer" (a survivor of earlier scenes comes first).
    static CrossSceneRecord* Find(const World& world);
};

// The menu's choice of container, made each time the menu starts: with one
// container, the menu's own is kept for good; with several, the first (in
// the world's order) whose mode is set becomes the menu's and nothing is
// kept or destroyed; with none set, the menu keeps its own fresh one, which
// goes at the next scene change. Returns the container the menu should use.
CrossSceneRecord* ChooseMenuRecord(World& world, CrossSceneRecord* own);

} // namespace velkoda
