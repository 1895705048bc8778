#pragma once
// The throw controller of a learning table: the table's own six scene dice
// are thrown as soon as the scene starts, and again at every RequestThrow()
// (no guard). A near-twin of ThrowController (DiceTableController holds what
// they share) without the online mode and without the cross-scene record;
// the online fields are there, unused.
#include "table/DiceTableController.h"

#include <memory>

namespace velkoda {

class LearningThrowController : public DiceTableController {
  public:
    void Start() override;
    void RequestThrow();

    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<LearningThrowController>(*this);
    }
};

} // namespace velkoda
