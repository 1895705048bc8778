#include "table/CameraBound.h"

#include "platform/engine/Scene3D.h"
#include "platform/engine/World.h"

namespace velkoda {

namespace {
void Place(GameObject* wall, Vec3 at) {
    if (wall) wall->GetTransform().SetPosition(at);
}
} // namespace

void CameraBound::Start() {
    auto* c = GetComponent<Camera>();
    if (!c) return;
    const float n = c->nearClip;
    // Screen-vertical is world X and screen-horizontal world Z.
    Vec3 p = c->ViewportToWorldPoint({1, 1, n});
    Place(Right, {-1, kWallHeight, p.z});
    Place(Top, {p.x, kWallHeight, 0});
    p = c->ViewportToWorldPoint({0, 1, n});
    Place(Left, {-1, kWallHeight, p.z});
    p = c->ViewportToWorldPoint({0, 0, n});
    Place(Bottom, {p.x, kWallHeight, 0});
    // The game freezes its scene start for 200 ms here; through the clock,
    // so a test's manual clock just moves on.
    GetWorld().BlockMainThread(0.2);
    c->orthographic = false;
    c->fieldOfView = 62;
}

} // namespace velkoda
