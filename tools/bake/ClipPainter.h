#pragma once
// The small painter the tutorial clip is drawn with: an opaque RGB float
// frame, pictures from the baked PNGs drawn onto projected quads (so the
// table and the dice can be seen in perspective), flat shapes for the
// overlays, and captions with stb_truetype. Frames are drawn at twice the
// clip's size and halved, which smooths every edge.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velkoda::bake {

struct Rgb {
    float r = 0, g = 0, b = 0;
};

// A picture as loaded: straight-alpha RGBA, 8 bits per channel.
struct Picture {
    int w = 0, h = 0;
    std::vector<std::uint8_t> px;
};
// Throws std::runtime_error naming the file when it cannot be read.
Picture LoadPicture(const std::string& path);

struct Pt {
    float x = 0, y = 0;
};

class Frame {
  public:
    Frame(int w, int h) : w_(w), h_(h), px_(static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {}
    int Width() const { return w_; }
    int Height() const { return h_; }
    void Clear(Rgb c);

    // `pic` mapped onto the quad q (its corners for the picture's top-left,
    // top-right, bottom-right, bottom-left), projectively; `tile` repeats it.
    void Quad(const Pt q[4], const Picture& pic, float shade = 1, float alpha = 1, float tile = 1);
    void Quad(const Pt q[4], Rgb colour, float alpha = 1);
    // A picture upright or turned by `radians`, centred on c, `size` wide.
    void Sprite(const Picture& pic, Pt c, float size, float radians = 0, float alpha = 1);
    // Filled shapes with a soft edge of `soft` pixels.
    void Ellipse(Pt c, float rx, float ry, Rgb colour, float alpha, float soft = 1);
    void Ring(Pt c, float radius, float halfWidth, Rgb colour, float alpha);
    void RoundRect(Pt c, float halfW, float halfH, float radius, float radians, Rgb colour, float alpha);

    // Half the size, each pixel the mean of four.
    Frame Halved() const;
    std::vector<std::uint8_t> Rgba8() const;
    // Paints one pixel over with `c` at opacity `a` (0..1), clipped to the frame.
    void Mix(int x, int y, Rgb c, float a) {
        if (x >= 0 && y >= 0 && x < w_ && y < h_) Blend(x, y, c, a);
    }
    Rgb At(int x, int y) const {
        return px_[static_cast<std::size_t>(y) * static_cast<std::size_t>(w_) + static_cast<std::size_t>(x)];
    }

  private:
    void Blend(int x, int y, Rgb c, float a);
    template <class Paint> void ForEachPixelIn(const Pt q[4], Paint&& paint);
    template <class F>
    void Shape(float x0, float y0, float x1, float y1, F coverage, Rgb colour, float alpha);
    int w_, h_;
    std::vector<Rgb> px_;
};

// Captions: one TrueType font at any pixel size.
class Font {
  public:
    explicit Font(const std::string& path); // throws when unreadable
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    float Width(const std::string& text, float px) const;
    // Draws `text` with its baseline starting at `at`.
    void Draw(Frame& f, const std::string& text, Pt at, float px, Rgb colour, float alpha = 1) const;

  private:
    struct State;
    std::unique_ptr<State> s_;
};

} // namespace velkoda::bake
