/*
 * Checks the conversion between time points and texts such as "12/20/2024 2:05:07 PM" in both
 * directions, and the shorter server stamp. Parsing is looser than formatting about leading zeros,
 * letter case and outer blanks, but strict about ranges and real calendar dates.
 */
#include "protocol/TimeText.h"

#include <gtest/gtest.h>

using namespace velkoda;
using namespace std::chrono;

namespace {
// sys_days counts in UTC, so the expected values do not depend on the machine's time zone.
TimePoint At(int y, unsigned mo, unsigned d, int h, int mi, int s) {
    return TimePoint{sys_days{year{y} / month{mo} / day{d}}} + hours{h} + minutes{mi} + seconds{s};
}
} // namespace

TEST(TimeText, FormatsUsEnglishGeneralForm) {
    const std::pair<TimePoint, const char*> cases[] = {
        {At(2024, 12, 20, 14, 5, 7), "12/20/2024 2:05:07 PM"},
        {At(2025, 1, 2, 0, 0, 0), "1/2/2025 12:00:00 AM"},
        {At(2025, 1, 2, 12, 0, 59), "1/2/2025 12:00:59 PM"},
        {At(2025, 7, 4, 9, 30, 0), "7/4/2025 9:30:00 AM"},
        {At(2025, 7, 4, 23, 59, 59) + milliseconds(999), "7/4/2025 11:59:59 PM"},
    };
    // Hour 0 is written as 12 AM and noon as 12 PM. Milliseconds are cut, so 23:59:59.999 stays on
    // its day and parses back to the floored second.
    for (auto [t, text] : cases) {
        EXPECT_EQ(TimeText::Format(t), text);
        EXPECT_EQ(TimeText::Parse(text), floor<seconds>(t)) << text;
    }
}

TEST(TimeText, ParseAcceptsLeadingZerosAndLowerCase) {
    EXPECT_EQ(TimeText::Parse("12/20/2024 02:05:07 pm"), At(2024, 12, 20, 14, 5, 7));
    EXPECT_EQ(TimeText::Parse(" 02/29/2024 12:00:00 am "), At(2024, 2, 29, 0, 0, 0));
}

TEST(TimeText, ParseRejectsWhatIsNotATimeText) {
    // February 29 fails for 2023 though it passed for 2024, and hours 0 and 13 do not exist on a
    // 12-hour clock.
    for (const char* bad :
         {"", "   ", "garbage", "12/20/2024", "12/20/2024 2:05:07", "12/20/2024 2:05:07 PMX",
          "12/20/24 2:05:07 PM", "13/1/2024 1:00:00 PM", "2/30/2024 1:00:00 PM", "2/29/2023 1:00:00 PM",
          "12/20/2024 0:05:07 PM", "12/20/2024 13:05:07 PM", "12/20/2024 2:5:07 PM", "12/20/2024 2:05:60 PM",
          "12/20/2024 2:05:07 XM", "12/20/2024 2:05:07 PM 1", "12-20-2024 2:05:07 PM",
          "123/20/2024 2:05:07 PM"})
        EXPECT_FALSE(TimeText::Parse(bad)) << bad;
}

TEST(TimeText, ServerStampAndInjectedClock) {
    // The stamp is hour, minute and day of month, two digits each on a 24-hour clock.
    EXPECT_EQ(TimeText::ServerStamp(At(2024, 12, 5, 14, 5, 7)), "14:05-05");
    EXPECT_EQ(TimeText::ServerStamp(At(2024, 12, 20, 0, 0, 0)), "00:00-20");
    EXPECT_EQ(TimeText::Now([] { return At(2030, 3, 1, 18, 0, 1); }), "3/1/2030 6:00:01 PM");
}
