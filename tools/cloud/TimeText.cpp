/*
 * Converts between DateTime values, their text and day numbers. Format pads with zeros to fixed
 * widths, so for four-digit years the order of the texts is the order of the times, which code
 * comparing stored times depends on. Date arithmetic goes through DayNumber and back.
 */
#include "cloud/TimeText.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include <fmt/format.h>

namespace ZoveCloud {

DateTime TimeText::NowValue() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

std::string TimeText::Now() {
    return Format(NowValue());
}

std::string TimeText::Format(const DateTime& t) {
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", t.year, t.month, t.day, t.hour, t.minute,
                       t.second);
}

std::optional<DateTime> TimeText::Parse(std::string_view text) {
    std::string s(text);
    DateTime t;
    char sep = 0;
    // The field count tells the forms apart: 3 for a bare date, 7 for date and time. The length
    // check turns down short dates such as "2024-5-1". Time fields that were not read keep their
    // default 0.
    int n = std::sscanf(s.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &t.year, &t.month, &t.day, &sep, &t.hour,
                        &t.minute, &t.second);
    bool dateOnly = n == 3 && s.size() == 10;
    bool full = n == 7 && (sep == ' ' || sep == 'T');
    if (!dateOnly && !full) {
        return std::nullopt;
    }
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 ||
        t.second > 60) {
        return std::nullopt;
    }
    return t;
}

long TimeText::DayNumber(const DateTime& t) {
    using namespace std::chrono;
    auto date = year_month_day{year{t.year}, month{static_cast<unsigned>(t.month)},
                               day{static_cast<unsigned>(t.day)}};
    return static_cast<long>(sys_days{date}.time_since_epoch().count());
}

DateTime TimeText::FromDayNumber(long days) {
    using namespace std::chrono;
    // The time fields keep their default 0, so the result is midnight.
    year_month_day date{sys_days{std::chrono::days{days}}};
    return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day()))};
}

} // namespace ZoveCloud
