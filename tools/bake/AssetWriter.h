#pragma once
// Writes the baked files under one output folder and remembers each one with its
// byte size for manifest.txt.

#include "Canvas.h"

#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velkoda::bake {

class AssetWriter {
  public:
    explicit AssetWriter(std::filesystem::path outDir);

    // Relative paths use '/', e.g. "symbols/symbol1.png". Failures throw.
    // A picture the game draws: the PNG and, beside it, its texture ready
    // to upload ("symbols/symbol1.tex", see platform/image/TextureFile.h)
    // and the browser's copy ("symbols/symbol1.webp", see WebPicture.h).
    void png(const std::string& relPath, const Canvas& canvas);
    // A picture only for other tools (the clip, the desktop's icons): the PNG alone.
    void pngOnly(const std::string& relPath, const Canvas& canvas);
    void wav(const std::string& relPath, const std::vector<float>& samples, int sampleRate);
    void bytes(const std::string& relPath, const std::vector<std::uint8_t>& data);
    // Writes what is still being encoded, then manifest.txt: one "path size"
    // line per file, sorted by path.
    void writeManifest();

    const std::map<std::string, std::uintmax_t>& written() const { return written_; }

  private:
    // The browser's copies are encoded on a few threads of their own while
    // the bake draws on; each file's bytes depend on its picture alone.
    void finishPending();

    std::filesystem::path outDir_;
    std::map<std::string, std::uintmax_t> written_;
    std::vector<std::pair<std::string, std::future<std::vector<std::uint8_t>>>> pending_;
};

} // namespace velkoda::bake
