// Keyboard play and the screen reader's list of controls: Tab and Shift+Tab
// move a focus ring through the screen's controls in reading order, Enter
// (and Space, unless the scene keeps it) presses the one in focus, the
// arrows move a slider; the device is told the screen's controls whenever
// they change, and a control pressed through its list is pressed here.
#include "platform/engine/World.h"

#include "platform/engine/Ui.h"

#include <algorithm>
#include <cmath>

namespace velkoda {

namespace {

// Rows: controls whose centres lie within this many canvas units of a row's
// first one read as one row, left to right.
constexpr float kRowTolerance = 24;

bool Usable(const GameObject& o) {
    if (auto* d = o.GetComponent<ControlDescription>(); d && !d->listed) return false;
    if (auto* b = o.GetComponent<Button>(); b && b->enabled) return true;
    if (auto* t = o.GetComponent<Toggle>(); t && t->enabled) return true;
    if (auto* f = o.GetComponent<InputField>(); f && f->enabled) return true;
    if (auto* s = o.GetComponent<Slider>(); s && s->enabled) return true;
    return false;
}

bool Interactable(const GameObject& o) {
    if (auto* b = o.GetComponent<Button>()) return b->interactable;
    if (auto* t = o.GetComponent<Toggle>()) return t->interactable;
    if (auto* f = o.GetComponent<InputField>()) return f->interactable;
    if (auto* s = o.GetComponent<Slider>()) return s->interactable;
    return false;
}

} // namespace

std::vector<GameObject*> World::FocusOrder() {
    struct Stop {
        GameObject* object;
        Rect rect;
    };
    std::vector<Stop> stops;
    for (GameObject* o : AllObjects()) {
        if (!o->ActiveInHierarchy() || !Usable(*o)) continue;
        auto* r = o->GetComponent<UiRect>();
        if (!r) continue;
        const Rect rect = r->ScreenRect();
        if (rect.w <= 0 || rect.h <= 0) continue;
        // Only what a tap reaches: nothing covers it (a modal panel hides what is behind).
        if (PointerTargetAt(rect.CenterX(), rect.CenterY()) != o) continue;
        stops.push_back({o, rect});
    }
    std::stable_sort(stops.begin(), stops.end(),
                     [](const Stop& a, const Stop& b) { return a.rect.CenterY() < b.rect.CenterY(); });
    // Each row, left to right.
    for (std::size_t i = 0; i < stops.size();) {
        std::size_t j = i + 1;
        while (j < stops.size() && stops[j].rect.CenterY() - stops[i].rect.CenterY() <= kRowTolerance)
            ++j;
        std::stable_sort(stops.begin() + static_cast<std::ptrdiff_t>(i),
                         stops.begin() + static_cast<std::ptrdiff_t>(j),
                         [](const Stop& a, const Stop& b) { return a.rect.CenterX() < b.rect.CenterX(); });
        i = j;
    }
    std::vector<GameObject*> out;
    for (const Stop& s : stops)
        out.push_back(s.object);
    return out;
}

void World::MoveKeyboardFocus(int step) {
    const std::vector<GameObject*> order = FocusOrder();
    focusRingShown_ = true;
    if (order.empty()) {
        keyboardFocus_ = nullptr;
        return;
    }
    auto at = std::find(order.begin(), order.end(), keyboardFocus_);
    std::ptrdiff_t i;
    if (at == order.end())
        i = step > 0 ? 0 : static_cast<std::ptrdiff_t>(order.size()) - 1;
    else
        i = ((at - order.begin()) + step + static_cast<std::ptrdiff_t>(order.size())) %
            static_cast<std::ptrdiff_t>(order.size());
    keyboardFocus_ = order[static_cast<std::size_t>(i)];
    // A text field in focus takes the typing; any other control gives it back.
    GameObject* field = nullptr;
    if (auto* f = keyboardFocus_->GetComponent<InputField>(); f && f->interactable) field = keyboardFocus_;
    SetTextFocus(field);
}

void World::PressControl(GameObject& o) {
    if (!o.ActiveInHierarchy() || !Interactable(o)) return;
    if (auto* b = o.GetComponent<Button>()) {
        b->Click();
    } else if (auto* t = o.GetComponent<Toggle>()) {
        t->SetIsOn(!t->isOn);
    } else if (o.GetComponent<InputField>()) {
        keyboardFocus_ = &o;
        SetTextFocus(&o);
    }
}

bool World::RouteFocusKey(Key k) {
    if (k == Key::Tab || k == Key::BackTab) {
        MoveKeyboardFocus(k == Key::Tab ? 1 : -1);
        return true;
    }
    if (std::find(sceneKeys_.begin(), sceneKeys_.end(), k) != sceneKeys_.end()) return false;
    GameObject* o = keyboardFocus_;
    if (!o || !o->ActiveInHierarchy()) return false;
    // A text field with the keyboard takes its own keys (Enter submits it).
    if (o == focused_) return false;
    if (k == Key::Enter || k == Key::Space) {
        PressControl(*o);
        return true;
    }
    if (auto* s = o->GetComponent<Slider>(); s && s->interactable && (k == Key::Left || k == Key::Right)) {
        const float stepSize = (s->maxValue - s->minValue) / 20;
        s->SetValue(s->value + (k == Key::Right ? stepSize : -stepSize));
        return true;
    }
    return false;
}

void World::PublishControls() {
    std::vector<AccessibleControl> list;
    const float scale = CanvasScale();
    for (GameObject* o : FocusOrder()) {
        AccessibleControl c;
        c.id = o->id_;
        c.label = ControlName(*o);
        c.enabled = Interactable(*o);
        if (auto* t = o->GetComponent<Toggle>()) {
            c.role = AccessibleControl::Role::Toggle;
            c.on = t->isOn;
        } else if (auto* f = o->GetComponent<InputField>()) {
            c.role = AccessibleControl::Role::TextField;
            c.value = f->Text();
        } else if (auto* s = o->GetComponent<Slider>()) {
            c.role = AccessibleControl::Role::Slider;
            c.value = std::to_string(static_cast<int>(std::lround(s->Normalized() * 100))) + "%";
        }
        const Rect r = o->GetComponent<UiRect>()->ScreenRect();
        c.x = r.x * scale;
        c.y = r.y * scale;
        c.w = r.w * scale;
        c.h = r.h * scale;
        c.focused = o == keyboardFocus_ && focusRingShown_;
        list.push_back(std::move(c));
    }
    if (controlsPublished_ && list == publishedControls_) return;
    controlsPublished_ = true;
    publishedControls_ = list;
    device_->ShowControls(publishedControls_);
}

} // namespace velkoda
