#pragma once
// The UI components: screen-anchored rectangles with images, labels,
// buttons, toggles, sliders and input fields. Canvas units: the logical
// screen is 540 wide in portrait; y grows downwards from the top edge.
// The same pointer events reach them in a window and from scripts.
#include "platform/engine/GameObject.h"

#include <functional>
#include <string>
#include <vector>

namespace velkoda {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    static constexpr Color Rgba(int r, int g, int b, int a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    bool operator==(const Color&) const = default;
};

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    bool Contains(float px, float py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
    float CenterX() const { return x + w / 2; }
    float CenterY() const { return y + h / 2; }
};

// Where a UI object sits: anchors are fractions of the parent's rectangle
// (0,0 top-left, 1,1 bottom-right), offsets are canvas units added to the
// anchored corners. An object with no UiRect parent is anchored to the canvas.
class UiRect : public Behaviour<UiRect> {
  public:
    float anchorMinX = 0, anchorMinY = 0, anchorMaxX = 1, anchorMaxY = 1;
    float offsetMinX = 0, offsetMinY = 0, offsetMaxX = 0, offsetMaxY = 0;
    float alpha = 1; // multiplies the alpha of everything drawn below it

    // A fixed-size box placed by its centre relative to an anchor point.
    UiRect& Place(float anchorX, float anchorY, float centerX, float centerY, float w, float h);
    // Stretch to fill the parent with a margin.
    UiRect& Fill(float margin = 0);

    // Where it lies on the screen. Objects placed on the screen itself keep
    // inside its safe area (clear of a notch or a home bar); one that fills
    // the screen (a backdrop, a cover) reaches the screen's edges, and what
    // it holds is laid out in the safe area again.
    Rect ScreenRect() const;
    float EffectiveAlpha() const;

  private:
    // The rect this object's children are laid out in.
    Rect LayoutRect() const;
    bool FillsScreen() const;
};

class Image : public Behaviour<Image> {
  public:
    std::string sprite; // asset name, e.g. "avatars/male3.png"; empty = plain colour
    Color color{};
    bool raycastTarget = false;
    float cornerRadius = 0; // rounded card look, canvas units
    bool preserveAspect = true;
    bool BlocksPointer() const override { return raycastTarget; }
};

enum class TextAlign { Left, Center, Right };

class Label : public Behaviour<Label> {
  public:
    std::string text;
    float fontSize = 28;
    bool bold = false;
    Color color{};
    TextAlign align = TextAlign::Center;
};

// A press-and-release on the same button is a click. `interactable` false
// gives the disabled look and ignores presses; the press events still
// reach onPointerDown/onPointerUp only while interactable.
class Button : public Behaviour<Button> {
  public:
    bool interactable = true;
    std::vector<std::function<void()>> onClick;
    std::vector<std::function<void()>> onPointerDown;
    std::vector<std::function<void()>> onPointerUp;

    void AddListener(std::function<void()> f) { onClick.push_back(std::move(f)); }
    void Click(); // as if tapped (runs onClick when interactable)
    bool IsPressed() const { return pressed_; }

    bool HandlesPointer() const override { return true; }
    void OnPointerDown(const PointerData&) override;
    void OnPointerUp(const PointerData&) override;
    void OnPointerClick(const PointerData&) override;

  private:
    bool pressed_ = false;
};

class Toggle : public Behaviour<Toggle> {
  public:
    bool isOn = true;
    bool interactable = true;
    std::vector<std::function<void(bool)>> onValueChanged;
    GameObject* checkmark = nullptr; // shown while on
    GameObject* offMark = nullptr;   // shown while off (an icon switch)

    void SetIsOn(bool on); // fires onValueChanged when the value changes
    bool HandlesPointer() const override { return true; }
    void OnPointerClick(const PointerData&) override;
    void Start() override;
    void OnCloned(const CloneMap& m) override {
        checkmark = m.Map(checkmark);
        offMark = m.Map(offMark);
    }

  private:
    void ShowMarks();
};

class Slider : public Behaviour<Slider> {
  public:
    float minValue = 0, maxValue = 1;
    float value = 0;
    bool interactable = true;
    std::vector<std::function<void(float)>> onValueChanged;
    std::vector<std::function<void()>> onPointerDown;
    std::vector<std::function<void()>> onPointerUp;

    void SetValue(float v); // clamped; fires onValueChanged when it changes
    float Normalized() const;
    bool IsHeld() const { return held_; }

    bool HandlesPointer() const override { return true; }
    void OnPointerDown(const PointerData& p) override;
    void OnPointerDrag(const PointerData& p) override;
    void OnPointerUp(const PointerData& p) override;

  private:
    void SetFromPointer(const PointerData& p);
    bool held_ = false;
};

// A text entry. Its text is shown by `textLabel` (a Label, usually on a
// child); the placeholder shows while the text is empty.
class InputField : public Behaviour<InputField> {
  public:
    enum class Content { Standard, Digits };
    Label* textLabel = nullptr;
    GameObject* placeholder = nullptr;
    Content content = Content::Standard;
    int characterLimit = 0; // in characters; 0 = none
    bool interactable = true;
    // When set, a typed character (one UTF-8 code point) is kept only if it says yes.
    std::function<bool(std::string_view)> accepts;
    // Runs with each typed character that was turned away.
    std::vector<std::function<void(std::string_view)>> onRefused;
    // Runs when typing stops at the character limit.
    std::vector<std::function<void()>> onLimitReached;
    std::vector<std::function<void(const std::string&)>> onValueChanged;
    // Enter in the field.
    std::vector<std::function<void()>> onSubmit;

    const std::string& Text() const { return text_; }
    void SetText(std::string t);
    bool IsFocused() const { return focused_; }

    bool HandlesPointer() const override { return true; }
    bool AcceptsText() const override { return interactable; }
    void OnFocus(bool f) override { focused_ = f; }
    void OnText(const std::string& utf8) override;
    void OnKey(int key) override;
    void Start() override { SetText(text_); }
    void OnCloned(const CloneMap& m) override {
        textLabel = m.MapComponent(textLabel);
        placeholder = m.Map(placeholder);
    }

  private:
    std::string text_;
    bool focused_ = false;
};

// Counts UTF-8 characters (code points).
std::size_t Utf8Length(const std::string& s);

// How a control is named for a player who cannot see the screen, and
// whether it is one of the screen's stops for the keyboard and the screen
// reader. Without one a control is listed under the text of its first label
// (a text field: its placeholder's), else its object's name.
class ControlDescription : public Behaviour<ControlDescription> {
  public:
    std::string label;
    bool listed = true; // false: a catch-all (the table's full-screen tap) that is no stop of its own
};

// What the player hears when this object shows: `text`, or else the texts
// of the labels below it, in order. With `repeatOnChange` it speaks again
// whenever those texts change while it shows (a status line).
class AnnouncedText : public Behaviour<AnnouncedText> {
  public:
    std::string text;
    bool repeatOnChange = false;
    bool speakOnShow = true; // false: only changes are spoken (what shows with it is said by another)

    void OnEnable() override { pending_ = true; }
    void EndOfFrame() override;
    // What it says now.
    std::string Spoken() const;

  private:
    bool pending_ = false;
    std::string said_;
};

// The name a control is listed and announced under (see ControlDescription).
std::string ControlName(const GameObject& control);
// The texts of the active labels of `o` and below, joined by ". ".
std::string LabelTexts(const GameObject& o);

} // namespace velkoda
