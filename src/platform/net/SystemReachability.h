#pragma once
// Network reachability from the operating system: available when an
// interface other than loopback is up and has an address. The setting
// "online"/"offline" forces the answer; "auto" asks the system each time.
#include "platform/net/Database.h"

#include <optional>
#include <string_view>

namespace velkoda::net {

class SystemReachability final : public Reachability {
  public:
    enum class Mode { Auto, Online, Offline };
    explicit SystemReachability(Mode mode = Mode::Auto) : mode_(mode) {}

    bool IsInternetAvailable() const override;

    // "auto", "online", "offline"; empty for anything else.
    static std::optional<Mode> ParseMode(std::string_view text);
    // What the system says, whatever the mode.
    static bool SystemHasNetwork();

  private:
    Mode mode_;
};

} // namespace velkoda::net
