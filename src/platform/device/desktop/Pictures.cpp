// The desktop's pictures: PNG files decoded and written with stb.
#include "platform/device/Pictures.h"

#include <stb_image.h>
#include <stb_image_write.h>

namespace velkoda::gfx {

// `out` is assigned only on success and `why` only on failure, so each is meaningful for just one
// of the two results.
PictureLoad LoadPicture(const std::string& assetDir, const std::string& asset, Texture& out,
                        std::string& why) {
    int w = 0, h = 0, n = 0;
    const std::string path = assetDir + "/" + asset;
    // The 4 asks for RGBA whatever the file holds; `n` receives the file's own channel count.
    unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!px) {
        why = "cannot load " + path + " (" + stbi_failure_reason() + ")";
        return PictureLoad::Missing;
    }
    out = UploadRgba(px, w, h, true);
    stbi_image_free(px);
    return PictureLoad::Loaded;
}

// `rgba` must hold width * height * 4 bytes, rows tightly packed.
bool WritePng(const std::string& path, const std::vector<unsigned char>& rgba, int width, int height) {
    return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

} // namespace velkoda::gfx
