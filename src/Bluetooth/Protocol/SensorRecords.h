#pragma once

#include "Bluetooth/Protocol/ProtocolEnums.h"
#include "Bluetooth/Protocol/WireFormat.h"

#include <cstdint>
#include <span>
#include <string>

namespace Zove::Bluetooth::Protocol {

// 0x50: the radar; safe distance in 0.1 m.
struct MillimeterWaveSetting {
    bool Enable = false;
    SensitivityLevel Sensitivity = SensitivityLevel::Low;
    uint16_t SafeDistance = 0;

    float ActualSafeDistance() const { return static_cast<float>(SafeDistance) / 10.0f; }
    Bytes ToBytes() const;
    static MillimeterWaveSetting FromBytes(std::span<const uint8_t> data);
    std::string ToString() const;
};

// 0x51: the camera.
struct VisualDetectionSetting {
    bool Enable = false;
    SensitivityLevel Sensitivity = SensitivityLevel::Low;

    Bytes ToBytes() const;
    static VisualDetectionSetting FromBytes(std::span<const uint8_t> data);
    std::string ToString() const;
};

// 0x52.
struct AccelerometerSetting {
    bool Enable = false;
    SensitivityLevel Sensitivity = SensitivityLevel::Low;
    uint8_t VibrationThreshold = 0;

    Bytes ToBytes() const;
    static AccelerometerSetting FromBytes(std::span<const uint8_t> data);
    std::string ToString() const;
};

// 0x55: thresholds in degrees Celsius; Enable is the last byte, not the first.
struct TemperatureMonitorSetting {
    uint8_t AlarmThreshold = 0;
    uint8_t StopThreshold = 0;
    bool Enable = false;

    Bytes ToBytes() const;
    static TemperatureMonitorSetting FromBytes(std::span<const uint8_t> data);
    std::string ToString() const;
};

// 0x56: a read reports a change of surroundings; a write of TriggerTest fires the laser test.
struct EnvironmentChangeTest {
    bool EnvironmentChanged = false;
    bool TriggerTest = false;

    Bytes ToBytes() const;
    static EnvironmentChangeTest FromBytes(std::span<const uint8_t> data);
    std::string ToString() const;
};

} // namespace Zove::Bluetooth::Protocol
