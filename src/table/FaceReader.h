#pragma once
// Reads which face of a die points up: the face marker standing highest.
#include "platform/engine/GameObject.h"
#include "platform/engine/Rigidbody.h"

#include <vector>

namespace velkoda {

class FaceReader : public Behaviour<FaceReader> {
  public:
    std::vector<Transform*> faceMarkers; // face markers, named by their face number

  private:
    Rigidbody* body_ = nullptr;

  public:
    void Start() override { body_ = GetComponent<Rigidbody>(); }
    // The upward face's number; on equal heights the earlier marker wins.
    // -1 when there is no marker or its name is not a decimal number.
    int UpFace() const;
    void OnCloned(const CloneMap& m) override;
};

} // namespace velkoda
