#pragma once
// Shapes as signed distance functions: negative inside, positive outside, in the
// shape's own units. Distances give analytic anti-aliasing, outlines (a dilated
// copy of the shape) and soft shadows (a wide edge ramp) from one description.

#include "Geometry.h"

#include <functional>
#include <vector>

namespace velkoda::bake {

struct Shape {
    std::function<float(Vec2)> sdf;
    Rect bounds; // where the shape may be inside; fills add their own edge margin
};

Shape circle(Vec2 centre, float radius);
Shape ellipse(Vec2 centre, float rx, float ry);
Shape roundRect(Vec2 centre, Vec2 halfSize, float cornerRadius);
Shape capsule(Vec2 a, Vec2 b, float radius);
// A closed polygon, even-odd filled; several contours make holes.
Shape polygon(std::vector<Vec2> points);
Shape polygons(std::vector<std::vector<Vec2>> contours);
Shape ring(Vec2 centre, float radius, float halfWidth);
// An arc of a ring from angle a0 to a1 (radians, counter-clockwise in y-down
// pixel space means clockwise on screen), with round caps.
Shape arc(Vec2 centre, float radius, float halfWidth, float a0, float a1);
// Half-plane of points p with dot(p - origin, normal) > 0 outside.
Shape halfPlane(Vec2 origin, Vec2 normal);

Shape unite(const Shape& a, const Shape& b);
Shape unite(const std::vector<Shape>& parts);
Shape intersect(const Shape& a, const Shape& b);
Shape subtract(const Shape& a, const Shape& b);
// Grows (positive) or shrinks (negative) the shape; growing rounds its corners.
Shape offset(const Shape& s, float by);
Shape translate(const Shape& s, Vec2 by);
Shape rotate(const Shape& s, float radians, Vec2 about = {});
Shape scale(const Shape& s, float factor, Vec2 about = {});

} // namespace velkoda::bake
