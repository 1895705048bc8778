#pragma once
// The throw controller of the table scenes "Lawkal", "Anline" and
// "Tutorial": a throw request becomes six dice pushed onto the table (local)
// or the recorded throw that the server's number selects (online). Around the
// throw it keeps the 2 s guard, the cover, the top view, the sound switch,
// the red opponent screen and the online turn controls (the shared parts are
// in DiceTableController).
#include "table/DiceTableController.h"

#include <memory>

namespace velkoda {

class CrossSceneRecord;

class ThrowController : public DiceTableController {
  public:
    void Start() override;

    void RequestThrow();
    Routine ThrowGuardTimer();
    Routine PresentRecordedThrow();

    CrossSceneRecord* SceneRecord() const { return record_; }

    std::unique_ptr<Component> Clone() const override { return std::make_unique<ThrowController>(*this); }

  private:
    bool Online() const;
    void LocalThrow();
    void OnlineThrow();

    CrossSceneRecord* record_ = nullptr; // the cross-scene record, found when the scene starts
};

} // namespace velkoda
