/*
 * Turns canvases and samples into encoded files, with every file except the manifest going through
 * bytes(), which also records its size. png() writes two files at once and queues the third as a
 * future in pending_, so that file exists only after writeManifest() has run. Worker threads only
 * encode; disk writes and changes to written_ stay on the calling thread, which is why neither
 * needs a lock.
 */
#include "AssetWriter.h"

#include "Wav.h"
#include "WebPicture.h"

#include "platform/image/TextureFile.h"

#include <stb_image_write.h>

#include <algorithm>
#include <fstream>
#include <semaphore>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace velkoda::bake {

namespace {
// At most this many encodes at once (the build machine is shared).
std::counting_semaphore<6>
    g_encoders(static_cast<std::ptrdiff_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 6u)));

// Appends rather than assigns, so the PNG comes out whole however many chunks stb delivers it in.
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
    // The lambda owns a copy of the pixels and the size, so the caller may change or destroy the
    // canvas at once.
    pending_.emplace_back(WebPicturePathFor(relPath),
                          std::async(std::launch::async, [rgba, w = canvas.width(), h = canvas.height()] {
                              // Each queued picture has its own task, which waits here for a slot:
                              // 4 hardware threads give 4 slots, 16 give 6, and an unknown count
                              // of 0 gives 1.
                              g_encoders.acquire();
                              struct Release {
                                  // Gives the slot back even when encoding throws; otherwise later
                                  // tasks could wait forever.
                                  ~Release() { g_encoders.release(); }
                              } release;
                              return EncodeWebPicture(rgba, w, h).bytes;
                          }));
}

// get() blocks until that picture is encoded and rethrows an exception from its task here.
void AssetWriter::finishPending() {
    for (auto& [path, encoded] : pending_)
        bytes(path, encoded.get());
    pending_.clear();
}

void AssetWriter::pngOnly(const std::string& relPath, const Canvas& canvas) {
    const std::vector<std::uint8_t> rgba = canvas.toRgba8();
    std::vector<std::uint8_t> encoded;
    if (!stbi_write_png_to_func(appendBytes, &encoded, canvas.width(), canvas.height(), 4, rgba.data(),
                                canvas.width() * 4))
        throw std::runtime_error("cannot encode " + relPath);
    bytes(relPath, encoded);
}

void AssetWriter::wav(const std::string& relPath, const std::vector<float>& samples, int sampleRate) {
    bytes(relPath, encodeWav16Mono(samples, sampleRate));
}

// Writing the same relPath again replaces the file and its recorded size, leaving one manifest
// entry.
void AssetWriter::bytes(const std::string& relPath, const std::vector<std::uint8_t>& data) {
    const std::filesystem::path target = outDir_ / relPath;
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out) throw std::runtime_error("cannot write " + target.string());
    written_[relPath] = data.size();
}

void AssetWriter::writeManifest() {
    // Must come first, or the queued pictures would be missing from the list.
    finishPending();
    std::ostringstream text;
    for (const auto& [path, size] : written_)
        text << path << ' ' << size << '\n';
    const std::string s = text.str();
    const std::filesystem::path target = outDir_ / "manifest.txt";
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out << s;
    if (!out) throw std::runtime_error("cannot write " + target.string());
}

} // namespace velkoda::bake
