#pragma once
// Turns the UI objects of a World into a list of quads in draw order (root
// objects in creation order, children depth first after their parent), in
// drawable pixels. No GL here, so the looks (pressed, disabled, caret,
// ellipsis) can be checked without a window.
#include "platform/engine/Ui.h"

#include <string>
#include <vector>

namespace velkoda {
class World;
class GameObject;
class Label;
} // namespace velkoda

namespace velkoda::gfx {

// What a quad is textured with.
struct UiTexture {
    enum class Kind { White, Sprite, Text };
    Kind kind = Kind::White;
    std::string key; // sprite asset name, or the text of one line
    int px = 0;      // text: font size in pixels
    bool bold = false;
};

struct UiQuad {
    Rect rect; // the shape, drawable pixels
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    Color color;          // premultiplied by its alpha
    float radius = 0;     // rounded corners, pixels
    float soft = 1;       // edge softness in pixels (1 = anti-aliased edge, more = shadow)
    float desaturate = 0; // 1 = grey (the disabled look)
    UiTexture texture;
    const GameObject* owner = nullptr;
};

// Sizes the draw list needs from the text and texture caches.
class UiMetrics {
  public:
    virtual ~UiMetrics() = default;
    virtual bool SpriteSize(const std::string& sprite, int& width, int& height) = 0;
    virtual float TextWidth(const std::string& text, int px, bool bold) = 0;
    virtual float LineHeight(int px, bool bold) = 0;
};

class UiDrawList {
  public:
    static constexpr float kPressedScale = 0.95f;
    static constexpr float kDisabledAlpha = 0.45f;
    static constexpr double kCaretBlinkSeconds = 0.53;
    // The keyboard focus ring: two bands of this many canvas units round the control.
    static constexpr float kFocusRingBand = 3;

    // `pixelScale`: drawable pixels per canvas unit. `seconds` drives the
    // caret's blinking.
    void Build(World& world, UiMetrics& metrics, float pixelScale, double seconds);
    const std::vector<UiQuad>& Quads() const { return quads_; }

  private:
    // Pixels after the scalings of the objects above (pressed buttons,
    // animated transform scales): p' = s·p + t, per axis.
    struct Xform {
        float sx = 1, sy = 1, tx = 0, ty = 0;
        Rect Apply(const Rect& r) const { return {r.x * sx + tx, r.y * sy + ty, r.w * sx, r.h * sy}; }
        // Scales what is drawn from here on about the point (cx, cy) (untransformed pixels).
        void ScaleAbout(float cx, float cy, float kx, float ky) {
            tx += sx * cx * (1 - kx);
            ty += sy * cy * (1 - ky);
            sx *= kx;
            sy *= ky;
        }
    };
    struct Look {
        Xform xf;
        float dim = 1;
        bool grey = false;
    };
    struct LaidLine {
        Rect rect; // untransformed pixels
        std::string text;
    };
    struct LabelLayout {
        std::vector<LaidLine> lines;
        int px = 0;
        float lineHeight = 0;
    };

    void Visit(GameObject& o, Look look);
    void Add(const Look& look, Rect r, Color c, float alpha, float radius, float soft, UiTexture tex,
             const GameObject& owner);
    LabelLayout Layout(const Label& label, const Rect& px);
    void DrawImage(GameObject& o, const Look& look, const Rect& px, float alpha);
    void DrawLabel(GameObject& o, const Look& look, const Rect& px, float alpha);
    void DrawToggle(GameObject& o, const Look& look, const Rect& px, float alpha);
    void DrawSlider(GameObject& o, const Look& look, const Rect& px, float alpha);
    void DrawCaret(GameObject& o, const Look& look, const Rect& px, float alpha);
    void DrawFocusRing(World& world);

    std::vector<UiQuad> quads_;
    UiMetrics* metrics_ = nullptr;
    float scale_ = 1;
    double seconds_ = 0;
};

} // namespace velkoda::gfx
