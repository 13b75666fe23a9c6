/*
 * Pins down how the bench console turns typed text into protocol records and back, using static
 * functions only, so no page or device is needed. Key and value texts, comma lists, times,
 * schedule tables, versions and file names each have their own parser. The TryParse functions fill
 * a record passed in and return whether the text was usable; the Parse functions for lists and the
 * device line return either a value or an error to show. Much of what is checked is the fallback
 * for missing or unknown parts, which often counts as success.
 */
#include "UI/Pages/Console/BluetoothDemoUI.h"

#include <gtest/gtest.h>

using Zove::UI::Pages::BluetoothDemoUI;
using namespace Zove::Bluetooth::Protocol;

TEST(ConsoleFormats, SwitchWordsAndKeyValueTexts) {
    // Surrounding spaces and a trailing character are tolerated, but the single character 开 is not
    // enough, as the next list shows.
    for (const char* on : {"开启", "1", "true", "ON", " 开启了 "})
        EXPECT_TRUE(BluetoothDemoUI::IsSwitchOn(on)) << on;
    for (const char* off : {"关闭", "0", "开", "", "yes"})
        EXPECT_FALSE(BluetoothDemoUI::IsSwitchOn(off)) << off;

    LCDSleepSetting sleep;
    ASSERT_TRUE(BluetoothDemoUI::TryParseLCDSleepSetting("开关=开启, 时间=30分钟", sleep));
    EXPECT_TRUE(sleep.Enable);
    EXPECT_EQ(sleep.SleepTime, 30);
    // The heading before the colon is skipped. 开 alone does not switch on, and 7 minutes is not
    // kept but becomes 5.
    ASSERT_TRUE(BluetoothDemoUI::TryParseLCDSleepSetting("LCD休眠: 开关=开, 时间=7", sleep));
    EXPECT_FALSE(sleep.Enable);
    EXPECT_EQ(sleep.SleepTime, 5);
    // The record is reused on purpose: a missing time gives 0, not the 5 left by the parse before.
    ASSERT_TRUE(BluetoothDemoUI::TryParseLCDSleepSetting("开关=关闭", sleep));
    EXPECT_EQ(sleep.SleepTime, 0);

    LCDBrightnessSetting brightness;
    ASSERT_TRUE(BluetoothDemoUI::TryParseLCDBrightnessSetting("LCD亮度: 自适应=关闭, 亮度=80%", brightness));
    EXPECT_FALSE(brightness.AutoBrightness);
    EXPECT_EQ(brightness.Brightness, 80);

    RGBControl rgb;
    // The colour holds commas of its own, so the text cannot simply be cut at every comma.
    ASSERT_TRUE(BluetoothDemoUI::TryParseRGBControl("RGB控制: 开关=开启, 颜色=10,20,30, 效果=常亮", rgb));
    EXPECT_TRUE(rgb.Enable);
    EXPECT_EQ(rgb.Red, 10);
    EXPECT_EQ(rgb.Green, 20);
    EXPECT_EQ(rgb.Blue, 30);
    EXPECT_EQ(rgb.Effect, RGBEffectMode::Solid);
    // Two of three channels void the whole colour, giving black, yet the parse still succeeds.
    ASSERT_TRUE(BluetoothDemoUI::TryParseRGBControl("颜色=1,2", rgb));
    EXPECT_EQ(rgb.Red + rgb.Green + rgb.Blue, 0);
    EXPECT_EQ(rgb.Effect, RGBEffectMode::Blinking); // no effect key
    // An unknown word gives Solid, whereas a missing key gave Blinking just above. Callers cannot
    // tell either fallback from a chosen effect.
    ASSERT_TRUE(BluetoothDemoUI::TryParseRGBControl("效果=彩虹", rgb));
    EXPECT_EQ(rgb.Effect, RGBEffectMode::Solid);
    ASSERT_TRUE(BluetoothDemoUI::TryParseRGBControl("效果=2", rgb));
    EXPECT_EQ(rgb.Effect, RGBEffectMode::Blinking);
    ASSERT_TRUE(BluetoothDemoUI::TryParseRGBControl("效果=3", rgb));
    EXPECT_EQ(rgb.Effect, RGBEffectMode::Warning);

    WIFIControl wifi;
    // The password keeps its own comma and equals sign: b=c looks like another pair but must stay
    // part of the value.
    ASSERT_TRUE(BluetoothDemoUI::TryParseWIFIControl("开关=开启, SSID=Home Net, 密码=a,b=c", wifi));
    EXPECT_TRUE(wifi.Enable);
    EXPECT_EQ(wifi.SSID, "Home Net");
    EXPECT_EQ(wifi.Password, "a,b=c");

    MultimediaControl media;
    ASSERT_TRUE(BluetoothDemoUI::TryParseMultimediaControl(
        "多媒体控制: 视频录制=开启, 录制时长=10秒, 音效=开启, 类型=Plasma, 音量=70", media));
    EXPECT_TRUE(media.VideoRecordEnable);
    EXPECT_EQ(media.RecordDuration, 10);
    EXPECT_EQ(media.SoundType, SoundEffectType::Plasma);
    EXPECT_EQ(media.Volume, 70);
    // An unmatched name falls back to Arc, and the absent duration reads 0 rather than the 10 of
    // the previous text.
    ASSERT_TRUE(BluetoothDemoUI::TryParseMultimediaControl("类型=ion", media));
    EXPECT_EQ(media.SoundType, SoundEffectType::Arc); // names match with exact case
    EXPECT_EQ(media.RecordDuration, 0);

    FillLightControl light;
    ASSERT_TRUE(BluetoothDemoUI::TryParseFillLightControl("开关=开启, 类型=白光, 强度=高", light));
    EXPECT_EQ(light.LightType, FillLightType::White);
    EXPECT_EQ(light.Intensity, LightIntensity::High);
    // With only the switch given, type and intensity return to Infrared and Low, although the
    // record still held White and High.
    ASSERT_TRUE(BluetoothDemoUI::TryParseFillLightControl("开关=1", light));
    EXPECT_EQ(light.LightType, FillLightType::Infrared);
    EXPECT_EQ(light.Intensity, LightIntensity::Low);
}

TEST(ConsoleFormats, NumberListsWithTheirDefaultsAndFirstErrors) {
    struct Case {
        const char* text;
        std::string result; // the error, or a summary of the values
    };
    // Folding value and error into one text lets a single table cover good and bad input.
    auto angle = [](const std::string& t) {
        auto p = BluetoothDemoUI::ParseAngle(t);
        return p.value ? std::to_string(p.value->AngleRange) : p.error;
    };
    // The value is in tenths of a degree and held between 1 and 900: empty means 45 degrees, so
    // 450; 0 is raised to 1; 120 would be 1200 and is cut to 900; 45.25 would be 452.5 and ends as
    // 452. The text nan is refused although float parsers commonly accept it.
    for (const auto& [text, want] : std::vector<Case>{{"", "450"},
                                                      {"0", "1"},
                                                      {"120", "900"},
                                                      {"45.25", "452"},
                                                      {"nan", "错误: 请输入有效的角度值(例如: 45.5)"},
                                                      {"abc", "错误: 请输入有效的角度值(例如: 45.5)"}})
        EXPECT_EQ(angle(text), want) << text;

    auto distance = [](const std::string& t) {
        auto p = BluetoothDemoUI::ParseDistance(t);
        return p.value
                   ? std::to_string(p.value->DetectionDistance) + "/" + std::to_string(p.value->AimDistance)
                   : p.error;
    };
    // One number serves for both distances, and a third is ignored. With two numbers the error
    // names the bad one; with a single number it is the general message.
    for (const auto& [text, want] : std::vector<Case>{{"", "5/3"},
                                                      {"7", "7/7"},
                                                      {"7,x", "错误: 瞄准距离格式无效"},
                                                      {"x,3", "错误: 检测距离格式无效"},
                                                      {"70000", "错误: 距离格式无效"},
                                                      {"8, 4, 9", "8/4"}})
        EXPECT_EQ(distance(text), want) << text;

    auto radar = BluetoothDemoUI::ParseMillimeterWave("");
    ASSERT_TRUE(radar.value);
    EXPECT_TRUE(radar.value->Enable);
    EXPECT_EQ(radar.value->Sensitivity, SensitivityLevel::Medium);
    EXPECT_EQ(radar.value->SafeDistance, 100);
    // Too few fields are reported as a wrong format before any field is looked at; only then do
    // the errors name a field.
    EXPECT_EQ(BluetoothDemoUI::ParseMillimeterWave("1,1").error,
              "错误: 请输入格式: 开关,灵敏度,安全距离 (例如: 1,1,100)");
    EXPECT_EQ(BluetoothDemoUI::ParseMillimeterWave("x,1,1").error, "错误: 开关格式无效 (0或1)");
    // 300 does not fit in a byte, so it is refused as malformed.
    EXPECT_EQ(BluetoothDemoUI::ParseMillimeterWave("1,300,1").error, "错误: 灵敏度格式无效 (0-2)");
    EXPECT_EQ(BluetoothDemoUI::ParseVisualDetection("0,2").value->Sensitivity, SensitivityLevel::High);
    EXPECT_EQ(BluetoothDemoUI::ParseAccelerometerSetting("1,1,256").error, "错误: 振动阈值格式无效 (0-255)");
    auto temperature = BluetoothDemoUI::ParseTemperatureMonitor("");
    EXPECT_EQ(temperature.value->AlarmThreshold, 70);
    EXPECT_EQ(temperature.value->StopThreshold, 85);
    EXPECT_EQ(BluetoothDemoUI::ParseTemperatureMonitor("70,x,1").error, "错误: 停止阈值格式无效");
    EXPECT_EQ(BluetoothDemoUI::ParseWorkMode("").value->Mode, WorkMode::Standby);
    // A mode must be a single number, so a list is refused instead of using its first entry.
    EXPECT_EQ(BluetoothDemoUI::ParseWorkMode("1,2").error,
              "错误: 请输入有效的工作模式 (0=待机, 1=扫描, 2=消杀)");
    auto range = BluetoothDemoUI::ParseMosquitoRange("");
    EXPECT_EQ(range.value->StartIndex, 0u);
    EXPECT_EQ(range.value->EndIndex, 10u);
    // Indices are unsigned, so -1 is an error and does not wrap to a huge end index.
    EXPECT_EQ(BluetoothDemoUI::ParseMosquitoRange("0,-1").error, "错误: 结束索引格式无效");
}

TEST(ConsoleFormats, TimeTexts) {
    TimeSetting t;
    ASSERT_TRUE(BluetoothDemoUI::TryParseTimeString(" 2026-12-27 23:05:09 ", t));
    EXPECT_EQ(t.ToString(), "2026-12-27 23:05:09");
    // Slashes work as well as dashes, and 2024 is a leap year, so 29 February is accepted.
    ASSERT_TRUE(BluetoothDemoUI::TryParseTimeString("2024/02/29 00:00:00", t));
    EXPECT_EQ(t.Day, 29);
    // In turn: a day February lacks, a month of one digit, 29 February in a common year, hour 24,
    // a T instead of the space, and missing seconds.
    for (const char* bad : {"2026-02-30 10:00:00", "2026-2-03 10:00:00", "2025/02/29 00:00:00",
                            "2026-12-27 24:00:00", "2026-12-27T10:00:00", "2026-12-27 10:00"})
        EXPECT_FALSE(BluetoothDemoUI::TryParseTimeString(bad, t)) << bad;
    // The year is stored as its distance from 2000 in one byte, so 1999 gives -1, which becomes
    // 255.
    ASSERT_TRUE(BluetoothDemoUI::TryParseTimeString("1999-01-01 00:00:00", t));
    EXPECT_EQ(t.Year, 255); // years before 2000 wrap in the byte
}

TEST(ConsoleFormats, ScheduleTableRoundTripsAndItsKeyForm) {
    std::vector<ScheduleTask> tasks;
    ASSERT_TRUE(
        BluetoothDemoUI::TryParseScheduleTasksMulti(BluetoothDemoUI::GenerateScheduleTaskTemplate(), tasks));
    ASSERT_EQ(tasks.size(), 5u);
    for (size_t i = 0; i < tasks.size(); ++i)
        EXPECT_EQ(tasks[i].TaskId, i);
    EXPECT_TRUE(tasks[1].Enabled);
    EXPECT_EQ(tasks[1].Mode, ScheduleTaskMode::Sterilize);
    // One bit a day from Monday in bit 0 to Sunday in bit 6, so all seven make 0x7F and 0 means no
    // repeat.
    EXPECT_EQ(tasks[1].Repeat, 0x7F);
    EXPECT_EQ(tasks[4].Repeat, 0);

    // The table written by a read parses back to the same tasks.
    const std::string table = BluetoothDemoUI::FormatScheduleTasks(tasks);
    std::vector<ScheduleTask> again;
    // Tasks are compared through ToString, so the check covers what that text shows.
    ASSERT_TRUE(BluetoothDemoUI::TryParseScheduleTasksMulti(table, again));
    ASSERT_EQ(again.size(), tasks.size());
    for (size_t i = 0; i < tasks.size(); ++i)
        EXPECT_EQ(again[i].ToString(), tasks[i].ToString());
    EXPECT_EQ(table.substr(0, table.find('\n')), "ID|开关|  时间  |模式|   重复   ");
    // A full row, with the id, switch, times, mode and days that a read shows for task 1.
    EXPECT_NE(table.find("1| 开 |12:00-13:00|消杀|一二三四五六日\n"), std::string::npos);
    EXPECT_EQ(BluetoothDemoUI::FormatScheduleTasks({}), "无定时任务");

    // Six valid rows and a seventh with only one time: the text is accepted, but no more than five
    // tasks come back.
    std::string six;
    for (int i = 0; i < 6; ++i)
        six += std::to_string(i) + "|开|01:00-02:00|扫描|日\n";
    ASSERT_TRUE(BluetoothDemoUI::TryParseScheduleTasksMulti(six + "9|关|01:00|待机\n", again));
    EXPECT_EQ(again.size(), 5u);

    // Text in neither form is still accepted and yields one task of defaults: enabled, scanning,
    // from 00:00 to 00:00, without repeat. The list is replaced, as the five tasks from before are
    // gone.
    ASSERT_TRUE(BluetoothDemoUI::TryParseScheduleTasksMulti("word", again));
    ASSERT_EQ(again.size(), 1u);
    const ScheduleTask plain{0, true, 0, 0, 0, 0, ScheduleTaskMode::Scan, 0};
    EXPECT_EQ(again[0].ToString(), plain.ToString());

    // In the key form the number comes from the heading, hours may have one digit, and days may
    // mix Chinese and English names.
    ASSERT_TRUE(BluetoothDemoUI::TryParseScheduleTasksMulti(
        "任务3:\n开关: 禁用\n开始: 7:30\n结束: 8:15\n模式: 消杀\n重复: 周一 sat", again));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].TaskId, 3);
    EXPECT_FALSE(again[0].Enabled);
    EXPECT_EQ(again[0].StartHour, 7);
    EXPECT_EQ(again[0].EndMinute, 15);
    EXPECT_EQ(again[0].Mode, ScheduleTaskMode::Sterilize);
    // Monday is bit 0 and Saturday bit 5: 0x01 + 0x20 = 0x21.
    EXPECT_EQ(again[0].Repeat, 0x21);
    EXPECT_EQ(BluetoothDemoUI::GetModeShortString(9), "未知");
    // Bit 7 stands for no day and is skipped, leaving Monday alone.
    EXPECT_EQ(BluetoothDemoUI::GetRepeatShortString(0x80 | 0x01), "一");
}

TEST(ConsoleFormats, VersionsDeviceLineLanguageAndFirmwareNames) {
    uint32_t v = 0;
    EXPECT_TRUE(BluetoothDemoUI::ParseVersionString("1.2.3.4", v));
    // Each part after the first takes two decimal places: 1 * 1000000 + 2 * 10000 + 3 * 100 + 4 =
    // 1020304. A plain number is taken as already packed.
    EXPECT_EQ(v, 1020304u);
    EXPECT_TRUE(BluetoothDemoUI::ParseVersionString("1020304", v));
    EXPECT_EQ(v, 1020304u);
    EXPECT_TRUE(BluetoothDemoUI::ParseVersionString("01.00.00.00", v));
    EXPECT_EQ(v, 1000000u);
    // Four parts are required, each no more than 255, and 4294967296 is one more than 32 bits can
    // hold.
    for (const char* bad : {"", "1.2.3", "1.2.3.256", "1.2.3.4.5", "4294967296", "a.b.c.d"})
        EXPECT_FALSE(BluetoothDemoUI::ParseVersionString(bad, v)) << bad;

    EXPECT_EQ(BluetoothDemoUI::ParseDeviceInfoLine("").error,
              "错误: 请输入设备信息格式: 序列号|型号|ID|固件版本|硬件版本");
    // The firmware version is valid here, so the message must single out the hardware version with
    // its two parts.
    EXPECT_EQ(BluetoothDemoUI::ParseDeviceInfoLine("SN|M|ID|1.0.0.0|1.0").error,
              "错误: 硬件版本格式无效，请使用 x.x.x.x 格式（如 1.0.0.0）");
    // Spaces around each field are trimmed before the fields are used.
    auto line = BluetoothDemoUI::ParseDeviceInfoLine(" SN123456 | MODEL-A |DEV001|1.0.0.0|2.1.0.0");
    ASSERT_TRUE(line.value);
    EXPECT_EQ(line.value->GetSerialNumberString(), "SN123456");
    EXPECT_EQ(line.value->FirmwareVersion, 1000000u);
    EXPECT_EQ(line.value->HardwareVersion, 2010000u);

    // True means Chinese; anything not recognised, the empty text included, means the other
    // language.
    EXPECT_TRUE(BluetoothDemoUI::ParseLanguageWord("中文"));
    EXPECT_TRUE(BluetoothDemoUI::ParseLanguageWord("Chinese"));
    EXPECT_FALSE(BluetoothDemoUI::ParseLanguageWord(""));
    EXPECT_FALSE(BluetoothDemoUI::ParseLanguageWord("英文"));

    struct Case {
        const char* path;
        uint32_t version;
    };
    // The name needs fw_v in either case and at least three numbers, split by dots or underscores.
    // A missing or unreadable fourth counts as 0, so 1.2.3 gives 1020300. Anything else gives
    // version 1, not an error.
    for (const auto& [path, want] :
         {Case{"/sd/fw_v1.2.3.bin", 1020300u}, Case{"fw_V2_0_1_7.bin", 2000107u}, Case{"fw_v1.2.bin", 1u},
          Case{"dev_v1.2.3.bin", 1u}, Case{"firmware.bin", 1u}, Case{"fw_v1.2.3.x.bin", 1020300u},
          Case{"fw_v.bin", 1u}})
        EXPECT_EQ(BluetoothDemoUI::ParseFirmwareVersion(path), want) << path;

    struct Size {
        int64_t bytes;
        const char* text;
    };
    // Units step by 1024, with two decimals from KB up: 1536 / 1024 = 1.50. One byte over a
    // megabyte vanishes in the rounding.
    for (const auto& [bytes, text] :
         {Size{255, "255 B"}, Size{256, "256 B"}, Size{1536, "1.50 KB"}, Size{1048576, "1.00 MB"},
          Size{1048577, "1.00 MB"}, Size{1073741824, "1.00 GB"}})
        EXPECT_EQ(BluetoothDemoUI::FormatFileSize(bytes), text) << bytes;

    // Only a text made of nothing but stars counts, and it must have at least one.
    EXPECT_TRUE(BluetoothDemoUI::IsMaskedPassword("****"));
    EXPECT_FALSE(BluetoothDemoUI::IsMaskedPassword(""));
    EXPECT_FALSE(BluetoothDemoUI::IsMaskedPassword("*a*"));
}
