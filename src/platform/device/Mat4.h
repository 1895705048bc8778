#pragma once
// Column-major 4×4 matrices for the renderer. The engine's camera looks
// along its +Z with +Y up and +X to the right, so view space here is the
// same: x right, y up, z forward (depth grows with z).
#include "platform/math/Math.h"

#include <array>
#include <cmath>

namespace velkoda::gfx {

struct Mat4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& At(int row, int col) { return m[static_cast<std::size_t>(col * 4 + row)]; }
    float At(int row, int col) const { return m[static_cast<std::size_t>(col * 4 + row)]; }
    const float* Data() const { return m.data(); }

    Mat4 operator*(const Mat4& o) const {
        Mat4 r;
        for (int c = 0; c < 4; ++c)
            for (int rr = 0; rr < 4; ++rr) {
                float s = 0;
                for (int k = 0; k < 4; ++k)
                    s += At(rr, k) * o.At(k, c);
                r.At(rr, c) = s;
            }
        return r;
    }
    // (x, y, z, w) after the transform, divided by w.
    Vec3 TransformPoint(Vec3 p) const {
        float x = At(0, 0) * p.x + At(0, 1) * p.y + At(0, 2) * p.z + At(0, 3);
        float y = At(1, 0) * p.x + At(1, 1) * p.y + At(1, 2) * p.z + At(1, 3);
        float z = At(2, 0) * p.x + At(2, 1) * p.y + At(2, 2) * p.z + At(2, 3);
        float w = At(3, 0) * p.x + At(3, 1) * p.y + At(3, 2) * p.z + At(3, 3);
        return std::abs(w) > 1e-12f ? Vec3{x / w, y / w, z / w} : Vec3{x, y, z};
    }
};

// Translation · rotation · scale.
inline Mat4 Trs(Vec3 t, Quat q, Vec3 s) {
    Vec3 ax = q * Vec3{1, 0, 0}, ay = q * Vec3{0, 1, 0}, az = q * Vec3{0, 0, 1};
    Mat4 r;
    r.At(0, 0) = ax.x * s.x, r.At(1, 0) = ax.y * s.x, r.At(2, 0) = ax.z * s.x;
    r.At(0, 1) = ay.x * s.y, r.At(1, 1) = ay.y * s.y, r.At(2, 1) = ay.z * s.y;
    r.At(0, 2) = az.x * s.z, r.At(1, 2) = az.y * s.z, r.At(2, 2) = az.z * s.z;
    r.At(0, 3) = t.x, r.At(1, 3) = t.y, r.At(2, 3) = t.z;
    return r;
}

// The normals' matrix of Trs(t, q, s): rotation · scale⁻¹ (3×3, column-major).
inline std::array<float, 9> NormalMatrix(Quat q, Vec3 s) {
    auto inv = [](float v) { return std::abs(v) > 1e-8f ? 1 / v : 0.0f; };
    Vec3 ax = q * Vec3{1, 0, 0} * inv(s.x), ay = q * Vec3{0, 1, 0} * inv(s.y),
         az = q * Vec3{0, 0, 1} * inv(s.z);
    return {ax.x, ax.y, ax.z, ay.x, ay.y, ay.z, az.x, az.y, az.z};
}

// World to view: the inverse of the camera's rigid pose.
inline Mat4 View(Vec3 eye, Quat q) {
    Vec3 r = q * Vec3{1, 0, 0}, u = q * Vec3{0, 1, 0}, f = q * Vec3{0, 0, 1};
    Mat4 v;
    v.At(0, 0) = r.x, v.At(0, 1) = r.y, v.At(0, 2) = r.z, v.At(0, 3) = -Dot(r, eye);
    v.At(1, 0) = u.x, v.At(1, 1) = u.y, v.At(1, 2) = u.z, v.At(1, 3) = -Dot(u, eye);
    v.At(2, 0) = f.x, v.At(2, 1) = f.y, v.At(2, 2) = f.z, v.At(2, 3) = -Dot(f, eye);
    return v;
}

// Vertical field of view in degrees; view-space z in [near, far] maps to
// depth -1..1.
inline Mat4 Perspective(float fovYDeg, float aspect, float nearZ, float farZ) {
    float f = 1.0f / std::tan(fovYDeg * 0.5f * 3.14159265358979f / 180.0f);
    Mat4 p;
    p.m.fill(0);
    p.At(0, 0) = f / aspect;
    p.At(1, 1) = f;
    p.At(2, 2) = (farZ + nearZ) / (farZ - nearZ);
    p.At(2, 3) = -2 * farZ * nearZ / (farZ - nearZ);
    p.At(3, 2) = 1;
    return p;
}

// halfHeight = the camera's orthographic size.
inline Mat4 Orthographic(float halfHeight, float aspect, float nearZ, float farZ) {
    Mat4 p;
    p.At(0, 0) = 1 / (halfHeight * aspect);
    p.At(1, 1) = 1 / halfHeight;
    p.At(2, 2) = 2 / (farZ - nearZ);
    p.At(2, 3) = -(farZ + nearZ) / (farZ - nearZ);
    return p;
}

// Pixels (origin top-left) to clip space.
inline Mat4 PixelProjection(float width, float height) {
    Mat4 p;
    p.At(0, 0) = 2 / width;
    p.At(1, 1) = -2 / height;
    p.At(0, 3) = -1;
    p.At(1, 3) = 1;
    return p;
}

} // namespace velkoda::gfx
