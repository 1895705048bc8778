#pragma once
// The online symbol display. Only the field the throw controller reaches is
// here so far.
#include "platform/engine/Component.h"

namespace velkoda {

class QuiltoOnlineMethodAdjuster : public Behaviour<QuiltoOnlineMethodAdjuster> {
  public:
    GameObject* ClientQuiltoButtonOption = nullptr; // the symbol choice of the player who does not throw
};

} // namespace velkoda
