#pragma once
// How the program lives on the machine that runs it: who drives the frames
// and where the app data folder is kept. The desktop runs its own loop; the
// browser calls a frame on every animation frame and keeps the data folder
// in its storage. The backend is chosen by the engine's CMake list.
#include <functional>
#include <string>

namespace velkoda::host {

// Makes the app data folder `dir` ready, then calls ready(kept).
// Desktop: creates the folder; kept is true.
// Browser: first loads the folder from the browser's storage (IndexedDB),
// and from then on copies it back after every write (SetFileWriteListener),
// so a closed tab loses nothing. kept is false when the browser refuses
// storage (private mode): the game plays on and the page says so.
// `ready` may run before this returns (desktop) or later (browser).
void PrepareDataDir(const std::string& dir, std::function<void(bool kept)> ready);

// Whether the assets `scene` shows are on this machine yet; asking also
// sends for them when they are not (WorldOptions::sceneReady).
// Desktop: always. Browser: the page streams the assets in packs after the
// first screen, and tells which scenes have theirs.
bool SceneAssetsReady(const std::string& scene);

// Runs frame() until it returns false.
// Desktop: loops here; with `pace`, frames are kept to about 60 a second
// (for runs without a window, whose swap does not wait for the display).
// Browser: returns at once; the browser calls frame() on each animation
// frame (no busy loop, no blocking wait) until it returns false.
void RunFrames(std::function<bool()> frame, bool pace);

} // namespace velkoda::host
