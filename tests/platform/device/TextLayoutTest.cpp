#include "platform/device/TextLayout.h"

#include <gtest/gtest.h>

namespace velkoda::gfx {
namespace {

// Every code point 10 px wide, the ellipsis too.
float Mono(const std::string& s) {
    float n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "ë" (two bytes) and the
    // ellipsis (three bytes) each count as 10 px.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) n += 10;
    return n;
}

std::vector<std::string> Texts(const std::vector<TextLine>& lines) {
    std::vector<std::string> out;
    for (auto& l : lines)
        out.push_back(l.text);
    return out;
}

TEST(TextLayout, FitsCutsAndWraps) {
    struct Case {
        std::string text;
        float width;
        int lines;
        std::vector<std::string> want;
    };
    // At 80 px eight characters fit. "three four" needs 100 px and is on the last allowed line, so
    // it becomes "three f" plus the ellipsis. A word too long for a line is broken inside, and a
    // space left before the ellipsis is dropped.
    const std::vector<Case> cases{
        {"Zovu", 100, 1, {"Zovu"}},
        {"Kettelbrand", 60, 1, {"Kette\xE2\x80\xA6"}},
        {"one two three", 80, 2, {"one two", "three"}},
        {"one two three four five", 80, 2, {"one two", "three f\xE2\x80\xA6"}},
        {"a\nb", 100, 2, {"a", "b"}},
        {"a\nb\nc", 100, 2, {"a", "b\xE2\x80\xA6"}},
        {"Zoë Ärlig", 50, 1, {"Zoë\xE2\x80\xA6"}},
        {"Überlangeswort", 50, 2, {"Überl", "ange\xE2\x80\xA6"}},
        {"", 100, 1, {""}},
    };
    for (const Case& c : cases) {
        auto lines = TextLayout::Fit(c.text, c.width, c.lines, Mono);
        EXPECT_EQ(Texts(lines), c.want) << c.text;
        for (auto& l : lines)
            EXPECT_LE(l.width, c.width) << c.text;
    }
}

TEST(TextLayout, EllipsisNeverSplitsACharacterAndGivesUpWhenNothingFits) {
    // "Zoë" then cut: the two bytes of ë stay together.
    std::string cut = TextLayout::Ellipsize("ëëëëëë", 30, Mono);
    // Two characters and the ellipsis fill the 30 px exactly. At 5 px not even the ellipsis fits,
    // so the result is empty; text that fits exactly stays whole.
    EXPECT_EQ(cut, "ëë\xE2\x80\xA6");
    EXPECT_EQ(TextLayout::Ellipsize("Zovu", 5, Mono), "");
    EXPECT_EQ(TextLayout::Ellipsize("Zovu", 40, Mono), "Zovu");
}

} // namespace
} // namespace velkoda::gfx
