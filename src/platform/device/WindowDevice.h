#pragma once
// The desktop and phone device: an SDL2 window with OpenGL ES 3.0 (GL 3.3
// core where ES is missing), pointer, key, text and shake input, SDL2_ttf
// text and SDL2_mixer sound. It draws what the World holds each frame.
#include "platform/engine/Device.h"

#include <memory>
#include <string>

namespace velkoda {

struct WindowOptions {
    int width = 540, height = 960; // portrait 9:16 by default
    std::string assetDir;          // where the baked pictures, sounds and fonts are
    std::string title = "Velkoda";
    bool vsync = true;
    // Where the swap does not wait for the display, keep to about 60 frames
    // a second. Off where the host paces the frames itself (the browser).
    bool paceFrames = true;
    // What the game announces for a player who cannot see the screen goes
    // to stderr (a terminal's screen reader speaks it); off: nowhere.
    bool announceToStderr = false;
    // Shorter glides and fades.
    bool reducedMotion = false;
};

// Null, with the reason on stderr, when no window or GL context can be made.
std::unique_ptr<Device> CreateWindowDevice(const WindowOptions& options);

struct ScreenArea {
    int x = 0, y = 0, width = 0, height = 0; // screen pixels
};
// Where a window device's window lies and the usable area of its display;
// false for any other device.
bool WindowPlace(const Device& device, ScreenArea& window, ScreenArea& display);

} // namespace velkoda
