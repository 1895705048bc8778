// The share bridge of the desktop: no phone's package list, so the game says
// the messaging app is missing, and nothing is sent.
#include "platform/share/ShareBridge.h"

namespace velkoda::share {

std::unique_ptr<ShareBridge> CreatePlatformShareBridge() {
    return std::make_unique<DesktopShareBridge>();
}

} // namespace velkoda::share
