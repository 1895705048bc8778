#pragma once
// The dice of the last throw fade away when a new throw replaces them: each
// leaves behind a look-alike (its mesh and material only, no body, nothing
// the table's zones or the physics see) that fades out and goes, while the
// die itself goes at once as before.
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"

namespace velkoda {

class World;

class DiceFadeOut : public Behaviour<DiceFadeOut> {
  public:
    // The look-alike of `die`, where the die is now, starting to fade.
    static GameObject& Leave(World& world, const GameObject& die);

    void Update() override;

    static constexpr float kSeconds = 0.35f;
    static constexpr float kReducedSeconds = 0.05f; // the player asked for less motion
    static constexpr const char* kName = "Fading die";

  private:
    float age_ = 0;
};

} // namespace velkoda
