/*
 * Turns the visible UI objects of a World into quads, appended back to front. Build clears the
 * list and first stores the metrics, scale and time, because the drawing methods read them. Visit
 * then walks the tree, handing each child a copy of the scaling, dimming and greying gathered so
 * far, while the Draw methods work out shapes in untransformed pixels. Every quad goes through
 * Add, which applies that look, premultiplies the colour and drops what would not show.
 */
#include "platform/device/UiDrawList.h"

#include "platform/device/TextLayout.h"
#include "platform/engine/World.h"

#include <algorithm>
#include <cmath>

namespace velkoda::gfx {

namespace {
constexpr Color kAccent = Color::Rgba(242, 163, 58);
constexpr Color kOnTrack = Color::Rgba(63, 167, 160);
constexpr Color kOffTrack = Color::Rgba(110, 104, 100, 220);
constexpr Color kTrack = Color::Rgba(255, 255, 255, 70);
constexpr Color kKnob = Color::Rgba(255, 250, 242);
constexpr Color kShadow = Color::Rgba(0, 0, 0);
constexpr Color kFocusRingInside = Color::Rgba(255, 255, 255);
constexpr Color kFocusRingOutside = Color::Rgba(10, 8, 6);

// A disabled component counts as absent, so one null test covers both.
template <class T> T* Enabled(GameObject& o) {
    auto* c = o.GetComponent<T>();
    return c && c->enabled ? c : nullptr;
}
} // namespace

// The quads keep plain pointers to their owner objects, so the list is good only while those
// objects live; the next call replaces it.
void UiDrawList::Build(World& world, UiMetrics& metrics, float pixelScale, double seconds) {
    quads_.clear();
    metrics_ = &metrics;
    scale_ = pixelScale;
    seconds_ = seconds;
    for (GameObject* root : world.RootObjects())
        Visit(*root, {});
    DrawFocusRing(world);
}

// The ring gets an empty look, so a pressed or dimmed control keeps a full-size, full-strength
// ring.
void UiDrawList::DrawFocusRing(World& world) {
    GameObject* o = world.FocusRingShown() ? world.KeyboardFocus() : nullptr;
    auto* rect = o ? o->GetComponent<UiRect>() : nullptr;
    if (!rect) return;
    const Rect c = rect->ScreenRect();
    // Two bands, light inside dark, so the ring shows on any colour.
    const float band = std::max(2.0f, kFocusRingBand * scale_);
    // The light band touches the control and the dark one goes round it: at scale 1, a control at
    // x 100 and 50 wide gets edges at 97 (56 wide), then 94 (62 wide).
    Rect edge{c.x * scale_ - band, c.y * scale_ - band, c.w * scale_ + 2 * band, c.h * scale_ + 2 * band};
    for (Color colour : {kFocusRingInside, kFocusRingOutside}) {
        const Rect bars[] = {{edge.x, edge.y, edge.w, band},
                             {edge.x, edge.y + edge.h - band, edge.w, band},
                             {edge.x, edge.y + band, band, edge.h - 2 * band},
                             {edge.x + edge.w - band, edge.y + band, band, edge.h - 2 * band}};
        for (const Rect& bar : bars)
            Add({}, bar, colour, 1, 0, 1, {}, *o);
        edge = {edge.x - band, edge.y - band, edge.w + 2 * band, edge.h + 2 * band};
    }
}

void UiDrawList::Add(const Look& look, Rect r, Color c, float alpha, float radius, float soft, UiTexture tex,
                     const GameObject& owner) {
    float a = c.a * alpha * look.dim;
    if (a <= 0.002f || r.w <= 0 || r.h <= 0) return;
    UiQuad q;
    q.rect = look.xf.Apply(r);
    q.color = {c.r * a, c.g * a, c.b * a, a};
    // Corners and softness follow the smaller axis scale: a radius of 10 under scales 1 and 0.5
    // becomes 5, then half the shorter side caps it.
    const float k = std::min(std::abs(look.xf.sx), std::abs(look.xf.sy));
    q.radius = std::min(radius * k, std::min(q.rect.w, q.rect.h) / 2);
    q.soft = std::max(1.0f, soft * k);
    q.desaturate = look.grey ? 1.0f : 0.0f;
    q.texture = std::move(tex);
    q.owner = &owner;
    quads_.push_back(std::move(q));
}

// The look comes by value: what this object adds to it reaches its children, but not its siblings.
void UiDrawList::Visit(GameObject& o, Look look) {
    if (!o.ActiveInHierarchy()) return;
    auto* rect = o.GetComponent<UiRect>();
    Rect px{};
    float alpha = 0;
    if (rect) {
        Rect c = rect->ScreenRect();
        px = {c.x * scale_, c.y * scale_, c.w * scale_, c.h * scale_};
        alpha = rect->EffectiveAlpha();
        auto dimIf = [&](bool disabled) {
            if (disabled) {
                // Multiplied, so a disabled control inside another disabled one ends at 0.45 ×
                // 0.45, about 0.2.
                look.dim *= kDisabledAlpha;
                look.grey = true;
            }
        };
        // The transform's scale (the splash logo's zoom, say) scales the
        // object about its centre, children with it.
        Vec3 s = o.GetTransform().LocalScale();
        // The centre stays put: halving a rect that spans 100 to 300 gives sx 0.5 and tx 100, so
        // its edges land at 150 and 250.
        if (s.x != 1 || s.y != 1) look.xf.ScaleAbout(px.CenterX(), px.CenterY(), s.x, s.y);
        if (auto* b = Enabled<Button>(o)) {
            dimIf(!b->interactable);
            // Pressed: shrink about the button's centre, children with it.
            if (b->IsPressed()) look.xf.ScaleAbout(px.CenterX(), px.CenterY(), kPressedScale, kPressedScale);
        }
        if (auto* t = Enabled<Toggle>(o)) dimIf(!t->interactable);
        if (auto* s = Enabled<Slider>(o)) dimIf(!s->interactable);
        if (auto* f = Enabled<InputField>(o)) dimIf(!f->interactable);
        // Zero alpha skips only this object's own pieces; the children are still visited and ask
        // for their own alpha.
        if (alpha > 0) {
            DrawImage(o, look, px, alpha);
            DrawToggle(o, look, px, alpha);
            DrawSlider(o, look, px, alpha);
            DrawLabel(o, look, px, alpha);
        }
    }
    for (GameObject* child : o.Children())
        Visit(*child, look);
    // Drawn after the children, since the label that shows the field's text may be one of them.
    if (rect && alpha > 0) DrawCaret(o, look, px, alpha);
}

void UiDrawList::DrawImage(GameObject& o, const Look& look, const Rect& px, float alpha) {
    auto* img = Enabled<Image>(o);
    if (!img) return;
    Rect r = px;
    UiTexture tex;
    if (!img->sprite.empty()) {
        tex = {UiTexture::Kind::Sprite, img->sprite, 0, false};
        int w = 0, h = 0;
        // Fits the picture inside the rect and centres it: 200x100 in 100x100 gives k 0.5 and
        // 100x50, placed 25 lower. With no size known it fills the rect.
        if (img->preserveAspect && metrics_->SpriteSize(img->sprite, w, h) && w > 0 && h > 0) {
            float k = std::min(px.w / static_cast<float>(w), px.h / static_cast<float>(h));
            float fw = static_cast<float>(w) * k, fh = static_cast<float>(h) * k;
            r = {px.x + (px.w - fw) / 2, px.y + (px.h - fh) / 2, fw, fh};
        }
    }
    float radius = img->cornerRadius * scale_;
    if (img->cornerRadius > 0 && img->color.a > 0.05f) {
        // A soft shadow under rounded cards and buttons.
        float grow = 2 * scale_;
        Rect sh{r.x - grow, r.y - grow + 6 * scale_, r.w + 2 * grow, r.h + 2 * grow};
        // The shadow fades with the picture: a colour alpha of 0.5 gives 0.30 × 0.7 = 0.21, and
        // from about 0.72 up the factor stays at 1.
        Add(look, sh, kShadow, alpha * 0.30f * std::min(1.0f, img->color.a * 1.4f), radius + grow,
            14 * scale_, {}, o);
    }
    Add(look, r, img->color, alpha, radius, 1, std::move(tex), o);
}

// DrawLabel and DrawCaret both lay text out here, so the caret lands where the drawn text ends.
// Without room, or below 4 pixels, the result has no lines and line height 0.
UiDrawList::LabelLayout UiDrawList::Layout(const Label& label, const Rect& px) {
    LabelLayout out;
    int size = static_cast<int>(std::lround(label.fontSize * scale_));
    if (size < 4 || px.w <= 0 || px.h <= 0) return out;
    float lineH = metrics_->LineHeight(size, label.bold);
    if (lineH > px.h && lineH > 0) {
        // A rect lower than one line: smaller type rather than overflow.
        size = std::max(4, static_cast<int>(std::floor(static_cast<float>(size) * px.h / lineH)));
        lineH = metrics_->LineHeight(size, label.bold);
    }
    out.px = size;
    out.lineHeight = lineH;
    int maxLines = lineH > 0 ? std::max(1, static_cast<int>(std::floor(px.h / lineH))) : 1;
    auto measure = [&](const std::string& s) { return metrics_->TextWidth(s, size, label.bold); };
    // Has to follow the shrinking above, as the widths are measured at the final size.
    auto lines = TextLayout::Fit(label.text, px.w, maxLines, measure);
    float y = px.y + (px.h - lineH * static_cast<float>(lines.size())) / 2;
    for (auto& line : lines) {
        float x = label.align == TextAlign::Left    ? px.x
                  : label.align == TextAlign::Right ? px.x + px.w - line.width
                                                    : px.x + (px.w - line.width) / 2;
        // Only the stored position is rounded; y keeps its fraction, so errors do not add up from
        // line to line.
        out.lines.push_back({{std::round(x), std::round(y), line.width, lineH}, std::move(line.text)});
        y += lineH;
    }
    return out;
}

void UiDrawList::DrawLabel(GameObject& o, const Look& look, const Rect& px, float alpha) {
    auto* label = Enabled<Label>(o);
    if (!label || label->text.empty()) return;
    LabelLayout lay = Layout(*label, px);
    for (auto& line : lay.lines) {
        if (line.text.empty()) continue;
        Add(look, line.rect, label->color, alpha, 0, 1,
            {UiTexture::Kind::Text, line.text, lay.px, label->bold}, o);
    }
}

void UiDrawList::DrawToggle(GameObject& o, const Look& look, const Rect& px, float alpha) {
    auto* t = Enabled<Toggle>(o);
    if (!t || o.GetComponent<Image>()) return; // a toggle with its own pictures draws itself
    // A 100x100 rect gives a track 55 high and 99 wide.
    float h = std::min(px.h, px.w * 0.55f), w = std::min(px.w, h * 1.8f);
    Rect track{px.CenterX() - w / 2, px.CenterY() - h / 2, w, h};
    Add(look, track, t->isOn ? kOnTrack : kOffTrack, alpha, h / 2, 1, {}, o);
    float pad = std::max(2.0f, h * 0.1f), d = h - 2 * pad;
    float x = t->isOn ? track.x + w - pad - d : track.x + pad;
    Add(look, {x, track.y + pad, d, d}, kKnob, alpha, d / 2, 1, {}, o);
}

void UiDrawList::DrawSlider(GameObject& o, const Look& look, const Rect& px, float alpha) {
    auto* s = Enabled<Slider>(o);
    if (!s) return;
    float handle = std::min(px.h, 36 * scale_), th = std::max(2.0f, 8 * scale_);
    Rect track{px.x, px.CenterY() - th / 2, px.w, th};
    Add(look, track, kTrack, alpha, th / 2, 1, {}, o);
    float t = std::clamp(s->Normalized(), 0.0f, 1.0f);
    Add(look, {track.x, track.y, track.w * t, th}, kAccent, alpha, th / 2, 1, {}, o);
    // The knob's centre runs from edge to edge, so at 0 and 1 half of it sticks out.
    float cx = px.x + px.w * t;
    Rect knob{cx - handle / 2, px.CenterY() - handle / 2, handle, handle};
    Add(look, {knob.x, knob.y + 3 * scale_, knob.w, knob.h}, kShadow, alpha * 0.35f, handle / 2, 6 * scale_,
        {}, o);
    Add(look, knob, kKnob, alpha, handle / 2, 1, {}, o);
}

void UiDrawList::DrawCaret(GameObject& o, const Look& look, const Rect& px, float alpha) {
    auto* f = Enabled<InputField>(o);
    if (!f || !f->IsFocused() || !f->interactable) return;
    // Shown for the first half of each cycle: on at 0.3 seconds, off at 0.6.
    if (std::fmod(seconds_, 2 * kCaretBlinkSeconds) >= kCaretBlinkSeconds) return;
    Rect box = px;
    Color color = Color::Rgba(40, 30, 25);
    float lineH = 0, endX = px.x + 18 * scale_, y = px.CenterY();
    if (f->textLabel && f->textLabel->Object().ActiveInHierarchy()) {
        const Label& l = *f->textLabel;
        if (auto* r = l.Object().GetComponent<UiRect>()) {
            Rect c = r->ScreenRect();
            box = {c.x * scale_, c.y * scale_, c.w * scale_, c.h * scale_};
        }
        color = l.color;
        LabelLayout lay = Layout(l, box);
        lineH = lay.lineHeight;
        if (!lay.lines.empty() && !l.text.empty()) {
            const LaidLine& last = lay.lines.back();
            endX = last.rect.x + last.rect.w;
            y = last.rect.CenterY();
        } else {
            // With no text the caret stands where the alignment would start it.
            endX = l.align == TextAlign::Left    ? box.x
                   : l.align == TextAlign::Right ? box.x + box.w
                                                 : box.CenterX();
            y = box.CenterY();
        }
    }
    // Reached when there is no active label, or its type is too small to lay out.
    if (lineH <= 0) lineH = std::min(px.h * 0.6f, 34 * scale_);
    float w = std::max(2.0f, 2.5f * scale_), h = lineH * 0.8f;
    // One caret width after the text, but pulled back so that it ends inside the box.
    Add(look, {std::min(endX + w, box.x + box.w - w), y - h / 2, w, h}, color, alpha, 0, 1, {}, o);
}

} // namespace velkoda::gfx
