#pragma once
// Fits a label's text into its rectangle: explicit line breaks, word
// wrapping when more than one line fits, and an ellipsis ("…") where the
// text would run past the last line. Text never overflows the width given.
#include <functional>
#include <string>
#include <vector>

namespace velkoda::gfx {

struct TextLine {
    std::string text;
    float width = 0;
};

class TextLayout {
  public:
    using Measure = std::function<float(const std::string&)>; // width in pixels

    static std::vector<TextLine> Fit(const std::string& text, float maxWidth, int maxLines,
                                     const Measure& measure);
    // `text` itself when it fits, else the longest start of it followed by
    // "…" that does (empty when not even "…" fits).
    static std::string Ellipsize(const std::string& text, float maxWidth, const Measure& measure);
};

} // namespace velkoda::gfx
