#pragma once
// Where the dice show on the screen: each die's corners projected through
// the table camera (perspective or top view) into canvas units, and the
// rectangles of what the player sees of the UI, so a check can tell a die
// off the cloth or under a control.
#include "platform/engine/Scene3D.h"
#include "platform/engine/Ui.h"
#include "platform/engine/World.h"
#include "table/TableLayout.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace velkoda::testing {

// A world point in canvas units (origin top-left), as the camera shows it.
struct Projector {
    const World& world;
    const Camera& camera;
    bool orthographic;
    std::pair<float, float> operator()(Vec3 p) const {
        const Transform& t = camera.GetTransform();
        const Vec3 d = p - t.Position();
        const float lx = Dot(d, t.Right()), ly = Dot(d, t.Up()), lz = Dot(d, t.Forward());
        const float aspect = world.CanvasWidth() / world.CanvasHeight();
        float halfH = camera.orthographicSize;
        if (!orthographic) halfH = lz * std::tan(camera.fieldOfView * 0.5f * 3.14159265358979f / 180.0f);
        const float nx = lx / (halfH * aspect), ny = ly / halfH;
        return {(nx + 1) / 2 * world.CanvasWidth(), (1 - ny) / 2 * world.CanvasHeight()};
    }
    Rect Around(const std::vector<Vec3>& points) const {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (Vec3 p : points) {
            auto [x, y] = (*this)(p);
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

inline std::vector<Vec3> Corners(const GameObject& die) {
    const Transform& t = die.GetTransform();
    const Vec3 h = t.LossyScale() * 0.5f;
    std::vector<Vec3> out;
    for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f})
            for (float sz : {-1.0f, 1.0f})
                out.push_back(t.Position() + t.Rotation() * Vec3{sx * h.x, sy * h.y, sz * h.z});
    return out;
}

inline bool Inside(const Rect& inner, const Rect& outer, float slack = 0.5f) {
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
           inner.x + inner.w <= outer.x + outer.w + slack && inner.y + inner.h <= outer.y + outer.h + slack;
}

inline bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// What the player sees of the UI: every shown picture or text that does not
// fill the whole screen (full-screen layers and shades are no controls).
inline std::vector<std::pair<std::string, Rect>> Controls(const World& world) {
    std::vector<std::pair<std::string, Rect>> out;
    for (GameObject* o : world.AllObjects()) {
        if (!o->ActiveInHierarchy()) continue;
        auto* rect = o->GetComponent<UiRect>();
        if (!rect || rect->EffectiveAlpha() <= 0.01f) continue;
        auto* image = o->GetComponent<Image>();
        auto* label = o->GetComponent<Label>();
        const bool shown = (image && image->enabled && image->color.a > 0.01f) ||
                           (label && label->enabled && !label->text.empty());
        if (!shown) continue;
        Rect r = rect->ScreenRect();
        if (r.w >= world.CanvasWidth() - 1 && r.h >= world.CanvasHeight() - 1) continue;
        out.emplace_back(o->Name(), r);
    }
    return out;
}

// Counts the dice that show off the cloth or under a control, in the
// perspective view and in the top view, and keeps the first for the report.
class DiceView {
  public:
    template <class Dice>
    void Check(const World& world, const Camera& camera, const Dice& dice, const std::string& when) {
        using table::TableLayout;
        const float hx = TableLayout::kHalfX, hz = TableLayout::kHalfZ, rim = TableLayout::kRimHeight;
        auto controls = Controls(world);
        // The screen's covered edges (a notch, a home bar) hide a die as a control would.
        const SafeInsets safe = world.CanvasSafeArea();
        const float cw = world.CanvasWidth(), ch = world.CanvasHeight();
        if (safe.top > 0) controls.push_back({"the notch", Rect{0, 0, cw, safe.top}});
        if (safe.bottom > 0) controls.push_back({"the home bar", Rect{0, ch - safe.bottom, cw, safe.bottom}});
        for (bool ortho : {false, true}) {
            Projector project{world, camera, ortho};
            // The cloth from above; in perspective the rim's inner top edge,
            // which a die's top face, as high, must stay inside.
            const float edgeY = ortho ? 0 : rim;
            const Rect table =
                project.Around({{-hx, edgeY, -hz}, {hx, edgeY, -hz}, {-hx, edgeY, hz}, {hx, edgeY, hz}});
            for (const GameObject* d : dice) {
                if (!d) continue;
                const Rect r = project.Around(Corners(*d));
                std::string fault;
                if (!Inside(r, table)) fault = "off the cloth";
                for (const auto& [name, c] : controls)
                    if (Overlap(r, c)) fault += " under " + name;
                if (fault.empty()) continue;
                if (faults_++ == 0)
                    first_ << "[" << r.x << "," << r.y << " " << r.w << "x" << r.h << " in " << table.x << ","
                           << table.y << " " << table.w << "x" << table.h << "] " << d->Name() << " " << when
                           << (ortho ? " (top view)" : " (perspective)") << ": " << fault;
            }
        }
    }
    int Faults() const { return faults_; }
    std::string First() const { return first_.str(); }

  private:
    int faults_ = 0;
    std::ostringstream first_;
};

} // namespace velkoda::testing
