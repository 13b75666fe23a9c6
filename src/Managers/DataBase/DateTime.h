#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace Zove::Managers {

// A date and time of the cloud records, kept as a UTC instant. The cloud sends ISO 8601 text;
// a time without zone or offset is taken as UTC.
struct DateTime {
    std::chrono::sys_time<std::chrono::milliseconds> utc{};

    // "YYYY-MM-DD", optionally followed by "T" or " " and "HH:MM[:SS[.fraction]]", then
    // optionally "Z" or an offset "+HH:MM", "+HHMM", "+HH". None for anything else.
    static std::optional<DateTime> Parse(std::string_view text);

    // "YYYY-MM-DDTHH:MM:SSZ", with ".mmm" before the "Z" when there are milliseconds.
    std::string ToString() const;

    bool operator==(const DateTime&) const = default;
};

} // namespace Zove::Managers
