#pragma once

#include "Managers/DataBase/EnumNames.h"
#include "Managers/DataBase/JsonField.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace Zove::Managers {

// The cloud copy of one device's settings. Every field is optional so that a partial copy can
// be sent. Numbers carry the device protocol's own units; enumerations travel as member names
// in capitals ("SCAN").
class DeviceConfig {
public:
    std::optional<std::string> device_sn; // the device's identity at the cloud (its BLE MAC)
    std::optional<int32_t> language;      // 1 Chinese, 0 English
    std::optional<bool> is_locked;
    std::optional<int32_t> fov_angle;          // 0.1 degree
    std::optional<int32_t> detection_distance; // 0.1 m
    std::optional<int32_t> aim_distance;       // 0.1 m
    std::optional<std::string> work_mode;      // WorkMode
    std::optional<bool> fill_light_enable;
    std::optional<std::string> fill_light_type;      // FillLightType
    std::optional<std::string> fill_light_intensity; // LightIntensity
    std::optional<bool> laser_visible_enable;
    std::optional<bool> visual_detect_enable;
    std::optional<std::string> visual_sensitivity; // SensitivityLevel
    std::optional<bool> radar_enable;
    std::optional<std::string> radar_sensitivity; // SensitivityLevel
    std::optional<int32_t> radar_safe_distance;   // 0.1 m
    std::optional<bool> rgb_enable;
    std::optional<uint8_t> rgb_red;
    std::optional<uint8_t> rgb_green;
    std::optional<uint8_t> rgb_blue;
    std::optional<std::string> rgb_effect; // RGBEffectMode
    std::optional<bool> lcd_auto_brightness;
    std::optional<uint8_t> lcd_brightness; // percent
    std::optional<bool> lcd_sleep_enable;
    std::optional<uint8_t> lcd_sleep_time; // minutes
    std::optional<bool> wifi_enable;
    std::optional<std::string> wifi_ssid;
    std::optional<std::string> wifi_password;
    std::optional<bool> video_record_enable;
    std::optional<uint8_t> record_duration; // seconds
    std::optional<bool> sound_enable;
    std::optional<std::string> sound_type; // SoundEffectType
    std::optional<uint8_t> volume;

    ZOVE_JSON_FIELDS(DeviceConfig, device_sn, language, is_locked, fov_angle, detection_distance,
                     aim_distance, work_mode, fill_light_enable, fill_light_type, fill_light_intensity,
                     laser_visible_enable, visual_detect_enable, visual_sensitivity, radar_enable,
                     radar_sensitivity, radar_safe_distance, rgb_enable, rgb_red, rgb_green, rgb_blue,
                     rgb_effect, lcd_auto_brightness, lcd_brightness, lcd_sleep_enable, lcd_sleep_time,
                     wifi_enable, wifi_ssid, wifi_password, video_record_enable, record_duration,
                     sound_enable, sound_type, volume)

    // The member's name in capitals (WorkMode::Standby gives "STANDBY"); a value without a
    // member gives its decimal number.
    template <typename E> static std::string ToServerString(E value) {
        if (const auto name = EnumNames<E>::NameOf(value)) {
            std::string text(*name);
            for (char& c : text) {
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            return text;
        }
        return std::to_string(static_cast<long long>(static_cast<std::underlying_type_t<E>>(value)));
    }

    // The member named by the text ignoring case, or whose value the text gives as a decimal
    // number; `defaultValue` for an empty or absent text and for one that names no member, so
    // no value outside the enumeration ever reaches a device frame.
    template <typename E> static E ParseServerEnum(std::string_view serverValue, E defaultValue) {
        if (serverValue.empty()) {
            return defaultValue;
        }
        std::optional<E> found;
        EnumNames<E>::ForEach([&](E value, std::string_view name) {
            if (!found && EqualsIgnoringCase(name, serverValue)) {
                found = value;
            }
        });
        if (found) {
            return *found;
        }
        long long number = 0;
        const char* end = serverValue.data() + serverValue.size();
        auto [ptr, ec] = std::from_chars(serverValue.data(), end, number);
        if (ec == std::errc() && ptr == end && number >= 0 && number <= EnumNames<E>::MAX_VALUE &&
            EnumNames<E>::NameOf(static_cast<E>(number))) {
            return static_cast<E>(number);
        }
        return defaultValue;
    }

    template <typename E>
    static E ParseServerEnum(const std::optional<std::string>& serverValue, E defaultValue) {
        return serverValue ? ParseServerEnum(std::string_view(*serverValue), defaultValue) : defaultValue;
    }
    template <typename E> static E ParseServerEnum(const std::string& serverValue, E defaultValue) {
        return ParseServerEnum(std::string_view(serverValue), defaultValue);
    }
    template <typename E> static E ParseServerEnum(const char* serverValue, E defaultValue) {
        return serverValue ? ParseServerEnum(std::string_view(serverValue), defaultValue) : defaultValue;
    }

    // A separate copy with every field that has a value.
    DeviceConfig Clone() const { return *this; }

    // JSON key -> value of the fields worth sending, in field order: without `original` every
    // meaningful field, otherwise the meaningful fields whose value differs from `original`'s.
    // A field removed or emptied since `original` is never reported. `device_sn` names the
    // device rather than a setting, so it is never reported; the caller adds it to the request.
    nlohmann::ordered_json GetChangedFields(const DeviceConfig* original) const;
    nlohmann::ordered_json GetChangedFields(const std::optional<DeviceConfig>& original) const {
        return GetChangedFields(original ? &*original : nullptr);
    }

    // False for no value and for an empty text.
    template <typename T> static bool IsMeaningfulValue(const std::optional<T>& value) {
        if constexpr (std::is_same_v<T, std::string>) {
            return value.has_value() && !value->empty();
        } else {
            return value.has_value();
        }
    }

    bool operator==(const DeviceConfig&) const = default;

private:
    static bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) {
            return false;
        }
        for (size_t i = 0; i < a.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(a[i])) !=
                std::tolower(static_cast<unsigned char>(b[i]))) {
                return false;
            }
        }
        return true;
    }
};

} // namespace Zove::Managers
