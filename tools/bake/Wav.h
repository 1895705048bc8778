#pragma once
// 16-bit PCM mono RIFF/WAVE encoding, written by hand.

#include <cstdint>
#include <vector>

namespace velkoda::bake {

// Samples in [-1, 1]; values outside are clipped.
std::vector<std::uint8_t> encodeWav16Mono(const std::vector<float>& samples, int sampleRate);

} // namespace velkoda::bake
