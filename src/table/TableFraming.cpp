#include "table/TableFraming.h"

#include "platform/engine/Scene3D.h"
#include "platform/engine/World.h"

#include <algorithm>
#include <cmath>

namespace velkoda {

namespace {
void Place(GameObject* wall, Vec3 at) {
    if (wall) wall->GetTransform().SetPosition(at);
}
// Half the wall's thickness across the area, from its scale.
float HalfThickness(GameObject* wall, bool alongX) {
    if (!wall) return 0;
    Vec3 s = wall->GetTransform().LossyScale();
    return (alongX ? s.x : s.z) / 2;
}
} // namespace

void TableFraming::Start() {
    CheckWiring(
        "TableFraming",
        {{"topWall", topWall}, {"leftWall", leftWall}, {"rightWall", rightWall}, {"bottomWall", bottomWall}});
    auto* c = GetComponent<Camera>();
    if (!c) return;
    if (playHalfX > 0 && playHalfZ > 0) {
        FrameArea();
    } else {
        const float n = c->nearClip;
        // Screen-vertical is world X and screen-horizontal world Z.
        Vec3 p = c->ViewportToWorldPoint({1, 1, n});
        Place(rightWall, {-1, kWallHeight, p.z});
        Place(topWall, {p.x, kWallHeight, 0});
        p = c->ViewportToWorldPoint({0, 1, n});
        Place(leftWall, {-1, kWallHeight, p.z});
        p = c->ViewportToWorldPoint({0, 0, n});
        Place(bottomWall, {p.x, kWallHeight, 0});
    }
    // The game freezes its scene start for 200 ms here; through the clock,
    // so a test's manual clock just moves on.
    GetWorld().BlockMainThread(0.2);
    c->orthographic = false;
    c->fieldOfView = kFieldOfView;
}

void TableFraming::FrameArea() {
    auto* c = GetComponent<Camera>();
    World& w = GetWorld();
    // The walls' inner faces on the area's edges; the area is centred on
    // the world origin.
    Place(topWall, {playHalfX + HalfThickness(topWall, true), kWallHeight, 0});
    Place(bottomWall, {-playHalfX - HalfThickness(bottomWall, true), kWallHeight, 0});
    Place(leftWall, {0, kWallHeight, playHalfZ + HalfThickness(leftWall, false)});
    Place(rightWall, {0, kWallHeight, -playHalfZ - HalfThickness(rightWall, false)});

    // The free part of the screen, in canvas units from the screen centre;
    // the controls' bands sit inside the safe area, so they move in with it.
    const SafeInsets safe = w.CanvasSafeArea();
    const float top = topInset + safe.top, bottom = bottomInset + safe.bottom;
    const float halfW = w.CanvasWidth() / 2, halfH = w.CanvasHeight() / 2;
    const float freeHalfW = std::max(1.0f, halfW - sideInset - std::max(safe.left, safe.right));
    const float freeHalfH = std::max(1.0f, halfH - (top + bottom) / 2);
    const float freeUp = (bottom - top) / 2; // the free part's centre above the screen's
    // Canvas units a metre: the area with its rim fits both ways.
    const float extX = playHalfX + rimThickness, extZ = playHalfZ + rimThickness;
    const float scale = std::min(freeHalfW / extZ, freeHalfH / extX);
    // Top view: straight down, screen-up +X, at that scale.
    c->orthographicSize = halfH / scale;
    // Perspective view from the same place: the rim's top (and a die's top
    // face, as high) at the same scale, so whatever lies lower on the table
    // shows closer to the middle, inside the same frame.
    const float tanHalf = std::tan(kFieldOfView * 0.5f * 3.14159265358979f / 180.0f);
    const float height = rimHeight + halfH / (scale * tanHalf);
    // The area's centre at the free part's centre: the camera sits that far
    // towards the screen's bottom (-X).
    c->GetTransform().SetPosition({-freeUp / scale, height, 0});
}

} // namespace velkoda
