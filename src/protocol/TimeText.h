#pragma once
// Time texts of the online game, always UTC:
// - the room records' time text, US-English general date and time:
//   month/day/year h:mm:ss AM|PM, month, day and hour without leading zeros
//   ("12/20/2024 2:05:07 PM"); seconds are the finest unit;
// - the game server's stamp "HH:mm-dd" (24-hour hour, minutes, day of month).
// Callers pass the time in: the game's clock is injectable for tests.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velkoda {

using TimePoint = std::chrono::system_clock::time_point;
using ClockSource = std::function<TimePoint()>;

class TimeText {
  public:
    // "12/20/2024 2:05:07 PM"; below a second is dropped.
    static std::string Format(TimePoint t);

    // Reads what Format writes (hour and day may carry a leading zero, "am"/"pm"
    // in any case, blanks around the text are allowed). Empty on anything
    // else: impossible dates, hour 0 or 13, missing parts, trailing text.
    static std::optional<TimePoint> Parse(std::string_view text);

    // The game server's "HH:mm-dd".
    static std::string ServerStamp(TimePoint t);

    // The current time from the given clock, as a time text.
    static std::string Now(const ClockSource& clock);
    static TimePoint SystemNow();
};

} // namespace velkoda
