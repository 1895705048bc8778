// What the operating system says about the network (desktop and phones):
// an interface other than loopback that is up and has an address. A game
// that is no page has no page site and nothing to warn about.
#include "platform/net/PageSite.h"
#include "platform/net/SystemReachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace velkoda::net {

bool SystemReachability::SystemHasNetwork() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    bool found = false;
    for (const ifaddrs* i = list; i && !found; i = i->ifa_next) {
        if (!i->ifa_addr || (i->ifa_flags & IFF_LOOPBACK) || !(i->ifa_flags & IFF_UP) ||
            !(i->ifa_flags & IFF_RUNNING))
            continue;
        // An address of its own: an interface that is only up (no address) carries nothing.
        const auto family = i->ifa_addr->sa_family;
        found = family == AF_INET || family == AF_INET6;
    }
    ::freeifaddrs(list);
    return found;
}

std::string PageSite() {
    return {};
}

std::string PageLink() {
    return {};
}

void WarnIfInsecurePage() {}

} // namespace velkoda::net
