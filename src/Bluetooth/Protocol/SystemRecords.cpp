/*
 * Converts the language, clock and work mode records to and from their one-byte-per-field wire
 * form. Readers return the default record when bytes are lacking, which means English, an all-zero
 * clock or standby. A caller that must tell these from real values needs the reply's status.
 */
#include "Bluetooth/Protocol/SystemRecords.h"

#include "Bluetooth/Protocol/ProtocolText.h"

#include <fmt/format.h>

namespace Zove::Bluetooth::Protocol {

Bytes LanguageSetting::ToBytes() const {
    return {Language};
}

LanguageSetting LanguageSetting::FromBytes(std::span<const uint8_t> data) {
    if (data.empty())
        return {};
    return {data[0]};
}

void TimeSetting::SetTime(const std::tm& localTime) {
    // tm_year counts from 1900, so 2025 arrives as 125 and is stored as 25, which ActualYear turns
    // back into 2025.
    Year = static_cast<uint8_t>((localTime.tm_year + 1900 - 2000) & 0xFF);
    // tm_mon starts at 0 for January, while the record starts at 1.
    Month = static_cast<uint8_t>(localTime.tm_mon + 1);
    Day = static_cast<uint8_t>(localTime.tm_mday);
    Hour = static_cast<uint8_t>(localTime.tm_hour);
    Minute = static_cast<uint8_t>(localTime.tm_min);
    Second = static_cast<uint8_t>(localTime.tm_sec);
}

Bytes TimeSetting::ToBytes() const {
    return {Year, Month, Day, Hour, Minute, Second};
}

TimeSetting TimeSetting::FromBytes(std::span<const uint8_t> data) {
    if (data.size() < 6)
        return {};
    return {data[0], data[1], data[2], data[3], data[4], data[5]};
}

std::string TimeSetting::ToString() const {
    return fmt::format("{}-{:02}-{:02} {:02}:{:02}:{:02}", ActualYear(), Month, Day, Hour, Minute, Second);
}

Bytes WorkModeSetting::ToBytes() const {
    return {static_cast<uint8_t>(Mode)};
}

WorkModeSetting WorkModeSetting::FromBytes(std::span<const uint8_t> data) {
    if (data.empty())
        return {};
    return {static_cast<WorkMode>(data[0])};
}

std::string WorkModeSetting::ToString() const {
    return "工作模式=" + ProtocolText::ModeName(static_cast<uint8_t>(Mode));
}

} // namespace Zove::Bluetooth::Protocol
