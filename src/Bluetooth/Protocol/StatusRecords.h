#pragma once

#include "Bluetooth/Protocol/WireFormat.h"

#include <cstdint>
#include <span>
#include <string>

namespace Zove::Bluetooth::Protocol {

// Fixed-length reports of the device: a payload shorter than the record reads as all zero.

// 0x53: milli-g.
struct AccelerometerData {
    int16_t X = 0;
    int16_t Y = 0;
    int16_t Z = 0;

    static AccelerometerData FromBytes(std::span<const uint8_t> data);
    std::string ToString() const;
};

// 0xA1: 0 is no error, anything else the device's own error code.
struct HardwareStatus {
    uint8_t TemperatureError = 0;
    uint8_t MotorError = 0;
    uint8_t LaserError = 0;
    uint8_t VisionError = 0;
    uint8_t AccelerometerError = 0;
    uint8_t MillimeterWaveError = 0;
    uint8_t LidarError = 0;

    bool HasError() const;
    static HardwareStatus FromBytes(std::span<const uint8_t> data);
    std::string ToString() const;
};

// 0xA3: counters; work times in seconds.
struct StatisticsData {
    uint32_t EliminateCount = 0;
    uint32_t TotalWorkTime = 0;
    uint32_t TodayWorkTime = 0;
    uint32_t ScanCount = 0;
    uint32_t LaserFireCount = 0;
    uint32_t MosquitoDataCount = 0;
    uint32_t DatalogCount = 0;

    static StatisticsData FromBytes(std::span<const uint8_t> data);
    std::string ToString() const;
};

// 0xA4 read: kill records stored on the device.
struct MosquitoDataCount {
    uint32_t Count = 0;

    static MosquitoDataCount FromBytes(std::span<const uint8_t> data);
    std::string ToString() const;
};

// 0xA4 write, range form.
struct MosquitoDataQuery {
    uint32_t StartIndex = 0;
    uint32_t EndIndex = 0;

    Bytes ToBytes() const;
    static MosquitoDataQuery FromBytes(std::span<const uint8_t> data);
    std::string ToString() const;
};

// 0xA5: temperature in 0.1 degree Celsius, acceleration in milli-g, voltage in 0.01 V.
struct SensorData {
    uint16_t Temperature = 0;
    int16_t AccelX = 0;
    int16_t AccelY = 0;
    int16_t AccelZ = 0;
    uint16_t CapacitorVoltage = 0;

    float GetTemperatureCelsius() const { return static_cast<float>(Temperature) * 0.1f; }
    float GetCapacitorVoltage() const { return static_cast<float>(CapacitorVoltage) * 0.01f; }
    static SensorData FromBytes(std::span<const uint8_t> data);
    std::string ToString() const;
};

} // namespace Zove::Bluetooth::Protocol
