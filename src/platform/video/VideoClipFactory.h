#pragma once
// The video clip of this build's backend: FFmpeg's decoder on the desktop,
// the browser's own <video> decoder in the browser (BrowserVideoClip.cpp).
#include "platform/engine/Device.h"

#include <memory>

namespace velkoda {

std::unique_ptr<VideoClip> NewVideoClip();

} // namespace velkoda
