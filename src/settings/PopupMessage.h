#pragma once
// A small popup panel that shows a text for 1.3 seconds; a new text during a
// display replaces it and restarts the wait.
#include "platform/engine/Ui.h"
#include "platform/engine/World.h"

#include <string>

namespace velkoda {

class PopupMessage : public Behaviour<PopupMessage> {
  public:
    GameObject* panel = nullptr;
    Label* label = nullptr;

    void Start() override { CheckWiring("PopupMessage", {{"panel", panel}, {"label", label}}); }
    void Show(const std::string& text);

  private:
    Routine HideLater();
    RoutineHandle routine_;
};

} // namespace velkoda
