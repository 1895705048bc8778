#include "platform/share/ShareBridge.h"

namespace velkoda::share {

#ifndef __ANDROID__
std::unique_ptr<ShareBridge> CreatePlatformShareBridge() {
    return std::make_unique<DesktopShareBridge>();
}
#endif

} // namespace velkoda::share
