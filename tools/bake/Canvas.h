#pragma once
// An RGBA float canvas that fills signed-distance shapes with anti-aliased edges.
// Drawing happens in "units" set by setView, so a picture can be designed once
// and drawn at any pixel size.

#include "Shape.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace velkoda::bake {

using Paint = std::function<Color(Vec2)>;

Paint solid(Color c);
Paint linearGradient(Vec2 from, Vec2 to, Color a, Color b);
Paint radialGradient(Vec2 centre, float radius, Color inner, Color outer);

class Canvas {
  public:
    Canvas(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }

    // Unit point p lands at pixel origin + p * pixelsPerUnit.
    void setView(Vec2 originPx, float pixelsPerUnit);
    float pixelsPerUnit() const { return scale_; }

    // Samples the shape's distance once per pixel of the current view, over its
    // bounds grown by marginUnits. Fills of offset, translated or clipped
    // variants then read the samples (bilinear) instead of re-evaluating an
    // expensive shape; keep the view unchanged while using it.
    Shape sampled(const Shape& shape, float marginUnits) const;

    // softnessPx 0 gives a crisp one-pixel edge; larger values a soft, blurred edge.
    void fill(const Shape& shape, const Paint& paint, float softnessPx = 0.0f);
    void fill(const Shape& shape, Color colour, float softnessPx = 0.0f);
    // The shape in its paint with a darker ring of `width` units around it.
    void fillOutlined(const Shape& shape, const Paint& paint, Color outline, float width);
    void shadow(const Shape& shape, Vec2 offsetUnits, float blurPx, Color colour);
    // Sets every pixel from a function of the pixel position (textures).
    void generate(const std::function<Color(int x, int y)>& texel);

    void draw(const Canvas& src, int x, int y);
    Color at(int x, int y) const; // straight alpha
    // Bilinear colour at a pixel position (pixel centres at +0.5), straight
    // alpha, transparent outside the canvas.
    Color sample(float x, float y) const;
    std::vector<std::uint8_t> toRgba8() const;

  private:
    int width_;
    int height_;
    Vec2 origin_{};
    float scale_ = 1.0f;
    std::vector<Color> pixels_; // premultiplied
};

} // namespace velkoda::bake
