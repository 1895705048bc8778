#pragma once
// Text through SDL2_ttf: DejaVu Sans (regular and bold) at any pixel size,
// one texture per (text, size, boldness), white so that one texture serves
// every colour (the UI shader tints it). Entries unused for a while are
// dropped, so changing numbers do not pile up textures.
#include "platform/device/TextureCache.h"

#include <map>
#include <string>
#include <unordered_map>

namespace velkoda::gfx {

class TextCache {
  public:
    explicit TextCache(const std::string& assetDir);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    bool HasFont() const { return !regularPath_.empty(); }
    float Width(const std::string& text, int px, bool bold);
    float LineHeight(int px, bool bold);
    // The rendered line; id 0 when nothing can be drawn.
    const Texture& Get(const std::string& text, int px, bool bold);
    // Called once a frame: forgets what was not used for a few seconds.
    void EndFrame();
    std::size_t Size() const { return textures_.size(); }

  private:
    struct Entry {
        Texture texture;
        std::uint64_t lastUsed = 0;
    };
    void* Font(int px, bool bold); // TTF_Font*
    static std::string Key(const std::string& text, int px, bool bold);

    std::string regularPath_, boldPath_;
    std::map<std::pair<int, bool>, void*> fonts_;
    std::unordered_map<std::string, Entry> textures_;
    std::unordered_map<std::string, float> widths_;
    Texture none_;
    std::uint64_t frame_ = 0;
};

} // namespace velkoda::gfx
