#pragma once

#include "Bluetooth/Protocol/ProtocolEnums.h"
#include "Bluetooth/Protocol/WireFormat.h"

#include <cstdint>
#include <ctime>
#include <span>
#include <string>

namespace Zove::Bluetooth::Protocol {

// 0x10: 1 Chinese, 0 English.
struct LanguageSetting {
    uint8_t Language = 0;

    bool IsChinese() const { return Language == 1; }
    bool IsEnglish() const { return Language == 0; }
    Bytes ToBytes() const;
    static LanguageSetting FromBytes(std::span<const uint8_t> data);
};

// 0x11: the device clock, year counted from 2000.
struct TimeSetting {
    uint8_t Year = 0;
    uint8_t Month = 0;
    uint8_t Day = 0;
    uint8_t Hour = 0;
    uint8_t Minute = 0;
    uint8_t Second = 0;

    int ActualYear() const { return Year + 2000; }
    // From a local date and time; the year keeps the low 8 bits of (year - 2000).
    void SetTime(const std::tm& localTime);
    Bytes ToBytes() const;
    static TimeSetting FromBytes(std::span<const uint8_t> data);
    std::string ToString() const;
};

// 0xA0.
struct WorkModeSetting {
    WorkMode Mode = WorkMode::Standby;

    Bytes ToBytes() const;
    static WorkModeSetting FromBytes(std::span<const uint8_t> data);
    std::string ToString() const;
};

} // namespace Zove::Bluetooth::Protocol
