#pragma once
// A 64-bit fingerprint of what a frame would show (FNV-1a over the values
// the renderer reads). Two frames with the same fingerprint look the same,
// so the second one need not be drawn.
#include "platform/engine/Ui.h"
#include "platform/math/Math.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace velkoda::gfx {

class FrameHash {
  public:
    void Bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) {
            value_ ^= p[i];
            value_ *= 1099511628211ull;
        }
    }
    void Add(float v) {
        if (v == 0) v = 0; // -0 and 0 look the same
        Bytes(&v, sizeof v);
    }
    void Add(int v) { Bytes(&v, sizeof v); }
    void Add(std::uint64_t v) { Bytes(&v, sizeof v); }
    void Add(bool v) { Add(v ? 1 : 0); }
    void Add(std::string_view s) {
        Add(static_cast<int>(s.size()));
        Bytes(s.data(), s.size());
    }
    void Add(Vec3 v) { Add(v.x), Add(v.y), Add(v.z); }
    void Add(Quat q) { Add(q.x), Add(q.y), Add(q.z), Add(q.w); }
    void Add(Color c) { Add(c.r), Add(c.g), Add(c.b), Add(c.a); }
    void Add(Rect r) { Add(r.x), Add(r.y), Add(r.w), Add(r.h); }
    std::uint64_t Value() const { return value_; }

  private:
    std::uint64_t value_ = 14695981039346656037ull;
};

} // namespace velkoda::gfx
