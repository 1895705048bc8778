/*
 * Draws lines of text with SDL_ttf and keeps them as GL textures. Font opens each size and weight
 * on first use, Width and LineHeight measure with it, and Get renders a line once and then hands
 * out the stored texture. Get stamps entries with the frame number that EndFrame advances, and
 * EndFrame frees those left unused too long. A GL context must be current for Get, EndFrame and
 * the destructor.
 */
#include "platform/device/TextCache.h"

#include "platform/engine/Log.h"

#include <GLES3/gl3.h>
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace velkoda::gfx {

namespace {
constexpr std::uint64_t kKeepFrames = 300; // about five seconds at 60 frames a second
constexpr const char* kSystemFonts = "/usr/share/fonts/truetype/dejavu/";

// The game's own fonts come before the system's. An empty result means neither folder has the
// file.
std::string FindFont(const std::string& assetDir, const char* file) {
    for (const std::string& dir : {assetDir + "/fonts/", std::string(kSystemFonts)}) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(dir + file, ec)) return dir + file;
    }
    return {};
}
} // namespace

TextCache::TextCache(const std::string& assetDir) {
    if (!TTF_WasInit() && TTF_Init() != 0) {
        Log::Engine(LogLevel::Error, std::string("SDL_ttf: ") + TTF_GetError() + "; no text will be drawn");
        return;
    }
    regularPath_ = FindFont(assetDir, "DejaVuSans.ttf");
    boldPath_ = FindFont(assetDir, "DejaVuSans-Bold.ttf");
    // A missing weight borrows the other's file, so regularPath_ is empty only when both are
    // missing; HasFont and Font rely on that.
    if (boldPath_.empty()) boldPath_ = regularPath_;
    if (regularPath_.empty()) regularPath_ = boldPath_;
    if (regularPath_.empty())
        Log::Engine(LogLevel::Error, "no DejaVu Sans font in " + assetDir + "/fonts or " + kSystemFonts +
                                         " (fonts-dejavu-core); no text will be drawn");
}

TextCache::~TextCache() {
    for (auto& [key, e] : textures_)
        if (e.texture.id) glDeleteTextures(1, &e.texture.id);
    for (auto& [key, f] : fonts_)
        if (f) TTF_CloseFont(static_cast<TTF_Font*>(f));
    if (TTF_WasInit()) TTF_Quit();
}

void* TextCache::Font(int px, bool bold) {
    if (regularPath_.empty()) return nullptr;
    auto key = std::make_pair(px, bold);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont((bold ? boldPath_ : regularPath_).c_str(), px);
    if (!f)
        Log::Engine(LogLevel::Warning, std::string("SDL_ttf: ") + TTF_GetError());
    else
        TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    // A font that failed to open is stored as null too, so the warning comes once per size and
    // weight and not with every call.
    fonts_.emplace(key, f);
    return f;
}

// Size, weight, then text: bold "Hi" at 16 px is "16b:Hi". The letter ends the number, so text
// that starts with digits cannot be mistaken for another size.
std::string TextCache::Key(const std::string& text, int px, bool bold) {
    return std::to_string(px) + (bold ? "b:" : "r:") + text;
}

float TextCache::Width(const std::string& text, int px, bool bold) {
    if (text.empty()) return 0;
    auto* f = static_cast<TTF_Font*>(Font(px, bold));
    // Without a font the width is a guess from the bytes, not the characters: 10 bytes at 20 px
    // give 110.
    if (!f) return static_cast<float>(text.size()) * static_cast<float>(px) * 0.55f;
    std::string key = Key(text, px, bold);
    if (auto it = widths_.find(key); it != widths_.end()) return it->second;
    if (widths_.size() > 20000) widths_.clear(); // measuring is cheap; the table must not grow without end
    int w = 0, h = 0;
    TTF_SizeUTF8(f, text.c_str(), &w, &h);
    return widths_[key] = static_cast<float>(w);
}

float TextCache::LineHeight(int px, bool bold) {
    auto* f = static_cast<TTF_Font*>(Font(px, bold));
    return f ? static_cast<float>(TTF_FontHeight(f)) : static_cast<float>(px) * 1.17f;
}

// The reference stays valid while other lines are added, but not after EndFrame has dropped the
// entry. Failures return none_ and are not stored, so the next call tries again.
const Texture& TextCache::Get(const std::string& text, int px, bool bold) {
    std::string key = Key(text, px, bold);
    auto it = textures_.find(key);
    if (it != textures_.end()) {
        it->second.lastUsed = frame_;
        return it->second.texture;
    }
    auto* f = static_cast<TTF_Font*>(Font(px, bold));
    if (!f || text.empty()) return none_;
    SDL_Surface* s = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) return none_;
    // The blended text is 32 bits a pixel; read as R G B A bytes here
    // rather than through SDL's surface conversion, which would bring all of
    // SDL's blitters into the browser's download for this one use.
    if (s->format->BytesPerPixel != 4 || SDL_LockSurface(s) != 0) {
        SDL_FreeSurface(s);
        return none_;
    }
    std::vector<unsigned char> px4(static_cast<std::size_t>(s->w * s->h * 4));
    for (int y = 0; y < s->h; ++y) {
        // Rows are stepped by pitch, in bytes, because SDL may pad them beyond the width; px4 is
        // packed without gaps.
        const auto* row =
            reinterpret_cast<const Uint32*>(static_cast<const unsigned char*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            unsigned char* out = &px4[static_cast<std::size_t>((y * s->w + x) * 4)];
            SDL_GetRGBA(row[x], s->format, &out[0], &out[1], &out[2], &out[3]);
        }
    }
    SDL_UnlockSurface(s);
    Entry e;
    e.texture = UploadRgba(px4.data(), s->w, s->h, false);
    e.lastUsed = frame_;
    SDL_FreeSurface(s);
    return textures_.emplace(key, e).first->second.texture;
}

void TextCache::EndFrame() {
    ++frame_;
    // Sweeps every 60th frame only, so an entry can outlive the limit a little: one last used in
    // frame 10 survives the sweep at 300 and goes at 360.
    if (frame_ % 60 != 0) return;
    std::erase_if(textures_, [&](auto& kv) {
        if (frame_ - kv.second.lastUsed <= kKeepFrames) return false;
        // Freed before the entry is erased, since the entry holds the only record of the id.
        glDeleteTextures(1, &kv.second.texture.id);
        return true;
    });
}

} // namespace velkoda::gfx
