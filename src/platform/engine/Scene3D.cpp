/*
 * Turns viewport points into world positions, picks the main camera and hands sounds to the
 * device.
 */
#include "platform/engine/Scene3D.h"

#include "platform/engine/World.h"

#include <cmath>

namespace velkoda {

float Camera::Aspect() const {
    const Device& d = const_cast<World&>(GetWorld()).GetDevice();
    return d.ScreenHeight() > 0 ? static_cast<float>(d.ScreenWidth()) / static_cast<float>(d.ScreenHeight())
                                : 1;
}

Vec3 Camera::ViewportToWorldPoint(Vec3 v) const {
    const Transform& t = GetTransform();
    Vec3 right = t.Right(), up = t.Up(), fwd = t.Forward();
    // Half the view height at depth v.z: with 62 degrees and z = 10 it is tan(31 degrees) * 10,
    // about 6.0, so y = 1 lies 6.0 above the view axis and y = 0.5 on it. An orthographic view has
    // the same height at every depth.
    float halfH =
        orthographic ? orthographicSize : std::tan(fieldOfView * 0.5f * 3.14159265358979f / 180.0f) * v.z;
    float halfW = halfH * Aspect();
    return t.Position() + fwd * v.z + right * ((v.x - 0.5f) * 2 * halfW) + up * ((v.y - 0.5f) * 2 * halfH);
}

Camera* Camera::Main(const World& world) {
    if (GameObject* o = world.FindWithTag("MainCamera"))
        if (auto* c = o->GetComponent<Camera>()) return c;
    return world.FindObjectOfType<Camera>();
}

void AudioSource::Play() {
    if (mute || clip.empty()) return;
    GetWorld().GetDevice().PlaySound(clip, volume, pitch);
}

} // namespace velkoda
