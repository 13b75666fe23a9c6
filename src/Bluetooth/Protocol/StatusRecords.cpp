/*
 * Decodes the device's fixed-length reports and formats them as text; the index range query is the
 * one record here that is also written. Each reader compares the payload with the record's full
 * length first, because the WireFormat reads do no bounds check, and then fills the struct by
 * position. Reordering fields in a struct would therefore silently swap values of the same type.
 */
#include "Bluetooth/Protocol/StatusRecords.h"

#include <fmt/format.h>

#include <array>
#include <utility>

namespace Zove::Bluetooth::Protocol {

using W = WireFormat;

AccelerometerData AccelerometerData::FromBytes(std::span<const uint8_t> data) {
    if (data.size() < 6)
        return {};
    // Signed reads keep negative axes: the bytes 9C FF are 0xFF9C and give -100 mg.
    return {W::ReadI16(data, 0), W::ReadI16(data, 2), W::ReadI16(data, 4)};
}

std::string AccelerometerData::ToString() const {
    return fmt::format("X={}mg, Y={}mg, Z={}mg", X, Y, Z);
}

bool HardwareStatus::HasError() const {
    // The OR of the seven codes is zero just when each of them is zero, so one failing part is
    // enough.
    return (TemperatureError | MotorError | LaserError | VisionError | AccelerometerError |
            MillimeterWaveError | LidarError) != 0;
}

HardwareStatus HardwareStatus::FromBytes(std::span<const uint8_t> data) {
    if (data.size() < 7)
        return {};
    return {data[0], data[1], data[2], data[3], data[4], data[5], data[6]};
}

std::string HardwareStatus::ToString() const {
    // Pairs each code with its label so that one loop can list the non-zero ones; a new error
    // field needs a row here as well as a term in HasError.
    const std::array<std::pair<const char*, uint8_t>, 7> items = {{
        {"温度错误", TemperatureError},
        {"电机错误", MotorError},
        {"激光器错误", LaserError},
        {"视觉错误", VisionError},
        {"加速度错误", AccelerometerError},
        {"毫米波错误", MillimeterWaveError},
        {"激光雷达错误", LidarError},
    }};
    std::string out;
    for (const auto& [name, code] : items) {
        if (code == 0)
            continue;
        if (!out.empty())
            out += ", ";
        out += fmt::format("{}({})", name, code);
    }
    // No text was collected, so no code was set, and the all-normal sentence stands in for an
    // empty string.
    return out.empty() ? "所有硬件正常" : out;
}

StatisticsData StatisticsData::FromBytes(std::span<const uint8_t> data) {
    if (data.size() < 28)
        return {};
    // Seven 32-bit counters, 4 bytes apart, make up the 28 bytes checked above.
    return {W::ReadU32(data, 0),  W::ReadU32(data, 4),  W::ReadU32(data, 8), W::ReadU32(data, 12),
            W::ReadU32(data, 16), W::ReadU32(data, 20), W::ReadU32(data, 24)};
}

std::string StatisticsData::ToString() const {
    // Whole-number division cuts the remainder: 5400 seconds show as 1h in the total but as 90min
    // for today. The stored-record and log counts are left out of the text.
    return fmt::format("灭虫={}, 总工时={}h, 今日={}min, 扫描={}, 激光={}", EliminateCount,
                       TotalWorkTime / 3600, TodayWorkTime / 60, ScanCount, LaserFireCount);
}

MosquitoDataCount MosquitoDataCount::FromBytes(std::span<const uint8_t> data) {
    if (data.size() < 4)
        return {};
    return {W::ReadU32(data, 0)};
}

std::string MosquitoDataCount::ToString() const {
    return fmt::format("蚊虫数据条数: {}", Count);
}

Bytes MosquitoDataQuery::ToBytes() const {
    Bytes out;
    // Start goes before end, 4 bytes each, matching the offsets 0 and 4 in FromBytes.
    W::PutU32(out, StartIndex);
    W::PutU32(out, EndIndex);
    return out;
}

MosquitoDataQuery MosquitoDataQuery::FromBytes(std::span<const uint8_t> data) {
    if (data.size() < 8)
        return {};
    return {W::ReadU32(data, 0), W::ReadU32(data, 4)};
}

std::string MosquitoDataQuery::ToString() const {
    return fmt::format("索引范围[{}-{}]", StartIndex, EndIndex);
}

SensorData SensorData::FromBytes(std::span<const uint8_t> data) {
    if (data.size() < 10)
        return {};
    // Temperature and voltage are unsigned and the three axes between them signed, so the read
    // functions differ by field.
    return {W::ReadU16(data, 0), W::ReadI16(data, 2), W::ReadI16(data, 4), W::ReadI16(data, 6),
            W::ReadU16(data, 8)};
}

std::string SensorData::ToString() const {
    // The getters scale the raw units: 253 prints as 25.3°C and 1234 as 12.34V.
    return fmt::format("温度={:.1f}°C, 加速度=({},{},{})mg, 电容={:.2f}V", GetTemperatureCelsius(), AccelX,
                       AccelY, AccelZ, GetCapacitorVoltage());
}

} // namespace Zove::Bluetooth::Protocol
