#include "WebPicture.h"

#include <webp/decode.h>
#include <webp/encode.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace velkoda::bake {

namespace {

// The lossy qualities tried, highest first: the lowest that still looks the
// same is taken, if it is much smaller than the lossless coding (flat
// drawings, the UI's icons, avatars and symbols, code losslessly in about
// the same bytes or fewer).
constexpr int kQualities[] = {95, 90, 85, 80};
constexpr double kLossyAtMost = 0.8;

std::vector<std::uint8_t> Encode(const std::vector<std::uint8_t>& rgba, int width, int height, bool lossless,
                                 int quality) {
    WebPConfig config;
    if (!WebPConfigInit(&config)) throw std::runtime_error("libwebp: version mismatch");
    config.lossless = lossless ? 1 : 0;
    config.quality = static_cast<float>(quality);
    config.method = 4;       // 6 saves a percent for several times the time
    config.thread_level = 0; // one thread: the same bytes every time
    config.exact = 0;        // colour under transparent pixels is free (the game premultiplies)
    WebPPicture picture;
    if (!WebPPictureInit(&picture)) throw std::runtime_error("libwebp: version mismatch");
    picture.use_argb = lossless ? 1 : 0;
    picture.width = width;
    picture.height = height;
    if (!WebPPictureImportRGBA(&picture, rgba.data(), width * 4))
        throw std::runtime_error("libwebp: out of memory");
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    const bool ok = WebPEncode(&config, &picture) != 0;
    WebPPictureFree(&picture);
    std::vector<std::uint8_t> out(writer.mem, writer.mem + writer.size);
    WebPMemoryWriterClear(&writer);
    if (!ok) throw std::runtime_error("libwebp: cannot encode a picture");
    return out;
}

std::vector<std::uint8_t> Decode(const std::vector<std::uint8_t>& webp, int width, int height) {
    int w = 0, h = 0;
    std::uint8_t* px = WebPDecodeRGBA(webp.data(), webp.size(), &w, &h);
    if (!px || w != width || h != height) {
        WebPFree(px);
        throw std::runtime_error("libwebp: cannot decode what it encoded");
    }
    std::vector<std::uint8_t> out(px, px + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    WebPFree(px);
    return out;
}

} // namespace

double PremultipliedPsnr(const std::uint8_t* a, const std::uint8_t* b, std::size_t pixels) {
    double sum = 0;
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* p = a + i * 4;
        const std::uint8_t* q = b + i * 4;
        if (p[3] != q[3]) return 0; // the alpha channel is kept exactly, or not at all
        for (int c = 0; c < 3; ++c) {
            const double d = (static_cast<double>(p[c]) - q[c]) * p[3] / 255.0;
            sum += d * d;
        }
    }
    if (sum == 0) return std::numeric_limits<double>::infinity();
    return 10 * std::log10(255.0 * 255.0 / (sum / (static_cast<double>(pixels) * 3)));
}

WebPicture EncodeWebPicture(const std::vector<std::uint8_t>& rgba, int width, int height) {
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (rgba.size() != pixels * 4) throw std::runtime_error("a picture's pixels do not match its size");
    WebPicture best{Encode(rgba, width, height, true, 100), 0, std::numeric_limits<double>::infinity()};
    const double lossyAtMost = kLossyAtMost * static_cast<double>(best.bytes.size());
    for (int quality : kQualities) {
        std::vector<std::uint8_t> lossy = Encode(rgba, width, height, false, quality);
        const double psnr = PremultipliedPsnr(rgba.data(), Decode(lossy, width, height).data(), pixels);
        if (psnr < kMinPsnr) break;
        if (static_cast<double>(lossy.size()) <= lossyAtMost) best = {std::move(lossy), quality, psnr};
    }
    return best;
}

std::string WebPicturePathFor(const std::string& picture) {
    const auto dot = picture.rfind('.');
    return (dot == std::string::npos ? picture : picture.substr(0, dot)) + ".webp";
}

} // namespace velkoda::bake
