/*
 * Answers from the forced mode or, in Auto, by asking the system anew on each call.
 */
#include "platform/net/SystemReachability.h"

namespace velkoda::net {

bool SystemReachability::IsInternetAvailable() const {
    switch (mode_) {
    case Mode::Online:
        return true;
    case Mode::Offline:
        return false;
    case Mode::Auto:
        break;
    }
    return SystemHasNetwork();
}

std::optional<SystemReachability::Mode> SystemReachability::ParseMode(std::string_view text) {
    // The match is exact: "Online" yields nullopt, which OnlineStack then treats as Auto.
    if (text == "auto") return Mode::Auto;
    if (text == "online") return Mode::Online;
    if (text == "offline") return Mode::Offline;
    return std::nullopt;
}

} // namespace velkoda::net
