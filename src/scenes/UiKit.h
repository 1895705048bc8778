#pragma once
// The scene editor's building blocks for UI: one look for every screen
// (dark translucent cards, one accent colour for the primary action, DejaVu
// Sans, touch targets of at least 88 units). Scenes call these; game logic
// never lives here.
#include "platform/engine/Scene3D.h"
#include "platform/engine/Ui.h"
#include "platform/engine/World.h"

#include <functional>
#include <string>

namespace velkoda::ui {

namespace colors {
constexpr Color kText = Color::Rgba(255, 246, 232);
constexpr Color kMuted = Color::Rgba(255, 246, 232, 170);
constexpr Color kCard = Color::Rgba(12, 10, 9, 195);
constexpr Color kPrimary = Color::Rgba(242, 163, 58);   // throw, ready, create, join
constexpr Color kSecondary = Color::Rgba(63, 167, 160); // everything else
constexpr Color kWarning = Color::Rgba(214, 69, 65);    // opponent's turn, warnings
constexpr Color kBackdrop = Color::Rgba(34, 26, 22);
} // namespace colors

constexpr float kMargin = 24;
constexpr float kTouch = 88;
constexpr float kTitleSize = 40, kBodySize = 28, kSmallSize = 22;

// A plain UI object placed by centre and size relative to an anchor of its
// parent (anchor 0.5, 0.5 = the parent's centre).
GameObject& Box(World& w, const std::string& name, GameObject* parent, float ax, float ay, float cx, float cy,
                float width, float height);
// An object that fills its parent (with a margin).
GameObject& FillBox(World& w, const std::string& name, GameObject* parent, float margin = 0);

Image& AddImage(GameObject& o, const std::string& sprite, Color color = {}, float cornerRadius = 0);
GameObject& Card(World& w, const std::string& name, GameObject* parent, float ax, float ay, float cx,
                 float cy, float width, float height);
Label& Text(World& w, const std::string& name, GameObject* parent, const std::string& text, float size,
            bool bold = false, Color color = colors::kText, TextAlign align = TextAlign::Center);

enum class Style { Primary, Secondary, Warning, Plain };
// A rounded button with a label; the click runs `onClick`.
Button& MakeButton(World& w, const std::string& name, GameObject* parent, float ax, float ay, float cx,
                   float cy, float width, float height, const std::string& text, Style style,
                   std::function<void()> onClick);
// A round icon button (icon = asset name under ui/).
Button& IconButton(World& w, const std::string& name, GameObject* parent, float ax, float ay, float cx,
                   float cy, float size, const std::string& icon, std::function<void()> onClick);
InputField& MakeInput(World& w, const std::string& name, GameObject* parent, float ax, float ay, float cx,
                      float cy, float width, float height, const std::string& placeholder,
                      const std::string& textName);
// The click-sound object: sounds each time it is switched on; starts off.
GameObject& ClickSound(World& w, const std::string& name);
// A main camera with the game's backdrop colour, for UI-only scenes.
Camera& UiCamera(World& w, Color background = colors::kBackdrop);
// The "Turn your phone upright" cover of a portrait screen, shown while the
// phone is held otherwise: the same on every screen. Built last, so that it
// lies over everything.
GameObject& UprightCover(World& w);

} // namespace velkoda::ui
