#pragma once
// The desktop's clip decoder lives in a module of its own
// (velkoda_clip_decoder.so beside the game, or in lib/games/velkoda/ of the
// prefix it is installed into), loaded when the first clip plays.
#include "platform/engine/Device.h"

namespace velkoda {

inline constexpr const char* kClipDecoderFile = "velkoda_clip_decoder.so";
inline constexpr const char* kClipDecoderEntry = "velkoda_new_clip_decoder";

} // namespace velkoda

// A new FFmpeg clip; the caller owns it.
extern "C" velkoda::VideoClip* velkoda_new_clip_decoder();
