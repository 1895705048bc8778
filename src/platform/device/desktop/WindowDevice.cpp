#include "platform/device/WindowDevice.h"

#include "platform/device/SdlDevice.h"

namespace velkoda {

std::unique_ptr<Device> CreateWindowDevice(const WindowOptions& options) {
    return gfx::SdlDevice::Create(options);
}

bool WindowPlace(const Device& device, ScreenArea& window, ScreenArea& display) {
    const auto* sdl = dynamic_cast<const gfx::SdlDevice*>(&device);
    gfx::PixelRect w, d;
    if (!sdl || !sdl->Frame(w, d)) return false;
    window = {w.x, w.y, w.w, w.h};
    display = {d.x, d.y, d.w, d.h};
    return true;
}

} // namespace velkoda
