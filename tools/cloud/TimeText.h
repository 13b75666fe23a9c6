#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ZoveCloud {

// Dates and times as the cloud writes them: "yyyy-MM-dd HH:mm:ss", local time.
struct DateTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

class TimeText {
public:
    static std::string Now();
    static DateTime NowValue();
    static std::string Format(const DateTime& t);
    // Accepts "yyyy-MM-dd" and "yyyy-MM-dd HH:mm:ss" (also with "T" between date and time).
    static std::optional<DateTime> Parse(std::string_view text);
    // Days since 1970-01-01 of a calendar date, for day arithmetic.
    static long DayNumber(const DateTime& t);
    static DateTime FromDayNumber(long days);
};

} // namespace ZoveCloud
