/*
 * Pins down how DeviceConfig turns protocol enums into cloud strings and back, and how it works
 * out which settings to report as changed. Enum values go out as capitals or digits and come back
 * through a tolerant parse that falls back to a default given by the caller. Change reports are
 * compared as dumped JSON text, so both the chosen fields and their order are fixed by these
 * tests. The last test states the rule for a value worth reporting, which the change reports rely
 * on.
 */
#include "Managers/DataBase/DeviceConfig.h"
#include "Managers/DataBase/JsonRecord.h"

#include "Bluetooth/Protocol/ProtocolEnums.h"

#include <gtest/gtest.h>

using namespace Zove::Managers;
using namespace Zove::Bluetooth::Protocol;

TEST(DeviceConfig, ToServerStringGivesTheMemberInCapitalsOrItsNumber) {
    EXPECT_EQ(DeviceConfig::ToServerString(WorkMode::Standby), "STANDBY");
    EXPECT_EQ(DeviceConfig::ToServerString(WorkMode::Eliminate), "ELIMINATE");
    EXPECT_EQ(DeviceConfig::ToServerString(SoundEffectType::Hardlight), "HARDLIGHT");
    EXPECT_EQ(DeviceConfig::ToServerString(SoundEffectType::Sonic), "SONIC");
    EXPECT_EQ(DeviceConfig::ToServerString(FillLightType::Infrared), "INFRARED");
    EXPECT_EQ(DeviceConfig::ToServerString(LightIntensity::Medium), "MEDIUM");
    EXPECT_EQ(DeviceConfig::ToServerString(SensitivityLevel::High), "HIGH");
    EXPECT_EQ(DeviceConfig::ToServerString(RGBEffectMode::Warning), "WARNING");
    EXPECT_EQ(DeviceConfig::ToServerString(ScheduleTaskMode::Sterilize), "STERILIZE");
    // A cast makes a value that no enumerator names; it comes out as its decimal number instead of
    // an empty string or an error.
    EXPECT_EQ(DeviceConfig::ToServerString(static_cast<WorkMode>(9)), "9");
    EXPECT_EQ(DeviceConfig::ToServerString(static_cast<SoundEffectType>(255)), "255");
}

struct ParseCase {
    const char* text;
    WorkMode defaultValue;
    WorkMode expected;
};

// Names match in any case and digits match by number, so "2" gives Eliminate and "0" gives
// Standby. Anything else yields the default: nothing is trimmed, so "1 " and " scan" both fall
// back. The first two rows differ only in their default, which shows that a match ignores it.
const ParseCase kWorkModes[] = {
    {"scan", WorkMode::Eliminate, WorkMode::Scan},   {"scan", WorkMode::Standby, WorkMode::Scan},
    {"SCAN", WorkMode::Standby, WorkMode::Scan},     {"eLiMiNaTe", WorkMode::Standby, WorkMode::Eliminate},
    {"", WorkMode::Eliminate, WorkMode::Eliminate},  {"sweep", WorkMode::Scan, WorkMode::Scan},
    {"2", WorkMode::Standby, WorkMode::Eliminate},   {"0", WorkMode::Scan, WorkMode::Standby},
    {"9", WorkMode::Scan, WorkMode::Scan}, // a number that names no member
    {"-1", WorkMode::Scan, WorkMode::Scan},          {"1 ", WorkMode::Standby, WorkMode::Standby},
    {" scan", WorkMode::Standby, WorkMode::Standby},
};

TEST(DeviceConfig, ParseServerEnumMatchesNamesIgnoringCaseAndFallsBackToTheDefault) {
    for (const auto& c : kWorkModes) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DeviceConfig::ParseServerEnum(std::string_view(c.text), c.defaultValue), c.expected);
    }
    // An absent optional takes the same path as unmatched text and gives the default.
    EXPECT_EQ(DeviceConfig::ParseServerEnum(std::optional<std::string>(), WorkMode::Scan), WorkMode::Scan);
    EXPECT_EQ(DeviceConfig::ParseServerEnum(std::optional<std::string>("plasma"), SoundEffectType::Arc),
              SoundEffectType::Plasma);
    // Every member written for the cloud reads back as itself.
    for (auto value : {SensitivityLevel::Low, SensitivityLevel::Medium, SensitivityLevel::High}) {
        // Medium and High differ from the default Low, so they can only come back through a real
        // match.
        EXPECT_EQ(DeviceConfig::ParseServerEnum(DeviceConfig::ToServerString(value), SensitivityLevel::Low),
                  value);
    }
}

TEST(DeviceConfig, CloneIsAnIndependentCopy) {
    DeviceConfig config;
    config.work_mode = "SCAN";
    config.rgb_red = 12;
    DeviceConfig clone = config.Clone();
    EXPECT_EQ(clone, config);
    EXPECT_FALSE(clone.volume.has_value());

    // Changes made to the source after cloning, both to a set field and to an unset one, must not
    // reach the clone.
    config.work_mode = "STANDBY";
    config.volume = 5;
    EXPECT_EQ(clone.work_mode, "SCAN");
    EXPECT_FALSE(clone.volume.has_value());
}

TEST(DeviceConfig, ChangedFieldsWithoutAnOriginalAreEveryMeaningfulField) {
    DeviceConfig config;
    config.device_sn = "AA:BB";
    config.is_locked = false;
    config.wifi_ssid = "";
    config.work_mode = "SCAN";
    config.volume = 0;
    // False and 0 are reported because they are values, while the empty wifi_ssid is left out.
    // device_sn is set but does not appear, since it identifies the device. The text comparison
    // also fixes the key order, which is not alphabetical: work_mode comes before volume.
    EXPECT_EQ(config.GetChangedFields(nullptr).dump(),
              R"({"is_locked":false,"work_mode":"SCAN","volume":0})");
    EXPECT_EQ(DeviceConfig{}.GetChangedFields(std::nullopt).dump(), "{}");
}

TEST(DeviceConfig, ChangedFieldsAreTheMeaningfulOnesThatDiffer) {
    DeviceConfig original;
    original.device_sn = "OLD";
    original.work_mode = "SCAN";
    original.fov_angle = 900;
    original.wifi_ssid = "Home";
    original.rgb_red = 10;

    DeviceConfig config = original.Clone();
    // The original can be passed by pointer, as here, or as an optional, as below; an equal copy
    // gives an empty object, not null.
    EXPECT_EQ(config.GetChangedFields(&original).dump(), "{}");

    config.device_sn = "AA:BB";  // identity, not a setting
    config.work_mode = "";       // emptied: never reported
    config.wifi_ssid.reset();    // removed: never reported
    config.fov_angle = 900;      // set back to the same value
    config.rgb_red = 11;         // changed
    config.is_locked = true;     // new
    config.wifi_password = "pw"; // new text
    EXPECT_EQ(config.GetChangedFields(std::optional<DeviceConfig>(original)).dump(),
              R"({"is_locked":true,"rgb_red":11,"wifi_password":"pw"})");
}

// Having a value is what counts, not whether it is truthy: 0 and false pass. Only text has the
// extra condition of not being empty, and a single space already meets it.
TEST(DeviceConfig, MeaningfulValuesHaveAValueAndNoEmptyText) {
    EXPECT_FALSE(DeviceConfig::IsMeaningfulValue(std::optional<std::string>()));
    EXPECT_FALSE(DeviceConfig::IsMeaningfulValue(std::optional<std::string>("")));
    EXPECT_TRUE(DeviceConfig::IsMeaningfulValue(std::optional<std::string>(" ")));
    EXPECT_FALSE(DeviceConfig::IsMeaningfulValue(std::optional<int32_t>()));
    EXPECT_TRUE(DeviceConfig::IsMeaningfulValue(std::optional<int32_t>(0)));
    EXPECT_TRUE(DeviceConfig::IsMeaningfulValue(std::optional<bool>(false)));
}
