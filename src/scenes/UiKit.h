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
constexpr Color kPrimary = Color::Rgba(242, 163, 58);      // throw, ready, create, join
constexpr Color kSecondary = Color::Rgba(33, 115, 108);    // everything else
constexpr Color kWarning = Color::Rgba(190, 52, 48);       // opponent's turn, warnings (behind light text)
constexpr Color kWarningText = Color::Rgba(255, 160, 150); // a warning written on a dark card
constexpr Color kPlain = Color::Rgba(64, 56, 50, 235);     // a quiet button, readable over any table
constexpr Color kBackdrop = Color::Rgba(34, 26, 22);
constexpr Color kFieldText = Color::Rgba(40, 30, 25);        // what is typed into a field
constexpr Color kPlaceholder = Color::Rgba(60, 50, 45, 200); // a field's hint while it is empty
} // namespace colors

constexpr float kMargin = 24;
constexpr float kTouch = 88;
// The smallest a control may be, both ways: 48 CSS pixels on a phone 360
// pixels wide (which shows the 540 units at two thirds).
constexpr float kMinTouch = 72;
// The round icon controls in the corners and on the panels: 48 CSS pixels
// on a phone 360 wide, and a little more.
constexpr float kIconButton = 76;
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
// A round icon button (icon = asset name under ui/), named `label` for a
// player who cannot see it.
Button& IconButton(World& w, const std::string& name, GameObject* parent, float ax, float ay, float cx,
                   float cy, float size, const std::string& icon, const std::string& label,
                   std::function<void()> onClick);
// Says `o`'s texts (or `text`) when it shows; with `followChanges`, again
// whenever they change while it shows.
AnnouncedText& Announce(GameObject& o, const std::string& text = {}, bool followChanges = false);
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
