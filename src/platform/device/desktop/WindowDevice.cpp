#include "platform/device/WindowDevice.h"

#include "platform/device/SdlDevice.h"

#include <SDL.h>
#include <stb_image.h>

#include <string>

namespace velkoda {

// The window's icon: the app icon, or the sun symbol where the assets have
// no icon. Only the desktop's windows show one.
void gfx::SdlDevice::SetIcon() {
    int w = 0, h = 0, n = 0;
    const std::string path = options_.assetDir + "/logo/icon.png";
    unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!px) px = stbi_load((options_.assetDir + "/symbols/symbol1.png").c_str(), &w, &h, &n, 4);
    if (!px) return; // the system's default icon
    if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(px, w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32)) {
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }
    stbi_image_free(px);
}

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
