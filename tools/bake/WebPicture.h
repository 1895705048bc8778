#pragma once
// The browser's copy of a picture the game draws, in WebP, which the
// browser's own image decoder reads: lossy where that is much smaller and
// still looks the same (at least kMinPsnr over the premultiplied colour, the
// way the game draws it, with the alpha channel kept exactly), else
// lossless. The PNG stays the desktop's and the tools' picture.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velkoda::bake {

inline constexpr double kMinPsnr = 40.0;

struct WebPicture {
    std::vector<std::uint8_t> bytes;
    int quality = 0; // of the lossy coding; 0 when lossless
    double psnr = 0; // decoded against the original (infinite when lossless)
};

// Straight-alpha RGBA8, rows top first. The same pixels give the same bytes.
WebPicture EncodeWebPicture(const std::vector<std::uint8_t>& rgba, int width, int height);

// Peak signal to noise ratio (dB) of two straight-alpha RGBA8 pictures of
// `pixels` pixels, over their premultiplied colour; 0 when their alpha
// channels differ at all (infinite when they are the same pictures).
double PremultipliedPsnr(const std::uint8_t* a, const std::uint8_t* b, std::size_t pixels);

// "ui/circle.png" -> "ui/circle.webp".
std::string WebPicturePathFor(const std::string& picture);

} // namespace velkoda::bake
