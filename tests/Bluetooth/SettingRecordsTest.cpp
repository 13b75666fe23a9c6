/*
 * Checks the setting records exchanged with the device: how each is read from a payload, written
 * to bytes, changed through its setters and shown as text. Records with one layout for both
 * directions go through a shared table of round trips, run with exact, longer and shorter
 * payloads. Records that depend on the payload length, or read and write differently, get tests of
 * their own. The records are plain values, so the tests share only constant tables and need no
 * order.
 */
#include "Bluetooth/Protocol/BLEProtocolStructs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

using namespace Zove::Bluetooth::Protocol;

namespace {

// Reads a payload into a record and writes it back: for records whose read and write forms
// share one layout, this shows what the read kept.
using RoundTrip = std::function<Bytes(std::span<const uint8_t>)>;

// Hides the record type behind one function type, so that records of different classes can sit in
// the same table.
template <typename Record> RoundTrip Through() {
    return [](std::span<const uint8_t> data) { return Record::FromBytes(data).ToBytes(); };
}

// `exact` must have the record's full length, because the tests derive the too long and too short
// payloads from it.
struct FixedCase {
    const char* what;
    RoundTrip roundTrip;
    Bytes exact; // flags are 0x01 so that the round trip keeps them
};

// A record belongs here only if it writes the same layout it reads. WIFIControl, for one, reads
// fixed fields but writes zero-terminated texts, so it is tested separately.
const FixedCase kFixed[] = {
    {"LanguageSetting", Through<LanguageSetting>(), {0x01}},
    {"TimeSetting", Through<TimeSetting>(), {25, 12, 31, 23, 59, 58}},
    {"LCDSleepSetting", Through<LCDSleepSetting>(), {0x01, 30}},
    {"LCDBrightnessSetting", Through<LCDBrightnessSetting>(), {0x01, 80}},
    {"FillLightControl", Through<FillLightControl>(), {0x01, 0x01, 0x02}},
    {"VisibleLaserControl", Through<VisibleLaserControl>(), {0x01}},
    {"DeviceLockControl", Through<DeviceLockControl>(), {0x01}},
    {"AngleControl", Through<AngleControl>(), {0x84, 0x03}},
    {"DistanceControl", Through<DistanceControl>(), {0x34, 0x12, 0x78, 0x56}},
    {"MillimeterWaveSetting", Through<MillimeterWaveSetting>(), {0x01, 0x02, 0x2C, 0x01}},
    {"VisualDetectionSetting", Through<VisualDetectionSetting>(), {0x01, 0x01}},
    {"AccelerometerSetting", Through<AccelerometerSetting>(), {0x01, 0x02, 40}},
    {"TemperatureMonitorSetting", Through<TemperatureMonitorSetting>(), {70, 85, 0x01}},
    {"WorkModeSetting", Through<WorkModeSetting>(), {0x02}},
    {"RGBControl", Through<RGBControl>(), {0x01, 0x10, 0x20, 0x30, 0x02}},
    {"MultimediaControl", Through<MultimediaControl>(), {0x01, 10, 0x01, 0x05, 77}},
    {"MosquitoDataQuery", Through<MosquitoDataQuery>(), {1, 0, 0, 0, 0x10, 0x27, 0, 0}},
};

} // namespace

TEST(SettingRecords, ReadExactAndLongPayloadsWriteTheSameBytes) {
    for (const auto& c : kFixed) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.roundTrip(c.exact), c.exact);
        Bytes longer = c.exact;
        // Bytes past the known layout are ignored and do not come back in the written form.
        longer.insert(longer.end(), {0xEE, 0xEE, 0xEE});
        EXPECT_EQ(c.roundTrip(longer), c.exact);
    }
}

TEST(SettingRecords, ShortOrAbsentPayloadsReadAsZero) {
    for (const auto& c : kFixed) {
        SCOPED_TRACE(c.what);
        // The written form keeps its full length even when nothing was read.
        const Bytes zero(c.exact.size(), 0);
        EXPECT_EQ(c.roundTrip({}), zero);
        const std::string what = c.what;
        // These two read what they can from a short payload; their own tests cover it.
        if (what == "RGBControl" || what == "MultimediaControl")
            continue;
        // For a one-byte record, one byte less is the empty payload already checked above.
        if (c.exact.size() > 1) {
            // Reading is all or nothing here: three of DistanceControl's four bytes would hold a
            // complete first distance, yet both distances read as zero.
            EXPECT_EQ(c.roundTrip(std::span<const uint8_t>(c.exact).first(c.exact.size() - 1)), zero);
        }
    }
}

// A flag is true for exactly 0x01 and not for just any nonzero byte, so 0x02 and 0xFF read as off.
TEST(SettingRecords, FlagsAreSetOnlyByOne) {
    EXPECT_FALSE(DeviceLockControl::FromBytes(Bytes{0x02}).IsLocked);
    EXPECT_FALSE(VisibleLaserControl::FromBytes(Bytes{0xFF}).Enable);
    EXPECT_TRUE(FillLightConnectionStatus::FromBytes(Bytes{0x01}).IsConnected);
    EXPECT_FALSE(FillLightConnectionStatus::FromBytes(Bytes{0x02}).IsConnected);
    EXPECT_FALSE(FillLightConnectionStatus::FromBytes({}).IsConnected);
    EXPECT_FALSE(LCDSleepSetting::FromBytes(Bytes{0x02, 5}).Enable);
    EXPECT_FALSE(TemperatureMonitorSetting::FromBytes(Bytes{1, 2, 0x02}).Enable);
    EXPECT_TRUE(EnvironmentChangeTest::FromBytes(Bytes{0x01}).EnvironmentChanged);
    EXPECT_FALSE(EnvironmentChangeTest::FromBytes(Bytes{0x02}).EnvironmentChanged);
}

TEST(SettingRecords, FieldsSitWhereTheWireSaysLittleEndian) {
    // The low byte comes first: 0x34, 0x12 is 0x1234.
    auto distance = DistanceControl::FromBytes(Bytes{0x34, 0x12, 0x78, 0x56});
    EXPECT_EQ(distance.DetectionDistance, 0x1234);
    EXPECT_EQ(distance.AimDistance, 0x5678);
    auto radar = MillimeterWaveSetting::FromBytes(Bytes{0x01, 0x02, 0x2C, 0x01});
    EXPECT_EQ(radar.Sensitivity, SensitivityLevel::High);
    // 0x2C, 0x01 is 0x012C = 300. The wire unit is a tenth, hence the 30.0 below.
    EXPECT_EQ(radar.SafeDistance, 300);
    EXPECT_FLOAT_EQ(radar.ActualSafeDistance(), 30.0f);
    auto temperature = TemperatureMonitorSetting::FromBytes(Bytes{70, 85, 0x01});
    EXPECT_EQ(temperature.AlarmThreshold, 70);
    EXPECT_EQ(temperature.StopThreshold, 85);
    EXPECT_TRUE(temperature.Enable);
    EXPECT_EQ((EnvironmentChangeTest{true, false}.ToBytes()), Bytes{0x00}); // a write sends only the trigger
    EXPECT_EQ((EnvironmentChangeTest{false, true}.ToBytes()), Bytes{0x01});
    EXPECT_TRUE(LanguageSetting{1}.IsChinese());
    EXPECT_TRUE(LanguageSetting{0}.IsEnglish());
    EXPECT_FALSE(LanguageSetting{2}.IsChinese() || LanguageSetting{2}.IsEnglish());
    // Unknown enum bytes are kept as they are.
    EXPECT_EQ(static_cast<int>(WorkModeSetting::FromBytes(Bytes{0x07}).Mode), 7);
}

// The payload length picks the layout. Under three bytes nothing is read, exactly three are a bare
// colour that also switches the light on, four are flag and colour, and five or more add the
// effect. The first byte is therefore red in a three-byte payload and the flag in a longer one.
TEST(SettingRecords, RgbReadsByLength) {
    struct RgbCase {
        const char* what;
        Bytes data;
        bool enable;
        uint8_t red, green, blue;
        RGBEffectMode effect;
    };
    const RgbCase cases[] = {
        {"absent", {}, false, 0, 0, 0, RGBEffectMode::Blinking},
        {"two bytes", {0x01, 0xFF}, false, 0, 0, 0, RGBEffectMode::Blinking},
        {"bare colour means on", {0xFF, 0x00, 0x00}, true, 255, 0, 0, RGBEffectMode::Blinking},
        {"without effect", {0x01, 1, 2, 3}, true, 1, 2, 3, RGBEffectMode::Blinking},
        {"full", {0x00, 1, 2, 3, 0x02}, false, 1, 2, 3, RGBEffectMode::Warning},
        {"longer", {0x01, 1, 2, 3, 0x01, 9}, true, 1, 2, 3, RGBEffectMode::Solid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto rgb = RGBControl::FromBytes(c.data);
        EXPECT_EQ(rgb.Enable, c.enable);
        EXPECT_EQ(rgb.Red, c.red);
        EXPECT_EQ(rgb.Green, c.green);
        EXPECT_EQ(rgb.Blue, c.blue);
        EXPECT_EQ(rgb.Effect, c.effect);
    }
}

// Unlike the all-or-nothing records, this one keeps each field whose byte arrived. Entry n of the
// expected list is the first n bytes of the full payload, filled up with zeros.
TEST(SettingRecords, MultimediaReadsFieldByField) {
    const Bytes full{0x01, 10, 0x01, 0x05, 77};
    const Bytes expected[] = {
        {0, 0, 0, 0, 0},        {0x01, 0, 0, 0, 0},        {0x01, 10, 0, 0, 0},
        {0x01, 10, 0x01, 0, 0}, {0x01, 10, 0x01, 0x05, 0},
    };
    // Stops at four bytes; the complete payload is covered by the round-trip table.
    for (size_t n = 0; n < 5; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(MultimediaControl::FromBytes(std::span<const uint8_t>(full).first(n)).ToBytes(),
                  expected[n]);
    }
}

TEST(SettingRecords, SetAngleRoundsHalvesToEvenAndClamps) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The angle is stored in tenths of a degree, from 1 to 900. Halves go to the even neighbour:
    // 12.25 is 122.5 tenths and gives 122, 12.75 is 127.5 and gives 128. 6553.6 degrees is 65536
    // tenths, which would wrap to 0 in 16 bits, so the limit has to apply before the value is
    // narrowed. NaN ends at the lower limit.
    const std::pair<double, uint16_t> cases[] = {
        {12.25, 122}, {12.75, 128}, {12.26, 123},  {45.0, 450},  {0.15, 2},  {0.1, 1},
        {0.0, 1},     {0.04, 1},    {-5.0, 1},     {-inf, 1},    {nan, 1},   {90.0, 900},
        {89.96, 900}, {95.0, 900},  {6553.6, 900}, {1e300, 900}, {inf, 900},
    };
    for (const auto& [degrees, range] : cases) {
        SCOPED_TRACE(degrees);
        AngleControl angle;
        angle.SetAngle(degrees);
        EXPECT_EQ(angle.AngleRange, range);
    }
    AngleControl angle{450};
    EXPECT_FLOAT_EQ(angle.ActualAngle(), 45.0f);
}

// Channels are scaled by 255 and cut, not rounded: 0.5 gives 127.5 and is stored as 127. Setting a
// colour leaves the on flag and the effect alone.
TEST(SettingRecords, SetColorTruncatesAndClamps) {
    RGBControl rgb;
    rgb.Enable = true;
    rgb.Effect = RGBEffectMode::Solid;
    rgb.SetColor({1.0f, 0.0f, 0.5f, 0.2f});
    EXPECT_EQ(rgb.Red, 255);
    EXPECT_EQ(rgb.Green, 0);
    EXPECT_EQ(rgb.Blue, 127);
    EXPECT_TRUE(rgb.Enable);
    EXPECT_EQ(rgb.Effect, RGBEffectMode::Solid);

    // Out-of-range channels stop at 0 or 255, and NaN becomes 0. Converting such floats straight
    // to a byte would be undefined behaviour.
    rgb.SetColor({2.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f});
    EXPECT_EQ(rgb.Red, 255);
    EXPECT_EQ(rgb.Green, 0);
    EXPECT_EQ(rgb.Blue, 0);

    // 51 / 255 = 0.2. The record has no alpha, so reading a colour back gives 1, whatever was
    // passed to SetColor.
    auto colour = RGBControl{true, 255, 51, 0, RGBEffectMode::Blinking}.GetColor();
    EXPECT_FLOAT_EQ(colour.r, 1.0f);
    EXPECT_FLOAT_EQ(colour.g, 0.2f);
    EXPECT_FLOAT_EQ(colour.b, 0.0f);
    EXPECT_FLOAT_EQ(colour.a, 1.0f);
}

TEST(SettingRecords, SetTimeTakesTheLocalDate) {
    std::tm when{};
    // std::tm counts years from 1900 and months from 0, so month 2 is March. The record holds the
    // year from 2000 and the month from 1, hence 25 and 3 below.
    when.tm_year = 2025 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 4;
    when.tm_hour = 5;
    when.tm_min = 6;
    when.tm_sec = 7;
    TimeSetting time;
    time.SetTime(when);
    EXPECT_EQ(time.ToBytes(), (Bytes{25, 3, 4, 5, 6, 7}));
    EXPECT_EQ(time.ActualYear(), 2025);
    EXPECT_EQ(time.ToString(), "2025-03-04 05:06:07");
    when.tm_year = 2300 - 1900;
    time.SetTime(when);
    EXPECT_EQ(time.Year, 44); // low 8 bits of 300
}

TEST(SettingRecords, WifiWriteUsesZeroTerminatedTexts) {
    struct WifiCase {
        const char* what;
        WIFIControl wifi;
        Bytes bytes;
    };
    auto text = [](std::string_view s) { return Bytes(s.begin(), s.end()); };
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const std::string ssid40(40, 's');
    const std::string password40(40, 'p');
    // An empty text is left out together with its zero, so without an SSID the password directly
    // follows the flag. A long text is cut to 32 bytes, but the total size still counts its full
    // length: 1 + 40 + 1 + 2 + 1 = 45 bytes, of which 37 are filled and 8 stay zero at the end.
    // The accented letter turns into a single '?', although it takes two bytes in UTF-8.
    const WifiCase cases[] = {
        {"both texts", {true, "home", "pass123"}, cat({{0x01}, text("home"), {0}, text("pass123"), {0}})},
        {"no SSID", {true, "", "pass123"}, cat({{0x01}, text("pass123"), {0}})},
        {"no password", {false, "home", ""}, cat({{0x00}, text("home"), {0}})},
        {"neither", {true, "", ""}, {0x01}},
        {"long SSID cut at 32, its leftover zeros at the end",
         {true, ssid40, "pw"},
         cat({{0x01}, text(std::string(32, 's')), {0}, text("pw"), {0}, Bytes(8, 0)})},
        {"long password cut at 32",
         {true, "n", password40},
         cat({{0x01}, text("n"), {0}, text(std::string(32, 'p')), {0}, Bytes(8, 0)})},
        {"non-ASCII as '?'", {true, "café", "x"}, cat({{0x01}, text("caf?"), {0}, text("x"), {0}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.wifi.ToBytes(), c.bytes);
    }
}

TEST(SettingRecords, WifiReadUsesFixedFields) {
    // The read layout is 65 bytes: the flag, 32 bytes of SSID from offset 1 and 32 bytes of
    // password from offset 33.
    Bytes payload(65, 0);
    payload[0] = 0x01;
    for (size_t i = 0; i < 32; ++i)
        payload[1 + i] = 'S';
    const std::string pw = "secret";
    std::copy(pw.begin(), pw.end(), payload.begin() + 33);
    // Offsets 1 to 9 remain in front of this zero, which gives the nine letters expected below.
    payload[10] = 0; // the SSID field ends at its first zero

    struct ReadCase {
        size_t length;
        bool enable;
        std::string ssid;
        std::string password;
    };
    // A text is read only if its whole 32-byte field is present. At 32 bytes the SSID field lacks
    // one byte and reads as empty; at 64 the password does too, even though "secret" and its
    // ending zero have already arrived.
    const ReadCase cases[] = {
        {0, false, "", ""},
        {1, true, "", ""},
        {32, true, "", ""},
        {33, true, "SSSSSSSSS", ""},
        {40, true, "SSSSSSSSS", ""},
        {64, true, "SSSSSSSSS", ""},
        {65, true, "SSSSSSSSS", "secret"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        auto wifi = WIFIControl::FromBytes(std::span<const uint8_t>(payload).first(c.length));
        EXPECT_EQ(wifi.Enable, c.enable);
        EXPECT_EQ(wifi.SSID, c.ssid);
        EXPECT_EQ(wifi.Password, c.password);
    }
    Bytes longer = payload;
    longer.resize(80, 'x');
    EXPECT_EQ(WIFIControl::FromBytes(longer).Password, "secret");
    // With no zero in the field, the text takes up the full 32 bytes and stops there.
    Bytes full(65, 'z');
    EXPECT_EQ(WIFIControl::FromBytes(full).Password, std::string(32, 'z'));
}

TEST(SettingRecords, BleNameIsWrittenUncutWithOneZero) {
    const std::string name(40, 'b');
    Bytes bytes = BLEControl{name}.ToBytes();
    // 40 characters plus the zero. The 32-byte limit of the Wi-Fi texts does not apply to this
    // name.
    ASSERT_EQ(bytes.size(), 41u);
    EXPECT_EQ(bytes.back(), 0);
    EXPECT_EQ(BLEControl{""}.ToBytes(), Bytes{0});
    EXPECT_EQ(BLEControl::FromBytes(bytes).DeviceName, name);
    // The closing zero is optional when reading: the name ends at the first zero or at the end of
    // the payload.
    EXPECT_EQ(BLEControl::FromBytes(Bytes{'a', 'b'}).DeviceName, "ab");
    EXPECT_EQ(BLEControl::FromBytes(Bytes{'a', 0, 'b'}).DeviceName, "a");
    EXPECT_EQ(BLEControl::FromBytes(Bytes{'a', 0xF0}).DeviceName, "a?");
    EXPECT_EQ(BLEControl::FromBytes({}).DeviceName, "");
}

// Compares the display texts character by character, so a change in wording, spacing or unit has
// to be made here as well.
TEST(SettingRecords, DisplayTexts) {
    struct TextCase {
        std::string actual;
        const char* expected;
    };
    // These helpers vary just the field under test. The casts let them build enum values that have
    // no name, such as sound 6.
    auto sleep = [](uint8_t m) { return LCDSleepSetting{true, m}.GetSleepTimeString(); };
    auto duration = [](uint8_t s) {
        return MultimediaControl{false, s, false, SoundEffectType::Arc, 0}.GetDurationString();
    };
    auto sound = [](uint8_t t) {
        return MultimediaControl{false, 0, false, static_cast<SoundEffectType>(t), 0}.GetSoundTypeString();
    };
    auto light = [](uint8_t t, uint8_t i) {
        return FillLightControl{true, static_cast<FillLightType>(t), static_cast<LightIntensity>(i)};
    };
    // Values without a name mostly give the text for unknown, but light type 7 shows the same text
    // as type 1. Angles keep one decimal, so 900 is "90.0", while the safe distance drops a zero
    // decimal: 15 is "1.5m" and 20 is "2m".
    const TextCase cases[] = {
        {sleep(1), "1分钟"},
        {sleep(5), "5分钟"},
        {sleep(10), "10分钟"},
        {sleep(30), "30分钟"},
        {sleep(2), "未知"},
        {duration(3), "3秒"},
        {duration(5), "5秒"},
        {duration(10), "10秒"},
        {duration(0), "未知"},
        {sound(0), "Arc"},
        {sound(1), "Hardlight"},
        {sound(2), "Ion"},
        {sound(3), "Plasma"},
        {sound(4), "Quantum"},
        {sound(5), "Sonic"},
        {sound(6), "未知"},
        {light(0, 0).GetLightTypeString(), "红外光"},
        {light(1, 0).GetLightTypeString(), "白光"},
        {light(7, 0).GetLightTypeString(), "白光"},
        {light(0, 0).GetIntensityString(), "低"},
        {light(0, 1).GetIntensityString(), "中"},
        {light(0, 2).GetIntensityString(), "高"},
        {light(0, 3).GetIntensityString(), "未知"},
        {AngleControl{122}.ToString(), "12.2度 (122)"},
        {AngleControl{900}.ToString(), "90.0度 (900)"},
        {DistanceControl{35, 20}.ToString(), "检测距离=35米, 瞄准距离=20米"},
        {MillimeterWaveSetting{true, SensitivityLevel::Medium, 15}.ToString(),
         "开关=开启, 灵敏度=中, 安全距离=1.5m"},
        {MillimeterWaveSetting{false, SensitivityLevel::High, 20}.ToString(),
         "开关=关闭, 灵敏度=高, 安全距离=2m"},
        {VisualDetectionSetting{true, SensitivityLevel::Low}.ToString(), "开关=开启, 灵敏度=低"},
        {AccelerometerSetting{false, static_cast<SensitivityLevel>(5), 12}.ToString(),
         "开关=关闭, 灵敏度=未知, 振动阈值=12"},
        {TemperatureMonitorSetting{60, 75, true}.ToString(), "开关=开启, 告警阈值=60°C, 停止阈值=75°C"},
        {EnvironmentChangeTest{true, false}.ToString(), "环境变化=发生变化"},
        {EnvironmentChangeTest{false, true}.ToString(), "环境变化=没有变化"},
        {WorkModeSetting{WorkMode::Standby}.ToString(), "工作模式=待机"},
        {WorkModeSetting{WorkMode::Scan}.ToString(), "工作模式=扫描"},
        {WorkModeSetting{WorkMode::Eliminate}.ToString(), "工作模式=消杀"},
        {WorkModeSetting{static_cast<WorkMode>(3)}.ToString(), "工作模式=未知"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}
