// The browser host: frames come from emscripten's main loop on
// requestAnimationFrame, and the app data folder is an IDBFS mount that the
// page's storage bridge (storage-bridge.js) loads before the game starts and
// copies back to IndexedDB after every write. The assets arrive in packs
// the page streams (asset-bridge.js puts their files in place).
#include "platform/engine/Files.h"
#include "platform/engine/Host.h"

#include <emscripten.h>

#include <utility>

namespace velkoda::host {

namespace {

std::function<void(bool)>& PendingReady() {
    static std::function<void(bool)> ready;
    return ready;
}

std::function<bool()>& Frame() {
    static std::function<bool()> frame;
    return frame;
}

// clang-format off
EM_JS(void, velkoda_page_ended, (), {
    if (Module.velkodaPage && Module.velkodaPage.ended) Module.velkodaPage.ended();
});
// clang-format on

// The game quit (the back key on the table, as a phone's app would close):
// the frames stop and the page offers to start again.
void OneFrame() {
    if (Frame()()) return;
    emscripten_cancel_main_loop();
    velkoda_page_ended();
}

} // namespace

// clang-format off
EM_JS(int, velkoda_scene_assets_ready, (const char* scene), {
    return Module.velkodaAssets ? Module.velkodaAssets.sceneReady(UTF8ToString(scene)) : 1;
});
EM_JS(void, velkoda_storage_mount, (const char* dir), {
    Module.velkodaStorage.mount(UTF8ToString(dir));
});
EM_JS(void, velkoda_storage_flush, (), {
    Module.velkodaStorage.flush();
});
// clang-format on

extern "C" EMSCRIPTEN_KEEPALIVE void velkoda_storage_ready(int kept) {
    auto ready = std::move(PendingReady());
    PendingReady() = nullptr;
    if (kept) SetFileWriteListener([](const std::string&) { velkoda_storage_flush(); });
    if (ready) ready(kept != 0);
}

void PrepareDataDir(const std::string& dir, std::function<void(bool kept)> ready) {
    PendingReady() = std::move(ready);
    velkoda_storage_mount(dir.c_str());
}

// The page's loader (web/loader.js) knows which packs of assets each scene
// needs, which are in, and fetches the others when asked.
bool SceneAssetsReady(const std::string& scene) {
    return velkoda_scene_assets_ready(scene.c_str()) != 0;
}

void RunFrames(std::function<bool()> frame, bool) {
    Frame() = std::move(frame);
    // 0 frames a second: the browser's own rate (requestAnimationFrame); do
    // not simulate an infinite loop, main() has returned already.
    emscripten_set_main_loop(OneFrame, 0, 0);
}

} // namespace velkoda::host
