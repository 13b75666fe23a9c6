#pragma once

#include "Bluetooth/Protocol/ProtocolEnums.h"
#include "Bluetooth/Protocol/WireFormat.h"

#include <cstdint>
#include <span>
#include <string>

namespace Zove::Bluetooth::Protocol {

// 0x20: sleep time in minutes (1, 5, 10 or 30).
struct LCDSleepSetting {
    bool Enable = false;
    uint8_t SleepTime = 0;

    std::string GetSleepTimeString() const;
    Bytes ToBytes() const;
    static LCDSleepSetting FromBytes(std::span<const uint8_t> data);
};

// 0x21: brightness in percent.
struct LCDBrightnessSetting {
    bool AutoBrightness = false;
    uint8_t Brightness = 0;

    Bytes ToBytes() const;
    static LCDBrightnessSetting FromBytes(std::span<const uint8_t> data);
};

// 0x22. Replies come in several lengths: 5 full, 4 without effect, 3 as a bare colour.
struct RGBControl {
    // Components run from 0 to 1.
    struct Color {
        float r = 0;
        float g = 0;
        float b = 0;
        float a = 1;
    };

    bool Enable = false;
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
    RGBEffectMode Effect = RGBEffectMode::Blinking;

    // Each component x 255, truncated; out-of-range components are clamped first. Enable and Effect stay.
    void SetColor(const Color& colour);
    Color GetColor() const;
    Bytes ToBytes() const;
    static RGBControl FromBytes(std::span<const uint8_t> data);
};

// 0x25: duration in seconds (3, 5 or 10). Replies are read field by field as far as they reach.
struct MultimediaControl {
    bool VideoRecordEnable = false;
    uint8_t RecordDuration = 0;
    bool SoundEnable = false;
    SoundEffectType SoundType = SoundEffectType::Arc;
    uint8_t Volume = 0;

    std::string GetDurationString() const;
    std::string GetSoundTypeString() const;
    Bytes ToBytes() const;
    static MultimediaControl FromBytes(std::span<const uint8_t> data);
};

// 0x26.
struct FillLightControl {
    bool Enable = false;
    FillLightType LightType = FillLightType::Infrared;
    LightIntensity Intensity = LightIntensity::Low;

    std::string GetLightTypeString() const;
    std::string GetIntensityString() const;
    Bytes ToBytes() const;
    static FillLightControl FromBytes(std::span<const uint8_t> data);
};

// 0x27, read only: whether the fill-light accessory is attached.
struct FillLightConnectionStatus {
    bool IsConnected = false;

    static FillLightConnectionStatus FromBytes(std::span<const uint8_t> data);
};

// 0x28: the visible aiming laser.
struct VisibleLaserControl {
    bool Enable = false;

    Bytes ToBytes() const;
    static VisibleLaserControl FromBytes(std::span<const uint8_t> data);
};

// 0x29.
struct DeviceLockControl {
    bool IsLocked = false;

    Bytes ToBytes() const;
    static DeviceLockControl FromBytes(std::span<const uint8_t> data);
};

} // namespace Zove::Bluetooth::Protocol
