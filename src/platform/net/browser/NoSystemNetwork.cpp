// The browser build reports no network until its clients can use one, so the
// menu offers local play only, as the desktop game does offline.
#include "platform/net/SystemReachability.h"

namespace velkoda::net {

bool SystemReachability::SystemHasNetwork() {
    return false;
}

} // namespace velkoda::net
