#include "table/TableZone.h"

#include "platform/engine/GameObject.h"
#include "table/DieBody.h"

namespace velkoda {

std::string TableZone::ZoneTag() const {
    const std::string& name = Object().Name();
    return name == "Top" || name == "Left" || name == "Right" ? name : "Center";
}

void TableZone::OnTriggerEnter(GameObject& other) {
    if (other.Name().find("Dice") == std::string::npos) return;
    // A "Dice" object without a die component has nothing to tag.
    if (auto* die = other.GetComponent<DieBody>()) die->lastZone = ZoneTag();
}

} // namespace velkoda
