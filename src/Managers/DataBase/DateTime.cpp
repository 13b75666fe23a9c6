/*
 * Converts between ISO 8601 text and a UTC instant in milliseconds. Parse moves one position
 * through the text from left to right: Digits and Expect advance it only when they match,
 * ParseZone reads what follows the date or time, and the text is accepted only if the position
 * finishes at its end. ToString goes the other way and writes UTC.
 */
#include "Managers/DataBase/DateTime.h"

#include <fmt/format.h>

#include <cctype>

namespace Zove::Managers {

namespace {

// Reads exactly `width` ASCII digits at `pos`.
bool Digits(std::string_view text, size_t& pos, size_t width, int& out) {
    if (pos + width > text.size()) {
        return false;
    }
    int value = 0;
    for (size_t i = 0; i < width; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    pos += width;
    out = value;
    return true;
}

bool Expect(std::string_view text, size_t& pos, char c) {
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// Offset from UTC in minutes; `pos` is at the end or at a zone designator.
bool ParseZone(std::string_view text, size_t& pos, int& offsetMinutes) {
    offsetMinutes = 0;
    if (pos == text.size()) {
        return true;
    }
    if (text[pos] == 'Z' || text[pos] == 'z') {
        ++pos;
        return true;
    }
    if (text[pos] != '+' && text[pos] != '-') {
        return false;
    }
    const int sign = text[pos] == '-' ? -1 : 1;
    ++pos;
    int hours = 0;
    int minutes = 0;
    if (!Digits(text, pos, 2, hours)) {
        return false;
    }
    if (pos < text.size()) {
        // The result is ignored because the colon is optional: +0530 and +05:30 both give 330,
        // while +05 has already ended and skips the minutes.
        Expect(text, pos, ':');
        if (!Digits(text, pos, 2, minutes)) {
            return false;
        }
    }
    if (hours > 23 || minutes > 59) {
        return false;
    }
    offsetMinutes = sign * (hours * 60 + minutes);
    return true;
}

} // namespace

std::optional<DateTime> DateTime::Parse(std::string_view text) {
    using namespace std::chrono;
    size_t pos = 0;
    int year = 0;
    int month = 0;
    int day = 0;
    if (!Digits(text, pos, 4, year) || !Expect(text, pos, '-') || !Digits(text, pos, 2, month) ||
        !Expect(text, pos, '-') || !Digits(text, pos, 2, day)) {
        return std::nullopt;
    }
    const year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                              std::chrono::day(static_cast<unsigned>(day))};
    // chrono counts year 0 as valid, hence the separate test; ok() turns away dates such as
    // 2023-02-29 before sys_days converts them below.
    if (year < 1 || !date.ok()) {
        return std::nullopt;
    }

    int hour = 0;
    int minute = 0;
    int second = 0;
    int millis = 0;
    // A date alone means midnight, and a zone may follow it directly.
    if (pos < text.size() && (text[pos] == 'T' || text[pos] == 't' || text[pos] == ' ')) {
        ++pos;
        if (!Digits(text, pos, 2, hour) || !Expect(text, pos, ':') || !Digits(text, pos, 2, minute)) {
            return std::nullopt;
        }
        if (Expect(text, pos, ':')) {
            if (!Digits(text, pos, 2, second)) {
                return std::nullopt;
            }
            if (Expect(text, pos, '.')) {
                // Any number of fraction digits; the first three are kept.
                size_t digits = 0;
                while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
                    if (digits < 3) {
                        millis = millis * 10 + (text[pos] - '0');
                    }
                    ++digits;
                    ++pos;
                }
                if (digits == 0) {
                    return std::nullopt;
                }
                // Scales a short fraction to milliseconds: .5 leaves 5 after one digit, and two
                // more rounds make it 500. A longer one is cut, not rounded: .1239 gives 123.
                for (; digits < 3; ++digits) {
                    millis *= 10;
                }
            }
        }
        // Second 60 is refused too, so a leap second does not parse.
        if (hour > 23 || minute > 59 || second > 59) {
            return std::nullopt;
        }
    }

    int offsetMinutes = 0;
    // Text left over after the zone, even a space, fails the whole parse.
    if (!ParseZone(text, pos, offsetMinutes) || pos != text.size()) {
        return std::nullopt;
    }

    DateTime result;
    // The offset is subtracted because local time is UTC plus offset: 2024-01-01T01:00+08:00
    // becomes 2023-12-31T17:00Z.
    result.utc = time_point_cast<milliseconds>(sys_days(date)) + hours(hour) + minutes(minute) +
                 seconds(second) + milliseconds(millis) - minutes(offsetMinutes);
    return result;
}

std::string DateTime::ToString() const {
    using namespace std::chrono;
    // Rounds toward the past, so the time of day is never negative: 1 ms before 1970 gives
    // 1969-12-31 and 23:59:59.999, where truncation would give 1970-01-01.
    const auto dayPoint = floor<days>(utc);
    const year_month_day date{dayPoint};
    const hh_mm_ss time{utc - dayPoint};
    const auto millis = time.subseconds().count();
    std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(date.year()),
                                   static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                                   time.hours().count(), time.minutes().count(), time.seconds().count());
    if (millis != 0) {
        text += fmt::format(".{:03}", millis);
    }
    text += 'Z';
    return text;
}

} // namespace Zove::Managers
