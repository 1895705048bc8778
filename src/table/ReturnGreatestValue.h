#pragma once
// Reads which face of a die points up: the face marker standing highest.
#include "platform/engine/GameObject.h"
#include "platform/engine/Rigidbody.h"

#include <vector>

namespace velkoda {

class ReturnGreatestValue : public Behaviour<ReturnGreatestValue> {
  public:
    std::vector<Transform*> DiceSprite; // face markers, named by their face number

  private:
    Rigidbody* RG = nullptr;
    RoutineHandle routineTimer;
    bool Checkit = true;

  public:
    void Start() override { RG = GetComponent<Rigidbody>(); }
    // The upward face's number; on equal heights the earlier marker wins.
    // -1 when there is no marker or its name is not a decimal number.
    int CheckGreater() const;
    void OnCloned(const CloneMap& m) override;
};

} // namespace velkoda
