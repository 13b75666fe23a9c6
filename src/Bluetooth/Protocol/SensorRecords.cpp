/*
 * Converts the sensor settings to wire bytes, back again, and to one-line Chinese texts. Each
 * reader checks the length before it touches a byte and returns the default record for a payload
 * that is too short, while extra bytes are ignored. Apart from the environment test, the readers
 * fill their structs by position, so the field order in the struct, the order in ToBytes and the
 * indexes in FromBytes have to change together.
 */
#include "Bluetooth/Protocol/SensorRecords.h"

#include "Bluetooth/Protocol/ProtocolText.h"

#include <fmt/format.h>

namespace Zove::Bluetooth::Protocol {

using W = WireFormat;

namespace {

// A sensitivity byte outside the enum, such as 7, survives the cast both ways and shows as "未知".
std::string Level(SensitivityLevel level) {
    return ProtocolText::LevelName(static_cast<uint8_t>(level));
}

} // namespace

Bytes MillimeterWaveSetting::ToBytes() const {
    Bytes out{W::Flag(Enable), static_cast<uint8_t>(Sensitivity)};
    // The distance goes last, low byte first: 2.5 m is stored as 25 and ends the record as 19 00.
    W::PutU16(out, SafeDistance);
    return out;
}

MillimeterWaveSetting MillimeterWaveSetting::FromBytes(std::span<const uint8_t> data) {
    if (data.size() < 4)
        return {};
    return {W::ReadFlag(data[0]), static_cast<SensitivityLevel>(data[1]), W::ReadU16(data, 2)};
}

std::string MillimeterWaveSetting::ToString() const {
    return fmt::format("开关={}, 灵敏度={}, 安全距离={}m", ProtocolText::OnOff(Enable), Level(Sensitivity),
                       ActualSafeDistance());
}

Bytes VisualDetectionSetting::ToBytes() const {
    return {W::Flag(Enable), static_cast<uint8_t>(Sensitivity)};
}

VisualDetectionSetting VisualDetectionSetting::FromBytes(std::span<const uint8_t> data) {
    if (data.size() < 2)
        return {};
    return {W::ReadFlag(data[0]), static_cast<SensitivityLevel>(data[1])};
}

std::string VisualDetectionSetting::ToString() const {
    return "开关=" + ProtocolText::OnOff(Enable) + ", 灵敏度=" + Level(Sensitivity);
}

Bytes AccelerometerSetting::ToBytes() const {
    return {W::Flag(Enable), static_cast<uint8_t>(Sensitivity), VibrationThreshold};
}

AccelerometerSetting AccelerometerSetting::FromBytes(std::span<const uint8_t> data) {
    if (data.size() < 3)
        return {};
    return {W::ReadFlag(data[0]), static_cast<SensitivityLevel>(data[1]), data[2]};
}

std::string AccelerometerSetting::ToString() const {
    return fmt::format("开关={}, 灵敏度={}, 振动阈值={}", ProtocolText::OnOff(Enable), Level(Sensitivity),
                       VibrationThreshold);
}

Bytes TemperatureMonitorSetting::ToBytes() const {
    // The two thresholds come before the flag: alarm 60, stop 70 and enabled give 3C 46 01.
    return {AlarmThreshold, StopThreshold, W::Flag(Enable)};
}

TemperatureMonitorSetting TemperatureMonitorSetting::FromBytes(std::span<const uint8_t> data) {
    if (data.size() < 3)
        return {};
    return {data[0], data[1], W::ReadFlag(data[2])};
}

std::string TemperatureMonitorSetting::ToString() const {
    return fmt::format("开关={}, 告警阈值={}°C, 停止阈值={}°C", ProtocolText::OnOff(Enable), AlarmThreshold,
                       StopThreshold);
}

Bytes EnvironmentChangeTest::ToBytes() const {
    return {W::Flag(TriggerTest)};
}

EnvironmentChangeTest EnvironmentChangeTest::FromBytes(std::span<const uint8_t> data) {
    // The single byte means something else in each direction, so a read leaves TriggerTest false;
    // writing a record that was just read therefore sends 0 and not the reported change.
    EnvironmentChangeTest record;
    if (!data.empty())
        record.EnvironmentChanged = W::ReadFlag(data[0]);
    return record;
}

std::string EnvironmentChangeTest::ToString() const {
    return std::string("环境变化=") + (EnvironmentChanged ? "发生变化" : "没有变化");
}

} // namespace Zove::Bluetooth::Protocol
