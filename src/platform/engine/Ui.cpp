/*
 * Computes where UI rectangles lie, turns pointer, text and key events into changes of the
 * controls, and gathers the texts spoken to a player who cannot see the screen. Layout is worked
 * out on demand by walking up the parents and is not cached, so a changed anchor or offset counts
 * at the next query. Toggles, sliders and input fields store their new value before they call the
 * value listeners. Those listeners run from a copy of the list, so they may edit the original.
 */
#include "platform/engine/Ui.h"

#include "platform/engine/World.h"

#include <algorithm>

namespace velkoda {

// Both anchors fall on one point, so the parent's size moves the box without stretching it. With
// cx 10 and w 40 the horizontal offsets are -10 and 30.
UiRect& UiRect::Place(float ax, float ay, float cx, float cy, float w, float h) {
    anchorMinX = anchorMaxX = ax;
    anchorMinY = anchorMaxY = ay;
    offsetMinX = cx - w / 2;
    offsetMaxX = cx + w / 2;
    offsetMinY = cy - h / 2;
    offsetMaxY = cy + h / 2;
    return *this;
}

// The far offsets are negative because offsets are added to the anchored corners: in a parent 100
// wide, a margin of 10 gives edges at 10 and 90.
UiRect& UiRect::Fill(float margin) {
    anchorMinX = anchorMinY = 0;
    anchorMaxX = anchorMaxY = 1;
    offsetMinX = offsetMinY = margin;
    offsetMaxX = offsetMaxY = -margin;
    return *this;
}

namespace {
// Ancestors without a UiRect are passed over, so plain grouping objects do not affect the layout.
const UiRect* ParentRect(const GameObject& o) {
    for (GameObject* p = o.Parent(); p; p = p->Parent())
        if (auto* r = p->GetComponent<UiRect>()) return r;
    return nullptr;
}
Rect WholeScreen(const World& w) {
    return {0, 0, w.CanvasWidth(), w.CanvasHeight()};
}
Rect SafeScreen(const World& w) {
    const SafeInsets in = w.CanvasSafeArea();
    const Rect s = WholeScreen(w);
    // Insets that add up to more than the screen give a size of zero, not a negative one.
    return {in.left, in.top, std::max(0.0f, s.w - in.left - in.right),
            std::max(0.0f, s.h - in.top - in.bottom)};
}
} // namespace

// The whole chain has to fill: a stretched rectangle inside a smaller box fills its parent but not
// the screen. The comparison is exact, so even a margin of 1 makes it an ordinary rectangle.
bool UiRect::FillsScreen() const {
    const bool fills = anchorMinX == 0 && anchorMinY == 0 && anchorMaxX == 1 && anchorMaxY == 1 &&
                       offsetMinX == 0 && offsetMinY == 0 && offsetMaxX == 0 && offsetMaxY == 0;
    if (!fills) return false;
    const UiRect* parent = ParentRect(Object());
    return !parent || parent->FillsScreen();
}

Rect UiRect::LayoutRect() const {
    // This and ScreenRect call each other up the parent chain. The recursion ends at a rectangle
    // that fills the screen or at one with no UiRect above it.
    return FillsScreen() ? SafeScreen(GetWorld()) : ScreenRect();
}

Rect UiRect::ScreenRect() const {
    if (FillsScreen()) return WholeScreen(GetWorld());
    const UiRect* p = ParentRect(Object());
    const Rect parent = p ? p->LayoutRect() : SafeScreen(GetWorld());
    // With parent.x 20, parent.w 500, both x anchors 0.5 and offsets -50 and 50, x0 is 220 and x1
    // is 320, so the width is 100. Corners that cross give a size of zero.
    float x0 = parent.x + parent.w * anchorMinX + offsetMinX;
    float y0 = parent.y + parent.h * anchorMinY + offsetMinY;
    float x1 = parent.x + parent.w * anchorMaxX + offsetMaxX;
    float y1 = parent.y + parent.h * anchorMaxY + offsetMaxY;
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

float UiRect::EffectiveAlpha() const {
    // Alpha multiplies up the chain: 0.5 inside a parent of 0.5 gives 0.25.
    float a = alpha;
    for (GameObject* p = Object().Parent(); p; p = p->Parent())
        if (auto* r = p->GetComponent<UiRect>()) a *= r->alpha;
    return a;
}

// --- Button -----------------------------------------------------------------

namespace {
template <class Fs> void Fire(const Fs& fs) {
    auto copy = fs; // a listener may change the list (or destroy the button)
    for (auto& f : copy)
        f();
}
} // namespace

void Button::Click() {
    if (interactable) Fire(onClick);
}

void Button::OnPointerDown(const PointerData&) {
    if (!interactable) return;
    pressed_ = true;
    Fire(onPointerDown);
}

void Button::OnPointerUp(const PointerData&) {
    // The release is reported only for a press that was accepted, even if the button was disabled
    // in between. The flag is cleared first, so listeners already see the button as released.
    bool was = pressed_;
    pressed_ = false;
    if (was) Fire(onPointerUp);
}

void Button::OnPointerClick(const PointerData&) {
    Click();
}

// --- Toggle -----------------------------------------------------------------

void Toggle::Start() {
    ShowMarks();
}

void Toggle::ShowMarks() {
    if (checkmark) checkmark->SetActive(isOn);
    if (offMark) offMark->SetActive(!isOn);
}

void Toggle::SetIsOn(bool on) {
    // Setting the same value again does nothing, which also ends the loop when a listener sets the
    // toggle to the value it was just given.
    if (on == isOn) return;
    isOn = on;
    ShowMarks();
    auto copy = onValueChanged;
    for (auto& f : copy)
        f(isOn);
}

void Toggle::OnPointerClick(const PointerData&) {
    if (interactable) SetIsOn(!isOn);
}

// --- Slider -----------------------------------------------------------------

void Slider::SetValue(float v) {
    // std::clamp requires minValue to be no greater than maxValue.
    v = std::clamp(v, minValue, maxValue);
    if (v == value) return;
    value = v;
    auto copy = onValueChanged;
    for (auto& f : copy)
        f(value);
}

float Slider::Normalized() const {
    // An empty range gives 0 instead of a division by zero.
    return maxValue > minValue ? (value - minValue) / (maxValue - minValue) : 0;
}

void Slider::SetFromPointer(const PointerData& p) {
    auto* r = GetComponent<UiRect>();
    if (!r) return;
    Rect rect = r->ScreenRect();
    if (rect.w <= 0) return;
    // With rect.x 100, rect.w 200 and p.x 150, t is 0.25; a range of 0 to 8 then gives 2.
    float t = std::clamp((p.x - rect.x) / rect.w, 0.0f, 1.0f);
    SetValue(minValue + t * (maxValue - minValue));
}

void Slider::OnPointerDown(const PointerData& p) {
    if (!interactable) return;
    held_ = true;
    // Listeners run before the value jumps to the pointer, so they can still read the old one.
    Fire(onPointerDown);
    SetFromPointer(p);
}

void Slider::OnPointerDrag(const PointerData& p) {
    if (held_) SetFromPointer(p);
}

void Slider::OnPointerUp(const PointerData& p) {
    if (!held_) return;
    // The last position is applied while held_ is still set, so value listeners see the slider as
    // held; onPointerUp comes after the final value.
    SetFromPointer(p);
    held_ = false;
    Fire(onPointerUp);
}

// --- InputField -------------------------------------------------------------

std::size_t Utf8Length(const std::string& s) {
    std::size_t n = 0;
    // Continuation bytes have the form 10xxxxxx and are not counted, so a letter of two bytes
    // counts as one.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

void InputField::SetText(std::string t) {
    bool changed = t != text_;
    text_ = std::move(t);
    // Label and placeholder are refreshed even when the text is the same; Start relies on this to
    // show the initial state.
    if (textLabel) textLabel->text = text_;
    if (placeholder) placeholder->SetActive(text_.empty());
    if (changed) {
        auto copy = onValueChanged;
        for (auto& f : copy)
            f(text_);
    }
}

void InputField::OnText(const std::string& utf8) {
    if (!interactable) return;
    // The edit is built in a copy and handed over once, so a long paste calls the value listeners
    // at most once.
    std::string next = text_;
    // Append character by character so the limit and the digit filter see
    // whole code points.
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the length: 0xC3 >> 5 is 6, so two bytes are taken. A byte that
        // starts no sequence counts as one, which keeps the loop moving, and substr shortens a
        // sequence cut off at the end.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        std::string ch = utf8.substr(i, len);
        i += len;
        if (content == Content::Digits && !(ch.size() == 1 && ch[0] >= '0' && ch[0] <= '9')) continue;
        if (accepts && !accepts(ch)) {
            for (auto& f : onRefused)
                f(ch);
            continue;
        }
        // The limit is tested after the filters, so a refused character does not report it.
        // Reaching it drops the rest of the input but keeps what already fitted.
        if (characterLimit > 0 && Utf8Length(next) >= static_cast<std::size_t>(characterLimit)) {
            Fire(onLimitReached);
            break;
        }
        next += ch;
    }
    SetText(std::move(next));
}

void InputField::OnKey(int key) {
    if (key == static_cast<int>(Key::Enter)) {
        if (interactable) Fire(onSubmit);
        return;
    }
    if (key != static_cast<int>(Key::Backspace) || text_.empty()) return;
    std::string next = text_;
    std::size_t i = next.size();
    // Steps back over continuation bytes to the lead byte, so one Backspace removes a whole code
    // point.
    do
        --i;
    while (i > 0 && (static_cast<unsigned char>(next[i]) & 0xC0) == 0x80);
    next.erase(i);
    SetText(std::move(next));
}

// --- what a player who cannot see the screen hears -------------------------

namespace {
// Goes depth first, an object's own label before those below it; an inactive object ends its
// branch. The texts "Ready", "Go!" and "Now" become "Ready. Go! Now".
void CollectTexts(const GameObject& o, std::string& out) {
    if (!o.ActiveInHierarchy()) return;
    if (auto* l = o.GetComponent<Label>(); l && l->enabled && !l->text.empty()) {
        // Each text a sentence of its own, unless it ends like one already.
        if (!out.empty())
            out += std::string_view(".?!:").find(out.back()) == std::string_view::npos ? ". " : " ";
        out += l->text;
    }
    for (const GameObject* c : o.Children())
        CollectTexts(*c, out);
}
} // namespace

std::string LabelTexts(const GameObject& o) {
    std::string out;
    CollectTexts(o, out);
    return out;
}

std::string ControlName(const GameObject& control) {
    if (auto* d = control.GetComponent<ControlDescription>(); d && !d->label.empty()) return d->label;
    // The placeholder's label is read directly, so it names the field even while it is hidden
    // because text was entered.
    if (auto* f = control.GetComponent<InputField>(); f && f->placeholder)
        if (auto* l = f->placeholder->GetComponent<Label>(); l && !l->text.empty()) return l->text;
    std::string texts;
    for (const GameObject* c : control.Children()) {
        if (auto* f = control.GetComponent<InputField>(); f && f->textLabel && c == &f->textLabel->Object())
            continue; // a field's own text is its value, not its name
        CollectTexts(*c, texts);
        if (!texts.empty()) break;
    }
    if (auto* l = control.GetComponent<Label>(); l && !l->text.empty()) return l->text;
    // Only the first piece serves as the name: "Play. Two players" gives "Play". Without a
    // separator, find returns npos and substr keeps the whole text.
    return texts.empty() ? control.Name() : texts.substr(0, texts.find(". "));
}

std::string AnnouncedText::Spoken() const {
    return text.empty() ? LabelTexts(Object()) : text;
}

void AnnouncedText::EndOfFrame() {
    if (!pending_ && !repeatOnChange) return;
    std::string now = Spoken();
    if (!pending_ && now == said_) return;
    // The text is remembered even when it is not spoken on show, so that a later change is
    // compared with what was already visible.
    const bool quiet = pending_ && !speakOnShow;
    pending_ = false;
    said_ = now;
    if (!now.empty() && !quiet) GetWorld().Announce(now);
}

} // namespace velkoda
