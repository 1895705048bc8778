#pragma once
// Small clips of known frames for the video tests: frame i is one flat
// grey of level 16 + 6·i, so a decoded picture tells which frame it is even
// after lossy coding.
#include "platform/video/VideoEncoder.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace velkoda::testing {

inline int LevelOf(int frame) {
    return 16 + 6 * frame;
}

inline bool WriteTestClip(const std::string& path, int frames, int fps = 10, int w = 64, int h = 48) {
    VideoEncoder enc;
    if (!enc.Open(path, w, h, fps, 400'000, 6)) return false;
    std::vector<unsigned char> rgba(static_cast<std::size_t>(w * h * 4));
    for (int i = 0; i < frames; ++i) {
        for (std::size_t p = 0; p < rgba.size(); p += 4) {
            rgba[p] = rgba[p + 1] = rgba[p + 2] = static_cast<unsigned char>(LevelOf(i));
            rgba[p + 3] = 255;
        }
        if (!enc.AddFrame(rgba)) return false;
    }
    return enc.Finish();
}

// The frame a decoded flat picture shows, from its centre pixel.
inline int FrameShown(const std::vector<unsigned char>& rgba, int w, int h) {
    std::size_t centre =
        (static_cast<std::size_t>(h / 2) * static_cast<std::size_t>(w) + static_cast<std::size_t>(w / 2)) * 4;
    int level = rgba[centre + 1];
    return static_cast<int>(std::lround((level - 16) / 6.0));
}

} // namespace velkoda::testing
