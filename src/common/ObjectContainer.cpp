/*
 * Finds the record by object name for the table scenes, but by tag when the menu chooses one, so
 * an object has to carry both to be seen by both.
 */
#include "common/ObjectContainer.h"

namespace velkoda {

ObjectContainer* ObjectContainer::Find(const World& world) {
    GameObject* o = world.Find(kName);
    return o ? o->GetComponent<ObjectContainer>() : nullptr;
}

ObjectContainer* ChooseMenuContainer(World& world, ObjectContainer* own) {
    std::vector<GameObject*> tagged = world.FindGameObjectsWithTag(ObjectContainer::kName);
    // The menu's own container may be null, and is then returned as null unless a filled one is
    // found among several.
    if (tagged.empty()) return own;
    if (tagged.size() == 1) {
        if (own) world.DontDestroyOnLoad(own->Object());
        return own;
    }
    for (GameObject* o : tagged)
        if (auto* c = o->GetComponent<ObjectContainer>(); c && !c->MyType.empty()) return c;
    return own;
}

} // namespace velkoda
