#pragma once
// The panels the table scenes put over the table: the settings panel with
// the theme chooser (every table) and the guided tutorial's hint panels with
// its touch and skip controls (the "Tutorial" table).
#include "platform/engine/World.h"

namespace velkoda {
class TableSettingsPanel;
class TutorialGuide;
} // namespace velkoda

namespace velkoda::scenes {

// Puts TableSettingsPanel on `owner` (the throw controller's object, which learns
// of it) with the settings control, the panel and, when `withBack`, the
// table's back control. Call after the table's own controls: it lies above.
TableSettingsPanel& AddSettingsPanel(World& w, GameObject& owner, bool withBack);

// Builds the four panels and the touch and skip controls, and binds them to
// the TutorialGuide on `owner`.
TutorialGuide& AddTutorialPanels(World& w, GameObject& owner);

} // namespace velkoda::scenes
