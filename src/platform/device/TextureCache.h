#pragma once
// Textures by asset name, loaded once: the baked texture beside the picture
// ("ui/circle.tex" for "ui/circle.png"; premultiplied, every mip level) is
// uploaded as it stands; without one (or when it is damaged, which is
// logged) the picture comes from the platform's decoder (Pictures.h): the
// PNG decoded, premultiplied and mipmapped here, or in the browser the page's
// decoded copy. A picture still being streamed shows its fallback until it
// is in. A missing or broken file never stops the game:
// 3D materials fall back to plain white (the material colour shows), UI
// pictures to a built-in placeholder, the die to a built-in atlas with pips.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace velkoda::image {
struct MipLevel;
}

namespace velkoda::gfx {

struct Texture {
    unsigned id = 0;
    int width = 0, height = 0;
    bool loaded = false; // false: a fallback stands in for a missing file
    bool mipmapped = false;
};

class TextureCache {
  public:
    explicit TextureCache(std::string assetDir);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    enum class Fallback { White, Placeholder };
    const Texture& Get(const std::string& asset, Fallback fallback);
    // The die's atlas: `asset`, else dice/die_atlas.png, else the built-in one.
    const Texture& DieAtlas(const std::string& asset);
    const Texture& White() { return white_; }
    std::size_t Size() const { return textures_.size(); }
    // Counts the pictures loaded so far: a frame that shows a fallback
    // looks different once its picture has come.
    std::uint64_t Generation() const { return generation_; }

  private:
    enum class Found { Yes, NotYet, No };
    Found Load(const std::string& asset, Texture& out);
    void WarnOnce(const std::string& asset, const std::string& why);

    std::string assetDir_;
    std::unordered_map<std::string, Texture> textures_; // missing files are remembered too
    std::unordered_set<std::string> warned_;
    Texture white_, placeholder_, pipAtlas_;
    std::uint64_t generation_ = 0;
};

// Uploads RGBA8 pixels (rows top first) with mipmaps; premultiplies alpha in place.
Texture UploadRgba(unsigned char* rgba, int width, int height, bool mipmaps);
// Uploads a baked texture's levels as they are (premultiplied).
Texture UploadLevels(const std::vector<image::MipLevel>& levels);

} // namespace velkoda::gfx
