// The desktop (and phone) host: the program's own frame loop, and a data
// folder that is simply a folder.
#include "platform/engine/Host.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace velkoda::host {

void PrepareDataDir(const std::string& dir, std::function<void(bool kept)> ready) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    ready(true);
}

// Every asset lies in the folder beside the program.
bool SceneAssetsReady(const std::string&) {
    return true;
}

void RunFrames(std::function<bool()> frame, bool pace) {
    using clock = std::chrono::steady_clock;
    for (;;) {
        const auto start = clock::now();
        if (!frame()) return;
        if (pace) std::this_thread::sleep_until(start + std::chrono::microseconds(16667));
    }
}

} // namespace velkoda::host
