#pragma once
// What the browser tests read of the running game through the page's
// console (Module.velkodaProbe()): the scene, the controls a player can tap
// (in CSS pixels), the dice, the video player, what the text fields hold,
// the texts shown, the control with the keyboard's focus ring and whether
// the game keeps motion short. Read-only; the tests act
// through real touch, key and motion events.
namespace velkoda {

class World;

void SetProbeWorld(World* world);

} // namespace velkoda

// The state as JSON text, valid until the next call.
extern "C" const char* velkoda_probe();
