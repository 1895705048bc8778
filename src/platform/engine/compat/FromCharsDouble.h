#pragma once
// std::from_chars for double, which the browser build's libc++ (LLVM 14)
// lacks (it has only the integer overloads). Force-included in that build
// only (cmake/WebDependencies.cmake); the desktop's libstdc++ has its own.
// Same contract as the standard one for the general format: no leading
// space or '+', no hexadecimal, ERANGE reported as result_out_of_range.
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 170000
namespace std {
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    const string text(first, last); // strtod needs the terminating zero
    const char* s = text.c_str();
    const char* digits = s[0] == '-' ? s + 1 : s;
    const bool hex = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    if (text.empty() || hex || *digits == '+' || *digits == ' ' || *digits == '\t' || *digits == '\n' ||
        *digits == '\r' || *digits == '\f' || *digits == '\v')
        return {first, errc::invalid_argument};
    char* end = nullptr;
    errno = 0;
    const double v = strtod(s, &end);
    if (end == s) return {first, errc::invalid_argument};
    const char* stop = first + (end - s);
    if (errno == ERANGE) return {stop, errc::result_out_of_range};
    value = v;
    return {stop, errc{}};
}
} // namespace std
#endif
