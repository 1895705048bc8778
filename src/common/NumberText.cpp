/*
 * Reads numbers strictly: the whole text must be a number, or the caller gets nullopt. ParseDouble
 * allows blanks around the number and checks the syntax itself before strtod converts it;
 * ParseInt32 allows no blanks and leaves digits and range to from_chars.
 */
#include "common/NumberText.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace velkoda {

namespace {
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// [sign] digits [. digits] | [sign] . digits, then [e [sign] digits].
bool IsDecimalNumber(std::string_view s) {
    std::size_t i = 0, n = s.size();
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t intDigits = 0, fracDigits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9')
        ++i, ++intDigits;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && s[i] >= '0' && s[i] <= '9')
            ++i, ++fracDigits;
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." and "+" do not.
    if (intDigits + fracDigits == 0) return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < n && s[i] >= '0' && s[i] <= '9')
            ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    // Leftover characters fail, which also keeps out forms that strtod would accept, such as
    // "inf", "nan" and "0x10".
    return i == n;
}
} // namespace

std::optional<double> ParseDouble(std::string_view text) {
    std::string_view s = Trim(text);
    if (!IsDecimalNumber(s)) return std::nullopt;
    std::string z(s); // strtod in the C locale; the syntax is checked above
    errno = 0;
    double v = std::strtod(z.c_str(), nullptr);
    // "1e400" is refused here, but a number too small for a double, such as "1e-400", is not.
    if (std::isinf(v)) return std::nullopt; // does not fit a double
    return v;
}

bool IsNumberText(std::string_view text) {
    return ParseDouble(text).has_value();
}

std::optional<int> ParseInt32(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // from_chars accepts a minus but no plus, so a plus is skipped by hand.
    std::size_t start = text[0] == '+' ? 1 : 0;
    int v = 0;
    auto [p, ec] = std::from_chars(text.data() + start, text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size() || start == text.size()) return std::nullopt;
    // Without this, "+-5" would be read as -5.
    if (start == 1 && text.size() > 1 && text[1] == '-') return std::nullopt;
    return v;
}

} // namespace velkoda
