/*
 * Breaks text into lines of a given width and shortens what is left over, knowing text sizes only
 * through the caller's measure function. Fit splits at newlines, wraps each paragraph word by
 * word, folds surplus lines into the last one allowed and then shortens whatever is still too
 * wide. Breaking a long word and placing an ellipsis share one search for the longest fitting
 * start, which cuts between code points so that no UTF-8 sequence is split.
 */
#include "platform/device/TextLayout.h"

namespace velkoda::gfx {

namespace {

constexpr const char* kEllipsis = "\xE2\x80\xA6";

// Byte offsets of the code point starts of `s`, plus s.size().
std::vector<std::size_t> CodePointStarts(const std::string& s) {
    std::vector<std::size_t> at;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped: "aé" is three bytes and
    // gives 0, 1 and 3.
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) at.push_back(i);
    at.push_back(s.size());
    return at;
}

std::string TrimEnd(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Runs of spaces produce no empty words, so a wrapped paragraph loses its extra spaces while one
// that fits keeps them.
std::vector<std::string> Words(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == ' ') {
            if (!cur.empty()) out.push_back(std::move(cur));
            // A moved-from string has no specified content, so it is cleared before reuse.
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

// The longest start of `s` (whole code points) whose width fits.
std::size_t FittingPrefix(const std::string& s, float maxWidth, const TextLayout::Measure& measure,
                          const std::string& suffix) {
    auto at = CodePointStarts(s);
    std::size_t lo = 0, hi = at.size() - 1; // number of code points kept
    while (lo < hi) {
        // Rounding up makes the search end: with lo 0 and hi 1, rounding down would test 0 for
        // ever. It relies on width not shrinking as text grows, and returns 0 if not even one code
        // point fits.
        std::size_t mid = (lo + hi + 1) / 2;
        if (measure(s.substr(0, at[mid]) + suffix) <= maxWidth)
            lo = mid;
        else
            hi = mid - 1;
    }
    return at[lo];
}

} // namespace

std::string TextLayout::Ellipsize(const std::string& text, float maxWidth, const Measure& measure) {
    if (measure(text) <= maxWidth) return text;
    if (measure(kEllipsis) > maxWidth) return {};
    std::size_t keep = FittingPrefix(text, maxWidth, measure, kEllipsis);
    // Trimming avoids a gap before the ellipsis: "Hello " becomes "Hello…".
    return TrimEnd(text.substr(0, keep)) + kEllipsis;
}

std::vector<TextLine> TextLayout::Fit(const std::string& text, float maxWidth, int maxLines,
                                      const Measure& measure) {
    if (maxLines < 1) maxLines = 1;
    std::vector<std::string> lines;
    bool cut = false; // text was left over after the last line
    std::size_t start = 0;
    // The <= lets a final newline count: "a\n" gives "a" and an empty line, and empty text gives
    // one empty line.
    while (start <= text.size()) {
        std::size_t nl = text.find('\n', start);
        std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        start = nl == std::string::npos ? text.size() + 1 : nl + 1;
        if (static_cast<int>(lines.size()) == maxLines) {
            cut = true;
            break;
        }
        // With a single line allowed there is no wrapping; the last loop shortens the whole
        // paragraph instead.
        if (maxLines == 1 || measure(para) <= maxWidth) {
            lines.push_back(para);
            continue;
        }
        // Greedy word wrap; a word wider than the line is broken.
        std::string cur;
        for (const std::string& word : Words(para)) {
            std::string next = cur.empty() ? word : cur + " " + word;
            if (measure(next) <= maxWidth) {
                cur = std::move(next);
                continue;
            }
            if (!cur.empty()) lines.push_back(cur);
            cur = word;
            while (measure(cur) > maxWidth) {
                std::size_t keep = FittingPrefix(cur, maxWidth, measure, "");
                // One code point is taken even if too wide, since taking none would leave cur
                // unchanged and the loop endless.
                if (keep == 0) keep = CodePointStarts(cur)[1];
                lines.push_back(cur.substr(0, keep));
                cur = cur.substr(keep);
            }
        }
        lines.push_back(cur);
    }
    if (static_cast<int>(lines.size()) > maxLines) {
        // Everything after the last line that fits joins it, to be cut.
        std::string last = lines[static_cast<std::size_t>(maxLines - 1)];
        // With two lines allowed, "one", "two", "three" become "one" and "two three", so the last
        // line is filled up to its ellipsis.
        for (std::size_t i = static_cast<std::size_t>(maxLines); i < lines.size(); ++i)
            last += " " + lines[i];
        lines.resize(static_cast<std::size_t>(maxLines));
        lines.back() = last;
        cut = true;
    }
    std::vector<TextLine> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string s = lines[i];
        // Once text was cut, the last line gets an ellipsis even if it fits: "a\nb" on one line
        // shows "a…".
        if (i + 1 == lines.size() && cut && measure(s + kEllipsis) > maxWidth)
            s = Ellipsize(s + kEllipsis, maxWidth, measure);
        else if (i + 1 == lines.size() && cut)
            s = TrimEnd(s) + kEllipsis;
        else
            s = Ellipsize(s, maxWidth, measure);
        out.push_back({s, measure(s)});
    }
    return out;
}

} // namespace velkoda::gfx
