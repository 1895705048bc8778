#pragma once
// The table's theme and settings panel. Only the field the throw controller
// sets is here so far.
#include "platform/engine/Component.h"

namespace velkoda {

class ThemeManager : public Behaviour<ThemeManager> {
  public:
    int OnlineOrOffline = 0; // 1 on the online table: the panel does not pause the game
};

} // namespace velkoda
