#pragma once
// The 3D side of a scene that the renderer and the audio device read:
// cameras, mesh renderers, lights and audio sources.
#include "platform/engine/GameObject.h"
#include "platform/engine/Ui.h"

#include <string>

namespace velkoda {

// Looks along its forward axis (+Z of its rotation), up is its +Y.
class Camera : public Behaviour<Camera> {
  public:
    bool orthographic = false;
    float fieldOfView = 62;     // vertical, degrees
    float orthographicSize = 5; // half the vertical view, world units
    float nearClip = 0.3f;
    float farClip = 100;
    Color background = Color::Rgba(20, 24, 28);

    float Aspect() const;
    // Viewport x, y in [0, 1] (0, 0 bottom-left), z = distance along the view.
    Vec3 ViewportToWorldPoint(Vec3 viewport) const;
    // The tagged "MainCamera", else the first active camera.
    static Camera* Main(const World& world);
};

// Draws a mesh of the renderer's own kinds with a material from the assets.
class MeshRenderer : public Behaviour<MeshRenderer> {
  public:
    enum class Mesh { Cube, RoundedCube, Die, Plane };
    Mesh mesh = Mesh::Cube;
    std::string material; // texture asset name; empty = plain colour
    Color color{};
    float textureTiling = 1;
    bool castShadow = true;
};

class Light : public Behaviour<Light> {
  public:
    Vec3 direction{-0.3f, -1.0f, 0.25f};
    Color color = Color::Rgba(255, 246, 232);
    float intensity = 1;
    float ambient = 0.35f;
};

// Plays a clip through the device. With playOnAwake the clip sounds each
// time the object is switched on (the click-sound objects work that way).
class AudioSource : public Behaviour<AudioSource> {
  public:
    std::string clip; // asset name, e.g. "sounds/knock.wav"
    float volume = 1;
    float pitch = 1;
    bool playOnAwake = false;
    bool mute = false;

    void Play();
    void OnEnable() override {
        if (playOnAwake) Play();
    }
};

} // namespace velkoda
