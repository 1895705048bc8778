/*
 * Finds the record by searching the world's objects, not through a stored pointer, and settles
 * which one the menu uses when several exist.
 */
#include "common/CrossSceneRecord.h"

namespace velkoda {

CrossSceneRecord* CrossSceneRecord::Find(const World& world) {
    GameObject* o = world.Find(kName);
    return o ? o->GetComponent<CrossSceneRecord>() : nullptr;
}

CrossSceneRecord* ChooseMenuRecord(World& world, CrossSceneRecord* own) {
    std::vector<GameObject*> tagged = world.FindGameObjectsWithTag(CrossSceneRecord::kName);
    if (tagged.empty()) return own;
    if (tagged.size() == 1) {
        if (own) world.DontDestroyOnLoad(own->Object());
        return own;
    }
    // Tagged objects without a record, or with an empty mode, are passed over.
    for (GameObject* o : tagged)
        if (auto* c = o->GetComponent<CrossSceneRecord>(); c && !c->mode.empty()) return c;
    return own;
}

} // namespace velkoda
