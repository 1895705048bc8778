/*
 * Supplies the bridge factory where neither Android nor Emscripten is the target.
 */
#include "platform/share/ShareBridge.h"

namespace velkoda::share {

#if !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
std::unique_ptr<ShareBridge> CreatePlatformShareBridge() {
    return std::make_unique<DesktopShareBridge>();
}
#endif

} // namespace velkoda::share
