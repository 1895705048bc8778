#pragma once
// A zone of the table. A die entering it is tagged with the zone: "Top",
// "Left" or "Right" by the zone object's exact name, any other name counts
// as "Center". The die keeps the tag of the last zone it entered.
#include "platform/engine/Component.h"

#include <string>

namespace velkoda {

class TableZone : public Behaviour<TableZone> {
  public:
    void OnTriggerEnter(GameObject& other) override;
    std::string ZoneTag() const;
};

} // namespace velkoda
