/*
 * Loads the clip decoder module with dlopen when the first clip is asked for and keeps its factory
 * function for the rest of the run. Without a usable module one warning is logged and requests
 * give null, which VideoPlayer treats as a clip that did not open.
 */
#include "platform/engine/Log.h"
#include "platform/video/VideoClipFactory.h"
#include "platform/video/desktop/ClipDecoderModule.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace velkoda {

namespace {

using MakeClip = VideoClip* (*)();

// Beside the program (a build's bin/), else lib/games/velkoda/ of its prefix.
MakeClip LoadDecoder() {
    std::error_code ec;
    const auto exeDir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    std::string why = "not found";
    for (const auto& path :
         {exeDir / kClipDecoderFile, exeDir / ".." / "lib" / "games" / "velkoda" / kClipDecoderFile}) {
        if (!std::filesystem::exists(path, ec)) continue;
        // The handle stays open on success, because the returned function and the code of the
        // clips it makes live in the module.
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            why = dlerror();
            continue;
        }
        void* entry = dlsym(module, kClipDecoderEntry);
        if (!entry) {
            why = path.string() + " has no " + kClipDecoderEntry;
            continue;
        }
        MakeClip make = nullptr;
        // dlsym gives an object pointer; copying its bytes yields the function pointer without a
        // cast between the two kinds.
        std::memcpy(&make, &entry, sizeof make);
        return make;
    }
    Log::Engine(LogLevel::Warning, std::string("no video decoder (") + kClipDecoderFile + ": " + why +
                                       "); clips are not played");
    return nullptr;
}

} // namespace

std::unique_ptr<VideoClip> NewVideoClip() {
    static const MakeClip make = LoadDecoder(); // once a run
    return std::unique_ptr<VideoClip>(make ? make() : nullptr);
}

} // namespace velkoda
