#include "table/DirectiontellingScript.h"

#include "platform/engine/GameObject.h"
#include "table/JoinedDiceBurst.h"

namespace velkoda {

std::string DirectiontellingScript::ZoneTag() const {
    const std::string& name = Object().Name();
    return name == "Top" || name == "Left" || name == "Right" ? name : "Center";
}

void DirectiontellingScript::OnTriggerEnter(GameObject& other) {
    if (other.Name().find("Dice") == std::string::npos) return;
    // A "Dice" object without a die component has nothing to tag.
    if (auto* die = other.GetComponent<JoinedDiceBurst>()) die->MyDirection = ZoneTag();
}

} // namespace velkoda
