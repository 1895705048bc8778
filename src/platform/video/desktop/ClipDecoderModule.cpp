/*
 * Exports one unmangled, visible factory function, which the loader finds by name.
 */
#include "platform/video/desktop/ClipDecoderModule.h"

#include "platform/video/FfmpegVideoClip.h"

extern "C" __attribute__((visibility("default"))) velkoda::VideoClip* velkoda_new_clip_decoder() {
    return new velkoda::FfmpegVideoClip();
}
