#include "table/DiceFadeOut.h"

#include "platform/engine/Scene3D.h"
#include "platform/engine/World.h"

#include <algorithm>

namespace velkoda {

GameObject& DiceFadeOut::Leave(World& world, const GameObject& die) {
    GameObject& ghost = world.CreateObject(kName);
    const Transform& from = die.GetTransform();
    ghost.GetTransform().SetPosition(from.Position());
    ghost.GetTransform().SetRotation(from.Rotation());
    ghost.GetTransform().SetLocalScale(from.LossyScale());
    if (const auto* look = die.GetComponent<MeshRenderer>()) {
        auto& mesh = ghost.AddComponent<MeshRenderer>();
        mesh.mesh = look->mesh;
        mesh.material = look->material;
        mesh.color = look->color;
        mesh.textureTiling = look->textureTiling;
        mesh.castShadow = false; // a fading die casts no shadow it cannot fade with
    }
    ghost.AddComponent<DiceFadeOut>();
    return ghost;
}

void DiceFadeOut::Update() {
    // Game time: the fade stands still with a paused table, like the dice.
    age_ += GetWorld().Time().DeltaTime();
    auto* mesh = GetComponent<MeshRenderer>();
    const float seconds = GetWorld().ReducedMotion() ? kReducedSeconds : kSeconds;
    if (age_ >= seconds || !mesh) {
        GetWorld().Destroy(Object());
        return;
    }
    mesh->color.a = std::clamp(1.0f - age_ / seconds, 0.0f, 1.0f);
}

} // namespace velkoda
