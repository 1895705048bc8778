/*
 * Converts between clock time points and the two UTC texts of the game. Format and ServerStamp
 * split the time with ToCivil and print its fields; Parse runs the Reader cursor over a trimmed
 * text, checks the ranges and builds the time point back. Formatting and parsing again loses
 * whatever lies below a second.
 */
#include "protocol/TimeText.h"

#include <cctype>
#include <cstdio>

namespace velkoda {

namespace {

using namespace std::chrono;

struct Civil {
    int year;
    unsigned month, day;
    int hour, minute, second;
};

// Rounds down rather than towards zero, so times before 1970 work too: one second before the epoch
// is 23:59:59 on 12/31/1969, not a negative time of day.
Civil ToCivil(TimePoint t) {
    const auto secs = floor<seconds>(t);
    const auto day = floor<days>(secs);
    const year_month_day ymd{day};
    const hh_mm_ss hms{secs - day};
    return {static_cast<int>(ymd.year()),
            static_cast<unsigned>(ymd.month()),
            static_cast<unsigned>(ymd.day()),
            static_cast<int>(hms.hours().count()),
            static_cast<int>(hms.minutes().count()),
            static_cast<int>(hms.seconds().count())};
}

// A small cursor over the text; every reader consumes exactly what it accepts.
struct Reader {
    std::string_view s;
    std::size_t i = 0;

    // With limits 1 and 2, "20/" gives 20 and stops at the slash, while "123" fails. Digits stay
    // consumed after a failure, so the caller has to give up, as Parse does. At most four digits
    // are asked for here, far from overflowing an int.
    bool Number(std::size_t minDigits, std::size_t maxDigits, int& out) {
        std::size_t n = 0;
        int v = 0;
        while (i < s.size() && n < maxDigits && std::isdigit(static_cast<unsigned char>(s[i]))) {
            v = v * 10 + (s[i] - '0');
            ++i;
            ++n;
        }
        out = v;
        // A longer run of digits than allowed is not ours either.
        return n >= minDigits && !(i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])));
    }
    bool Char(char c) {
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    // Only the character from the text is folded, so the argument itself must be upper case.
    bool Letter(char upper) {
        if (i < s.size() && std::toupper(static_cast<unsigned char>(s[i])) == upper) {
            ++i;
            return true;
        }
        return false;
    }
};

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::string TimeText::Format(TimePoint t) {
    const Civil c = ToCivil(t);
    // Hours 0 and 12 both print as 12, and 14 prints as 2; AM or PM tells the halves apart.
    const int hour12 = c.hour % 12 == 0 ? 12 : c.hour % 12;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%u/%u/%04d %d:%02d:%02d %s", c.month, c.day, c.year, hour12, c.minute,
                  c.second, c.hour < 12 ? "AM" : "PM");
    return buf;
}

std::optional<TimePoint> TimeText::Parse(std::string_view text) {
    Reader r{Trim(text)};
    int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
    // The chain stops at the first reader that fails, so the calls have to stand in the order of
    // the fields in the text.
    if (!r.Number(1, 2, month) || !r.Char('/') || !r.Number(1, 2, day) || !r.Char('/') ||
        !r.Number(4, 4, year))
        return std::nullopt;
    if (!r.Char(' ')) return std::nullopt;
    while (r.Char(' ')) {
    }
    if (!r.Number(1, 2, hour) || !r.Char(':') || !r.Number(2, 2, minute) || !r.Char(':') ||
        !r.Number(2, 2, second))
        return std::nullopt;
    if (!r.Char(' ')) return std::nullopt;
    while (r.Char(' ')) {
    }
    bool pm = false;
    if (r.Letter('P'))
        pm = true;
    else if (!r.Letter('A'))
        return std::nullopt;
    if (!r.Letter('M') || r.i != r.s.size()) return std::nullopt;
    // Number never yields a negative value, so minute and second need only an upper limit.
    if (hour < 1 || hour > 12 || minute > 59 || second > 59) return std::nullopt;

    const year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                             std::chrono::day{static_cast<unsigned>(day)}};
    // Catches month 13 as well as 2/30, which the conversion to sys_days would otherwise carry
    // over into March.
    if (!ymd.ok()) return std::nullopt;
    // 12 AM becomes 0, 12 PM becomes 12 and 2 PM becomes 14.
    const int hour24 = (hour % 12) + (pm ? 12 : 0);
    return TimePoint{sys_days{ymd}} + hours{hour24} + minutes{minute} + seconds{second};
}

std::string TimeText::ServerStamp(TimePoint t) {
    const Civil c = ToCivil(t);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d-%02u", c.hour, c.minute, c.day);
    return buf;
}

std::string TimeText::Now(const ClockSource& clock) {
    // Calling an empty std::function would throw, so a missing clock falls back to the system
    // time.
    return Format(clock ? clock() : SystemNow());
}

TimePoint TimeText::SystemNow() {
    return std::chrono::system_clock::now();
}

} // namespace velkoda
