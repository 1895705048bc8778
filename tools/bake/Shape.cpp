/*
 * Builds each shape as a closure: primitives capture their measurements, and operators capture
 * copies of their operands, so a finished shape does not depend on the lifetime of its parts.
 * Sampling a point runs down this tree; moving and turning change the point on the way in, while
 * unions, cuts and offsets change the distance on the way out. Bounds are worked out alongside and
 * must not be smaller than the inside of the shape, because unite uses a part's box to skip its
 * distance function.
 */
#include "Shape.h"

#include <limits>
#include <memory>

namespace velkoda::bake {

namespace {
constexpr float kHuge = 1e9f;
Rect everywhere() {
    return {-kHuge, -kHuge, kHuge, kHuge};
}
Rect boxAround(Vec2 c, float rx, float ry) {
    return {c.x - rx, c.y - ry, c.x + rx, c.y + ry};
}
} // namespace

Shape circle(Vec2 centre, float radius) {
    return {[=](Vec2 p) { return length(p - centre) - radius; }, boxAround(centre, radius, radius)};
}

Shape ellipse(Vec2 centre, float rx, float ry) {
    // A flattened polygon keeps the distance exact, which outlines need.
    std::vector<Vec2> pts;
    const int n = 128;
    for (int i = 0; i < n; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / n;
        pts.push_back({centre.x + rx * std::cos(a), centre.y + ry * std::sin(a)});
    }
    return polygon(std::move(pts));
}

Shape roundRect(Vec2 centre, Vec2 half, float r) {
    return {[=](Vec2 p) {
                // q is measured from the centre of the corner circle. With half size 1 and r =
                // 0.3, the point (1, 0) gives q = (0.3, -0.7) and distance 0, while (1, 1) gives
                // (0.3, 0.3) and about 0.12, outside the rounding.
                const Vec2 q{std::abs(p.x - centre.x) - half.x + r, std::abs(p.y - centre.y) - half.y + r};
                const Vec2 outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
                return length(outside) + std::min(std::max(q.x, q.y), 0.0f) - r;
            },
            boxAround(centre, half.x, half.y)};
}

Shape capsule(Vec2 a, Vec2 b, float radius) {
    return {
        [=](Vec2 p) {
            const Vec2 pa = p - a, ba = b - a;
            // The clamp holds the nearest point between the two ends, which makes the round caps.
            // The tiny minimum avoids 0 / 0 when a equals b; the capsule is then a circle.
            const float h = clamp01(dot(pa, ba) / std::max(dot(ba, ba), 1e-12f));
            return length(pa - ba * h) - radius;
        },
        grow(Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}, radius)};
}

Shape polygons(std::vector<std::vector<Vec2>> contours) {
    Rect bounds;
    // The first point replaces the default box; uniting with that one would pull the origin into
    // the bounds.
    bool first = true;
    for (const auto& c : contours)
        for (Vec2 v : c) {
            const Rect pt{v.x, v.y, v.x, v.y};
            bounds = first ? pt : unite(bounds, pt);
            first = false;
        }
    // Operators copy their operands' closures, so the points sit behind a shared pointer and are
    // not duplicated with each copy.
    auto shared = std::make_shared<const std::vector<std::vector<Vec2>>>(std::move(contours));
    return {[shared](Vec2 p) {
                float best = std::numeric_limits<float>::max();
                float sign = 1.0f;
                for (const auto& v : *shared) {
                    const std::size_t n = v.size();
                    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
                        const Vec2 e = v[j] - v[i], w = p - v[i];
                        const Vec2 b = w - e * clamp01(dot(w, e) / std::max(dot(e, e), 1e-12f));
                        // Compares squared distances, leaving a single square root for the end.
                        best = std::min(best, dot(b, b));
                        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
                        // Flips the sign for each edge that a ray from p towards +x crosses. One
                        // crossing means inside; a point within a hole crosses two contours and is
                        // outside again. Testing >= at one end and < at the other counts a shared
                        // corner once.
                        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
                    }
                }
                return sign * std::sqrt(best);
            },
            bounds};
}

Shape polygon(std::vector<Vec2> points) {
    return polygons({std::move(points)});
}

Shape ring(Vec2 centre, float radius, float halfWidth) {
    return {[=](Vec2 p) { return std::abs(length(p - centre) - radius) - halfWidth; },
            boxAround(centre, radius + halfWidth, radius + halfWidth)};
}

Shape arc(Vec2 centre, float radius, float halfWidth, float a0, float a1) {
    const float mid = 0.5f * (a0 + a1), halfSpan = 0.5f * (a1 - a0);
    const Vec2 e0 = centre + polar(radius, a0), e1 = centre + polar(radius, a1);
    return {[=](Vec2 p) {
                // Turning the middle of the arc to angle 0 puts the jump of atan2 at ±pi opposite
                // the arc, so one comparison covers both sides. For 0.4 to pi - 0.4, mid is pi / 2
                // and halfSpan about 1.17.
                const Vec2 q = rotate(p - centre, -mid);
                const float ang = std::atan2(q.y, q.x);
                if (std::abs(ang) <= halfSpan) return std::abs(length(q) - radius) - halfWidth;
                // Beyond the span the nearest point of the centre line is one of its ends, which
                // gives the round caps.
                return std::min(length(p - e0), length(p - e1)) - halfWidth;
            },
            boxAround(centre, radius + halfWidth, radius + halfWidth)};
}

Shape halfPlane(Vec2 origin, Vec2 normal) {
    // Unit length makes the dot product a true distance; the normal must not be zero.
    const Vec2 n = normal / length(normal);
    return {[=](Vec2 p) { return dot(p - origin, n); }, everywhere()};
}

// Distance from p to the box; a shape inside the box is at least this far.
static float boxDistance(const Rect& r, Vec2 p) {
    const float dx = std::max({r.x0 - p.x, 0.0f, p.x - r.x1}), dy = std::max({r.y0 - p.y, 0.0f, p.y - r.y1});
    return std::sqrt(dx * dx + dy * dy);
}

Shape unite(const Shape& a, const Shape& b) {
    return {[a, b](Vec2 p) {
                const float d = a.sdf(p);
                // Outside b's box, b is at least that far away: when that is no
                // nearer than a, b cannot change the result.
                const float far = boxDistance(b.bounds, p);
                return far > 0 && far >= d ? d : std::min(d, b.sdf(p));
            },
            unite(a.bounds, b.bounds)};
}

Shape unite(const std::vector<Shape>& parts) {
    // Needs at least one part.
    Shape out = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i)
        out = unite(out, parts[i]);
    return out;
}

Shape intersect(const Shape& a, const Shape& b) {
    // The sign is exact, but outside a corner the larger value can fall short of the true
    // distance, so growing the result leaves that corner sharp. The same holds for subtract.
    return {[a, b](Vec2 p) { return std::max(a.sdf(p), b.sdf(p)); }, intersectRect(a.bounds, b.bounds)};
}

Shape subtract(const Shape& a, const Shape& b) {
    return {[a, b](Vec2 p) { return std::max(a.sdf(p), -b.sdf(p)); }, a.bounds};
}

Shape offset(const Shape& s, float by) {
    // Shrinking keeps the old box, which is larger than needed but still covers the shape.
    return {[s, by](Vec2 p) { return s.sdf(p) - by; }, grow(s.bounds, std::max(by, 0.0f))};
}

Shape translate(const Shape& s, Vec2 by) {
    return {[s, by](Vec2 p) { return s.sdf(p - by); },
            {s.bounds.x0 + by.x, s.bounds.y0 + by.y, s.bounds.x1 + by.x, s.bounds.y1 + by.y}};
}

Shape rotate(const Shape& s, float radians, Vec2 about) {
    const Rect b = s.bounds;
    Rect out;
    bool first = true;
    // The new box must hold all four turned corners: a square of half size 1 turned by 45 degrees
    // needs about 1.41.
    for (Vec2 c : {Vec2{b.x0, b.y0}, Vec2{b.x1, b.y0}, Vec2{b.x0, b.y1}, Vec2{b.x1, b.y1}}) {
        const Vec2 r = about + rotate(c - about, radians);
        const Rect pt{r.x, r.y, r.x, r.y};
        out = first ? pt : unite(out, pt);
        first = false;
    }
    // A box reaching -kHuge stands for the whole plane, which turning does not change.
    if (b.x0 <= -kHuge) out = b;
    return {[s, radians, about](Vec2 p) { return s.sdf(about + rotate(p - about, -radians)); }, out};
}

Shape scale(const Shape& s, float f, Vec2 about) {
    const Rect b = s.bounds;
    // The factor must be positive. Distances shrink with the sampled point and are multiplied
    // back: for a unit circle scaled by 2, a point 4 away is sampled at 2, giving 1 and then 2.
    return {[s, f, about](Vec2 p) { return s.sdf(about + (p - about) / f) * f; },
            {about.x + (b.x0 - about.x) * f, about.y + (b.y0 - about.y) * f, about.x + (b.x1 - about.x) * f,
             about.y + (b.y1 - about.y) * f}};
}

} // namespace velkoda::bake
