#pragma once
// Pictures through the platform's own image coding (one backend each):
// the desktop decodes and writes PNG files itself (desktop/Pictures.cpp,
// stb); the browser uploads what the page's loader had the browser's own
// decoder make of the streamed picture (browser/BrowserPictures.cpp), and
// writes none.
#include "platform/device/TextureCache.h"

#include <string>
#include <vector>

namespace velkoda::gfx {

enum class PictureLoad {
    Loaded,  // `out` holds it, mipmapped and premultiplied
    NotYet,  // it is on its way (the browser's streamed assets): ask again later
    Missing, // there is none, or it cannot be read (`why` says)
};
PictureLoad LoadPicture(const std::string& assetDir, const std::string& asset, Texture& out,
                        std::string& why);

// Writes RGBA8 pixels (rows top first) as a PNG file; false when it cannot.
bool WritePng(const std::string& path, const std::vector<unsigned char>& rgba, int width, int height);

} // namespace velkoda::gfx
