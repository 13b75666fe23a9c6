/*
 * Converts the settings of the device's screen, lights, sound, laser and lock to and from their
 * payload bytes, and names some values for display. ToBytes writes the fields in the order
 * FromBytes reads them. Short replies are handled in two ways: most records fall back to defaults
 * as a whole, while the RGB and multimedia ones use what a shorter reply does carry. Enum bytes
 * are cast without a range check, so the naming methods can meet values outside the enum.
 */
#include "Bluetooth/Protocol/PeripheralRecords.h"

#include "Bluetooth/Protocol/ProtocolText.h"

#include <algorithm>

namespace Zove::Bluetooth::Protocol {

using W = WireFormat;

std::string LCDSleepSetting::GetSleepTimeString() const {
    // Only the listed minutes have a name; the byte itself is sent and parsed unchanged, whatever
    // its value.
    switch (SleepTime) {
    case 1:
        return "1分钟";
    case 5:
        return "5分钟";
    case 10:
        return "10分钟";
    case 30:
        return "30分钟";
    default:
        return "未知";
    }
}

Bytes LCDSleepSetting::ToBytes() const {
    return {W::Flag(Enable), SleepTime};
}

LCDSleepSetting LCDSleepSetting::FromBytes(std::span<const uint8_t> data) {
    // One byte is not enough for either field, so both keep their defaults.
    if (data.size() < 2)
        return {};
    return {W::ReadFlag(data[0]), data[1]};
}

Bytes LCDBrightnessSetting::ToBytes() const {
    return {W::Flag(AutoBrightness), Brightness};
}

LCDBrightnessSetting LCDBrightnessSetting::FromBytes(std::span<const uint8_t> data) {
    if (data.size() < 2)
        return {};
    return {W::ReadFlag(data[0]), data[1]};
}

namespace {

// Float to byte without undefined behaviour: NaN gives 0, the rest is clamped to 0..255.
uint8_t ComponentToByte(float component) {
    float scaled = component * 255.0f;
    // Written as a negated comparison because NaN fails every comparison; zero and negatives leave
    // here too.
    if (!(scaled > 0.0f))
        return 0;
    // The upper clamp must come before the cast, since converting a float beyond the byte's range
    // is undefined. 0.5 scales to 127.5 and becomes 127; 2.0 scales to 510 and becomes 255.
    return static_cast<uint8_t>(std::min(scaled, 255.0f));
}

} // namespace

// The alpha component is not stored, and GetColor always returns it as 1.
void RGBControl::SetColor(const Color& colour) {
    Red = ComponentToByte(colour.r);
    Green = ComponentToByte(colour.g);
    Blue = ComponentToByte(colour.b);
}

RGBControl::Color RGBControl::GetColor() const {
    return {static_cast<float>(Red) / 255.0f, static_cast<float>(Green) / 255.0f,
            static_cast<float>(Blue) / 255.0f, 1.0f};
}

Bytes RGBControl::ToBytes() const {
    return {W::Flag(Enable), Red, Green, Blue, static_cast<uint8_t>(Effect)};
}

RGBControl RGBControl::FromBytes(std::span<const uint8_t> data) {
    RGBControl record;
    // Length alone tells the layouts apart: from four bytes on, byte 0 is the switch and the
    // colour starts at byte 1. With exactly four, Effect keeps its default, Blinking.
    if (data.size() >= 4) {
        record.Enable = W::ReadFlag(data[0]);
        record.Red = data[1];
        record.Green = data[2];
        record.Blue = data[3];
        if (data.size() >= 5)
            record.Effect = static_cast<RGBEffectMode>(data[4]);
    } else if (data.size() == 3) {
        // A bare colour means the light is on.
        record.Enable = true;
        // No switch byte comes first here, so the colour starts at byte 0. Lengths 0 to 2 match
        // neither branch and give the default record.
        record.Red = data[0];
        record.Green = data[1];
        record.Blue = data[2];
    }
    return record;
}

std::string MultimediaControl::GetDurationString() const {
    switch (RecordDuration) {
    case 3:
        return "3秒";
    case 5:
        return "5秒";
    case 10:
        return "10秒";
    default:
        return "未知";
    }
}

std::string MultimediaControl::GetSoundTypeString() const {
    // No default label: a byte outside the enum leaves the switch and gets the unknown text below
    // it.
    switch (SoundType) {
    case SoundEffectType::Arc:
        return "Arc";
    case SoundEffectType::Hardlight:
        return "Hardlight";
    case SoundEffectType::Ion:
        return "Ion";
    case SoundEffectType::Plasma:
        return "Plasma";
    case SoundEffectType::Quantum:
        return "Quantum";
    case SoundEffectType::Sonic:
        return "Sonic";
    }
    return "未知";
}

Bytes MultimediaControl::ToBytes() const {
    // Both switches and both values are sent even when recording or sound is off.
    return {W::Flag(VideoRecordEnable), RecordDuration, W::Flag(SoundEnable), static_cast<uint8_t>(SoundType),
            Volume};
}

MultimediaControl MultimediaControl::FromBytes(std::span<const uint8_t> data) {
    MultimediaControl record;
    const size_t n = data.size();
    // Each field has its own check, so a two-byte reply sets the recording switch and duration and
    // leaves sound at its defaults.
    if (n >= 1)
        record.VideoRecordEnable = W::ReadFlag(data[0]);
    if (n >= 2)
        record.RecordDuration = data[1];
    if (n >= 3)
        record.SoundEnable = W::ReadFlag(data[2]);
    if (n >= 4)
        record.SoundType = static_cast<SoundEffectType>(data[3]);
    if (n >= 5)
        record.Volume = data[4];
    return record;
}

std::string FillLightControl::GetLightTypeString() const {
    // Anything other than Infrared reads as white light, including a byte outside the enum.
    return LightType == FillLightType::Infrared ? "红外光" : "白光";
}

std::string FillLightControl::GetIntensityString() const {
    return ProtocolText::LevelName(static_cast<uint8_t>(Intensity));
}

Bytes FillLightControl::ToBytes() const {
    return {W::Flag(Enable), static_cast<uint8_t>(LightType), static_cast<uint8_t>(Intensity)};
}

FillLightControl FillLightControl::FromBytes(std::span<const uint8_t> data) {
    // All or nothing, unlike MultimediaControl: two bytes give the default record, not a partial
    // one.
    if (data.size() < 3)
        return {};
    return {W::ReadFlag(data[0]), static_cast<FillLightType>(data[1]), static_cast<LightIntensity>(data[2])};
}

FillLightConnectionStatus FillLightConnectionStatus::FromBytes(std::span<const uint8_t> data) {
    // An empty reply reads as not connected.
    if (data.empty())
        return {};
    return {W::ReadFlag(data[0])};
}

Bytes VisibleLaserControl::ToBytes() const {
    return {W::Flag(Enable)};
}

VisibleLaserControl VisibleLaserControl::FromBytes(std::span<const uint8_t> data) {
    if (data.empty())
        return {};
    return {W::ReadFlag(data[0])};
}

Bytes DeviceLockControl::ToBytes() const {
    return {W::Flag(IsLocked)};
}

DeviceLockControl DeviceLockControl::FromBytes(std::span<const uint8_t> data) {
    // An empty reply reads as unlocked, the same result as an explicit unlocked flag.
    if (data.empty())
        return {};
    return {W::ReadFlag(data[0])};
}

} // namespace Zove::Bluetooth::Protocol
