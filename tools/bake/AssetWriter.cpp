/*
 * Turns canvases and sound samples into file contents in memory, then passes them to bytes(),
 * which creates the folder, writes the file and records its size. png() builds on pngOnly() and
 * adds the texture file. writeManifest() lists only what has been recorded by then, so it has to
 * follow the last write.
 */
#include "AssetWriter.h"

#include "Wav.h"

#include "platform/image/TextureFile.h"

#include <stb_image_write.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace velkoda::bake {

namespace {
// The PNG encoder may hand over its output in several pieces, so each is added to the end. The
// context must be the byte vector that pngOnly passes.
void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* p = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}
} // namespace

AssetWriter::AssetWriter(std::filesystem::path outDir) : outDir_(std::move(outDir)) {}

void AssetWriter::png(const std::string& relPath, const Canvas& canvas) {
    pngOnly(relPath, canvas);
    const std::vector<std::uint8_t> rgba = canvas.toRgba8();
    bytes(image::TexturePathFor(relPath),
          image::EncodeTextureFile(rgba.data(), canvas.width(), canvas.height()));
}

void AssetWriter::pngOnly(const std::string& relPath, const Canvas& canvas) {
    const std::vector<std::uint8_t> rgba = canvas.toRgba8();
    std::vector<std::uint8_t> encoded;
    // Four channels per pixel with no padding between rows: a 256-pixel-wide canvas has a stride
    // of 1024 bytes.
    if (!stbi_write_png_to_func(appendBytes, &encoded, canvas.width(), canvas.height(), 4, rgba.data(),
                                canvas.width() * 4))
        throw std::runtime_error("cannot encode " + relPath);
    bytes(relPath, encoded);
}

void AssetWriter::wav(const std::string& relPath, const std::vector<float>& samples, int sampleRate) {
    bytes(relPath, encodeWav16Mono(samples, sampleRate));
}

void AssetWriter::bytes(const std::string& relPath, const std::vector<std::uint8_t>& data) {
    const std::filesystem::path target = outDir_ / relPath;
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out) throw std::runtime_error("cannot write " + target.string());
    // Recorded only after the check above, so a write that failed there gets no entry; writing the
    // same path again replaces its size.
    written_[relPath] = data.size();
}

void AssetWriter::writeManifest() {
    std::ostringstream text;
    for (const auto& [path, size] : written_)
        text << path << ' ' << size << '\n';
    const std::string s = text.str();
    // Written directly rather than through bytes(), so the manifest does not list itself.
    const std::filesystem::path target = outDir_ / "manifest.txt";
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out << s;
    if (!out) throw std::runtime_error("cannot write " + target.string());
}

} // namespace velkoda::bake
