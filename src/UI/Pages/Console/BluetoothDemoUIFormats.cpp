// The console's text formats: what its input fields accept and what its reads write back.
#include "UI/Pages/Console/BluetoothDemoUI.h"

#include "Bluetooth/Protocol/ProtocolText.h"
#include "Utils/NumberFormat.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <exception>
#include <limits>

namespace Zove::UI::Pages {

using namespace Bluetooth::Protocol;

namespace {

// These six ASCII bytes are what Trim strips. The '\r' matters for pasted text with Windows line
// ends, because Split on '\n' leaves it at the end of each line.
constexpr std::string_view BLANKS = " \t\r\n\v\f";

// Returns a copy of its own, so the result may outlive the text it was cut from. Text made of
// blanks alone gives an empty string.
std::string Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(BLANKS);
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(BLANKS);
    return std::string(text.substr(first, last - first + 1));
}

// Changes just the bytes A to Z, whatever the locale, so the bytes of UTF-8 Chinese text pass
// through unchanged.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Empty pieces are kept and the result has at least one element: "" gives one empty part, "5,"
// gives "5" and "", and "a,,b" gives three parts. Callers rely on this when they read element 0
// without checking the size.
std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        parts.emplace_back(
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return parts;
        start = at + 1;
    }
}

// A whole decimal number in [min, max]: an optional sign, then digits only (trimmed first).
template <typename T> std::optional<T> Whole(std::string_view raw) {
    const std::string text = Trim(raw);
    std::string_view digits = text;
    bool negative = false;
    // The sign is taken off by hand because std::from_chars accepts no '+', and no '-' for an
    // unsigned target.
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // Refuses a sign with nothing after it and anything between the digits, such as "1 2" or
    // "1.5".
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    // The digits are read into 64 bits first and compared with T's limits afterwards. Text too
    // large even for 64 bits makes from_chars report an error, so it is refused and does not wrap.
    uint64_t magnitude = 0;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (ec != std::errc() || p != digits.data() + digits.size())
        return std::nullopt;
    // "-0" counts as zero for unsigned types too, while "-5" has no unsigned value and gives none.
    if (negative) {
        if (magnitude == 0)
            return T{0};
        if constexpr (std::is_unsigned_v<T>) {
            return std::nullopt;
        } else {
            // The negative side reaches one further than the positive: for int32_t the limit is
            // 2147483647 + 1, so "-2147483648" is accepted and "-2147483649" is not.
            if (magnitude > static_cast<uint64_t>(std::numeric_limits<T>::max()) + 1)
                return std::nullopt;
            return static_cast<T>(-static_cast<int64_t>(magnitude));
        }
    }
    if (magnitude > static_cast<uint64_t>(std::numeric_limits<T>::max()))
        return std::nullopt;
    return static_cast<T>(magnitude);
}

// Out-of-range input takes the fallback and is not clamped: "300" as uint8_t with fallback 0 gives
// 0, not 255. The caller can't tell this from a typed 0, so use Whole where an error must be
// reported.
template <typename T> T WholeOr(std::string_view text, T fallback) {
    auto v = Whole<T>(text);
    return v ? *v : fallback;
}

// The value of `key` (its "=" included): from right after the key to the next "," or, with
// toEnd, to the end of the text; none when the key is absent.
std::optional<std::string> ValueOf(const std::string& text, std::string_view key, bool toEnd = false) {
    // Takes the first occurrence anywhere in the text, so fields may come in any order, except
    // that one read with toEnd swallows whatever follows it and has to be typed last.
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return std::nullopt;
    const size_t start = at + key.size();
    if (toEnd)
        return Trim(std::string_view(text).substr(start));
    const size_t comma = text.find(',', start);
    return Trim(
        std::string_view(text).substr(start, comma == std::string::npos ? std::string::npos : comma - start));
}

// The piece must not be empty, since find would then match at the same place without end. The
// search resumes where the piece was cut, so a match formed with text before that place stays:
// removing "ab" from "aabb" leaves "ab".
std::string RemoveAll(std::string text, std::string_view piece) {
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at))
        text.erase(at, piece.size());
    return text;
}

// "HH:mm" as hour and minute, each a number 0-255 (else 0).
void HourMinute(std::string_view text, uint8_t& hour, uint8_t& minute) {
    // Both outputs are written in either case. "08:30:15" gives 8 and 30 with the rest ignored,
    // and "0830" gives 0 and 0. No clock limits are applied here, so "25:70" comes out as 25 and
    // 70.
    const auto parts = Split(Trim(text), ':');
    if (parts.size() >= 2) {
        hour = WholeOr<uint8_t>(parts[0], 0);
        minute = WholeOr<uint8_t>(parts[1], 0);
    } else {
        hour = 0;
        minute = 0;
    }
}

// The length test comes first so that neither index can pass the end. out is written on success
// alone: "07" gives 0 * 10 + 7 = 7.
bool TwoDigits(std::string_view text, size_t at, int& out) {
    if (at + 2 > text.size() || text[at] < '0' || text[at] > '9' || text[at + 1] < '0' || text[at + 1] > '9')
        return false;
    out = (text[at] - '0') * 10 + (text[at + 1] - '0');
    return true;
}

// Century years need the division by 400: 2000 is a leap year, 1900 is not.
bool IsLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

} // namespace

// "开启" may stand anywhere in the text, but the other forms must be the whole trimmed value.
// Everything else, an empty value or a lone "开" included, means off.
bool BluetoothDemoUI::IsSwitchOn(std::string_view raw) {
    const std::string value = Trim(raw);
    const std::string lower = Lower(value);
    return value.find("开启") != std::string::npos || value == "1" || lower == "true" || lower == "on";
}

// The parsers of "key=value" text, from here to TryParseVisibleLaserControl, share one shape. They
// reset out, fill the fields whose key is found, and leave the others at their defaults. An
// unknown or missing value is no error: false is returned just when something throws, so empty
// text gives true and a default record.
bool BluetoothDemoUI::TryParseLCDSleepSetting(const std::string& raw, LCDSleepSetting& out) {
    try {
        const std::string text = Trim(raw);
        out = {};
        if (auto v = ValueOf(text, "开关="))
            out.Enable = IsSwitchOn(*v);
        // Read to the end of the text, so this key has to come last: "时间=10分钟" gives 10, but
        // "时间=10,开关=1" compares "10,开关=1" with the list and falls back to 5, as any unlisted time
        // does.
        if (auto v = ValueOf(text, "时间=", true)) {
            const std::string& t = *v;
            out.SleepTime = (t == "1" || t == "1分钟")     ? 1
                            : (t == "5" || t == "5分钟")   ? 5
                            : (t == "10" || t == "10分钟") ? 10
                            : (t == "30" || t == "30分钟") ? 30
                                                           : 5;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool BluetoothDemoUI::TryParseLCDBrightnessSetting(const std::string& raw, LCDBrightnessSetting& out) {
    try {
        const std::string text = Trim(raw);
        out = {};
        if (auto v = ValueOf(text, "自适应="))
            out.AutoBrightness = IsSwitchOn(*v);
        // The percent sign is optional: "80%" and "80" both give 80. Text that is no number of 0
        // to 255, such as "300%", gives 0, while 101 to 255 pass unchanged.
        if (auto v = ValueOf(text, "亮度=", true))
            out.Brightness = WholeOr<uint8_t>(RemoveAll(*v, "%"), 0);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool BluetoothDemoUI::TryParseRGBControl(const std::string& raw, RGBControl& out) {
    try {
        const std::string text = Trim(raw);
        out = {};
        if (auto v = ValueOf(text, "开关="))
            out.Enable = IsSwitchOn(*v);
        // The colour holds commas itself, so ValueOf can't cut it: it would stop after red, or run
        // on into the effect.
        if (const size_t at = text.find("颜色="); at != std::string::npos) {
            const size_t start = at + std::string_view("颜色=").size();
            // The colour runs to the third comma after the key.
            size_t end = start;
            size_t from = start;
            // In "颜色=255,128,0,效果=1" the third comma is the one before "效果=", which leaves
            // "255,128,0". When the colour ends the text there is no third comma, end becomes npos
            // and the rest of the text is taken.
            for (int commas = 0; commas < 3; ++commas) {
                end = text.find(',', from);
                if (end == std::string::npos)
                    break;
                from = end + 1;
            }
            const auto parts =
                Split(text.substr(start, end == std::string::npos ? std::string::npos : end - start), ',');
            // With fewer than three parts the colour keeps its default. With three, a part that is
            // no byte becomes 0 and the other two still count.
            if (parts.size() >= 3) {
                out.Red = WholeOr<uint8_t>(parts[0], 0);
                out.Green = WholeOr<uint8_t>(parts[1], 0);
                out.Blue = WholeOr<uint8_t>(parts[2], 0);
            }
        }
        // Two different fallbacks apply: without the key the effect is Blinking, but a key with an
        // unlisted value gives Solid. A typed "1" reaches Solid through that last branch.
        out.Effect = RGBEffectMode::Blinking;
        if (auto v = ValueOf(text, "效果=", true)) {
            const std::string& e = *v;
            // The typed digits 1 to 3 are not the effect values 0 to 2.
            if (e == "Blinking" || e == "闪烁" || e == "2")
                out.Effect = RGBEffectMode::Blinking;
            else if (e == "Warning" || e == "警示" || e == "3")
                out.Effect = RGBEffectMode::Warning;
            else
                out.Effect = RGBEffectMode::Solid;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool BluetoothDemoUI::TryParseWIFIControl(const std::string& raw, WIFIControl& out) {
    try {
        const std::string text = Trim(raw);
        out = {};
        if (auto v = ValueOf(text, "开关="))
            out.Enable = IsSwitchOn(*v);
        // The name ends at the next comma, so an SSID that contains one is cut there.
        if (auto v = ValueOf(text, "SSID="))
            out.SSID = *v;
        // Reading to the end lets a password contain commas. It must therefore be the last field,
        // and blanks at its two ends are trimmed off.
        if (auto v = ValueOf(text, "密码=", true))
            out.Password = *v;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool BluetoothDemoUI::TryParseBLEControl(const std::string& raw, BLEControl& out) {
    try {
        out = {};
        // ValueOf returns a string of its own, so the temporary from Trim may go away. The name
        // runs to the end of the text and may contain commas.
        if (auto v = ValueOf(Trim(raw), "设备名称=", true))
            out.DeviceName = *v;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool BluetoothDemoUI::TryParseMultimediaControl(const std::string& raw, MultimediaControl& out) {
    try {
        const std::string text = Trim(raw);
        out = {};
        if (auto v = ValueOf(text, "视频录制="))
            out.VideoRecordEnable = IsSwitchOn(*v);
        if (auto v = ValueOf(text, "录制时长=")) {
            // "10秒" becomes "10" before the comparison. Any value other than 3 or 10 gives 5, but
            // without the key the record's default stays.
            const std::string d = Trim(RemoveAll(*v, "秒"));
            out.RecordDuration = d == "3" ? 3 : d == "10" ? 10 : 5;
        }
        if (auto v = ValueOf(text, "音效="))
            out.SoundEnable = IsSwitchOn(*v);
        if (auto v = ValueOf(text, "类型=")) {
            // The position in this table is cast to SoundEffectType below, so its order must
            // follow the enum's values. Names match with their exact case: "Plasma" or "3" gives
            // index 3, while "plasma" matches nothing and leaves Arc.
            static const std::array<std::pair<const char*, const char*>, 6> names = {{{"Arc", "0"},
                                                                                      {"Hardlight", "1"},
                                                                                      {"Ion", "2"},
                                                                                      {"Plasma", "3"},
                                                                                      {"Quantum", "4"},
                                                                                      {"Sonic", "5"}}};
            out.SoundType = SoundEffectType::Arc;
            for (size_t i = 0; i < names.size(); ++i)
                if (*v == names[i].first || *v == names[i].second)
                    out.SoundType = static_cast<SoundEffectType>(i);
        }
        // Unlike the brightness, the volume has no percent sign removed, so "80%" is no whole
        // number and gives 0.
        if (auto v = ValueOf(text, "音量=", true))
            out.Volume = WholeOr<uint8_t>(*v, 0);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool BluetoothDemoUI::TryParseFillLightControl(const std::string& raw, FillLightControl& out) {
    try {
        const std::string text = Trim(raw);
        out = {};
        if (auto v = ValueOf(text, "开关="))
            out.Enable = IsSwitchOn(*v);
        out.LightType = FillLightType::Infrared;
        // With the key present, any value without "红外" means White, a digit such as "0" included.
        // Infrared is the result just when the key is absent or the word is there.
        if (auto v = ValueOf(text, "类型="))
            out.LightType =
                v->find("红外") != std::string::npos ? FillLightType::Infrared : FillLightType::White;
        out.Intensity = LightIntensity::Low;
        // An absent key gives Low, but a key with an unlisted value gives Medium, which is also
        // how "1" gets its level.
        if (auto v = ValueOf(text, "强度=", true)) {
            const std::string& i = *v;
            out.Intensity = (i == "低" || i == "0")   ? LightIntensity::Low
                            : (i == "高" || i == "2") ? LightIntensity::High
                                                      : LightIntensity::Medium;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool BluetoothDemoUI::TryParseVisibleLaserControl(const std::string& raw, VisibleLaserControl& out) {
    try {
        out = {};
        // The value runs to the end of the text, so anything typed after the switch becomes part
        // of what IsSwitchOn compares: "开关=1,x" is off.
        if (auto v = ValueOf(Trim(raw), "开关=", true))
            out.Enable = IsSwitchOn(*v);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- number lists ----

BluetoothDemoUI::Parsed<AngleControl> BluetoothDemoUI::ParseAngle(const std::string& raw) {
    // The parsers from here on return either a record with an empty error text or no record and
    // the message to show. Blank input is not an error to this one: it gives 45 degrees.
    const std::string text = Trim(raw);
    double degrees = 45.0;
    if (!text.empty()) {
        // Only the first part counts: "30,99" is read as 30, and ",30" fails because its first
        // part is empty.
        const std::string part = Trim(Split(text, ',')[0]);
        double value = 0;
        const char* begin = part.data();
        // The fixed format stops at an exponent, so "1e2" leaves characters unread and fails the
        // end test below. It still accepts "inf" and "nan", hence the isfinite test. A leading '+'
        // is refused here, unlike in Whole.
        auto [p, ec] = std::from_chars(begin, begin + part.size(), value, std::chars_format::fixed);
        // Only plain decimal numbers: no "nan", "inf" or exponents.
        if (part.empty() || ec != std::errc() || p != begin + part.size() || !std::isfinite(value))
            return {std::nullopt, "错误: 请输入有效的角度值(例如: 45.5)"};
        // Numbers out of range are pulled to the nearest limit without an error: "120" gives 90
        // and "-5" gives 0.1.
        degrees = std::clamp(value, 0.1, 90.0);
    }
    AngleControl angle;
    angle.SetAngle(degrees);
    return {angle, {}};
}

BluetoothDemoUI::Parsed<DistanceControl> BluetoothDemoUI::ParseDistance(const std::string& raw) {
    const std::string text = Trim(raw);
    DistanceControl d;
    // Blank input gives detection 5 and aim 3, which differ, whereas a single typed number is used
    // for both distances.
    if (text.empty()) {
        d.DetectionDistance = 5;
        d.AimDistance = 3;
        return {d, {}};
    }
    const auto parts = Split(text, ',');
    // Parts after the second are ignored. "5," has two parts, the second empty, so it ends in the
    // aim error and is not taken as a single number.
    if (parts.size() >= 2) {
        auto detection = Whole<uint16_t>(parts[0]);
        if (!detection)
            return {std::nullopt, "错误: 检测距离格式无效"};
        auto aim = Whole<uint16_t>(parts[1]);
        if (!aim)
            return {std::nullopt, "错误: 瞄准距离格式无效"};
        d.DetectionDistance = *detection;
        d.AimDistance = *aim;
    } else {
        auto both = Whole<uint16_t>(parts[0]);
        if (!both)
            return {std::nullopt, "错误: 距离格式无效"};
        d.DetectionDistance = *both;
        d.AimDistance = *both;
    }
    return {d, {}};
}

namespace {

constexpr const char* SWITCH_ERROR = "错误: 开关格式无效 (0或1)";
constexpr const char* SENSITIVITY_ERROR = "错误: 灵敏度格式无效 (0-2)";

// The parts of a typed number list, read in order: the first part that is not a number of its
// width keeps its error, and nothing is read after it.
class NumberList {
public:
    // Too few parts set the error at once, so later reads take nothing and Result returns that
    // message. Parts beyond the needed count are ignored.
    NumberList(const std::string& text, size_t needed, const char* tooFew)
        : _parts(Split(text, ',')), _error(_parts.size() < needed ? tooFew : "") {}

    // Each call consumes one part, so calls must follow the order in which the values are typed.
    // After a failure it returns T{} as a filler, which callers may put into a record because
    // Result discards that record.
    template <typename T> T Next(const char* error) {
        std::optional<T> value;
        if (_error.empty() && _next < _parts.size())
            value = Whole<T>(_parts[_next]);
        // Advances on failure too, so the position matches the number of calls made.
        ++_next;
        if (!value && _error.empty())
            _error = error;
        return value.value_or(T{});
    }
    // The record, or the first error.
    template <typename R> BluetoothDemoUI::Parsed<R> Result(R record) const {
        // For "1,x,100" the second read stores its own message, the third reads nothing, and the
        // record built from 1, 0 and 0 is dropped here in favour of that message.
        if (!_error.empty())
            return {std::nullopt, _error};
        return {std::move(record), {}};
    }

private:
    // Must stay declared before _error: members are initialised in declaration order, and the
    // initialiser of _error reads the size of _parts.
    std::vector<std::string> _parts;
    std::string _error;
    size_t _next = 0;
};

} // namespace

BluetoothDemoUI::Parsed<MillimeterWaveSetting> BluetoothDemoUI::ParseMillimeterWave(const std::string& raw) {
    const std::string text = Trim(raw);
    if (text.empty())
        return {MillimeterWaveSetting{true, SensitivityLevel::Medium, 100}, {}};
    // "1,1,100" gives switch on, level 1 and distance 100. Blank input has already returned the
    // default record above, so the count error is for incomplete lists.
    NumberList list(text, 3, "错误: 请输入格式: 开关,灵敏度,安全距离 (例如: 1,1,100)");
    // Read as a signed number and compared with 1 below: 1 switches on, and any other whole number
    // that fits int32_t switches off. The other list parsers treat their switch the same way.
    const auto on = list.Next<int32_t>(SWITCH_ERROR);
    const auto sensitivity = list.Next<uint8_t>(SENSITIVITY_ERROR);
    const auto distance = list.Next<uint16_t>("错误: 安全距离格式无效");
    return list.Result(MillimeterWaveSetting{on == 1, static_cast<SensitivityLevel>(sensitivity), distance});
}

BluetoothDemoUI::Parsed<VisualDetectionSetting>
BluetoothDemoUI::ParseVisualDetection(const std::string& raw) {
    const std::string text = Trim(raw);
    if (text.empty())
        return {VisualDetectionSetting{true, SensitivityLevel::Medium}, {}};
    // Two parts are enough here, and a third, as in a line typed for the millimetre wave setting,
    // is ignored.
    NumberList list(text, 2, "错误: 请输入格式: 开关,灵敏度 (例如: 1,1)");
    const auto on = list.Next<int32_t>(SWITCH_ERROR);
    const auto sensitivity = list.Next<uint8_t>(SENSITIVITY_ERROR);
    return list.Result(VisualDetectionSetting{on == 1, static_cast<SensitivityLevel>(sensitivity)});
}

BluetoothDemoUI::Parsed<AccelerometerSetting>
BluetoothDemoUI::ParseAccelerometerSetting(const std::string& raw) {
    const std::string text = Trim(raw);
    if (text.empty())
        return {AccelerometerSetting{true, SensitivityLevel::Medium, 50}, {}};
    NumberList list(text, 3, "错误: 请输入格式: 开关,灵敏度,振动阈值 (例如: 1,1,50)");
    const auto on = list.Next<int32_t>(SWITCH_ERROR);
    const auto sensitivity = list.Next<uint8_t>(SENSITIVITY_ERROR);
    // The width of the type is the range check: "1,1,300" does not fit uint8_t and ends in this
    // message.
    const auto threshold = list.Next<uint8_t>("错误: 振动阈值格式无效 (0-255)");
    return list.Result(AccelerometerSetting{on == 1, static_cast<SensitivityLevel>(sensitivity), threshold});
}

BluetoothDemoUI::Parsed<TemperatureMonitorSetting>
BluetoothDemoUI::ParseTemperatureMonitor(const std::string& raw) {
    const std::string text = Trim(raw);
    if (text.empty())
        return {TemperatureMonitorSetting{70, 85, true}, {}};
    NumberList list(text, 3, "错误: 请输入格式: 告警阈值,停止阈值,开关 (例如: 70,85,1)");
    // The two thresholds come first and the switch last, unlike in the other settings lists, so
    // the reads can't be copied between these parsers without changing their order.
    const auto alarm = list.Next<uint8_t>("错误: 告警阈值格式无效");
    const auto stop = list.Next<uint8_t>("错误: 停止阈值格式无效");
    const auto on = list.Next<int32_t>(SWITCH_ERROR);
    return list.Result(TemperatureMonitorSetting{alarm, stop, on == 1});
}

BluetoothDemoUI::Parsed<WorkModeSetting> BluetoothDemoUI::ParseWorkMode(const std::string& raw) {
    const std::string text = Trim(raw);
    if (text.empty())
        return {WorkModeSetting{WorkMode::Standby}, {}};
    // The whole text must be one number, so "1,2" is refused here, where the list parsers would
    // ignore surplus parts.
    auto mode = Whole<uint8_t>(text);
    if (!mode)
        return {std::nullopt, "错误: 请输入有效的工作模式 (0=待机, 1=扫描, 2=消杀)"};
    return {WorkModeSetting{static_cast<WorkMode>(*mode)}, {}};
}

BluetoothDemoUI::Parsed<MosquitoDataQuery> BluetoothDemoUI::ParseMosquitoRange(const std::string& raw) {
    const std::string text = Trim(raw);
    if (text.empty())
        return {MosquitoDataQuery{0, 10}, {}};
    NumberList list(text, 2, "错误: 请输入格式: 起始索引,结束索引 (例如: 0,10)");
    // The index is unsigned, so "-1" is refused with this message. Blank input asks for 0 to 10.
    const auto start = list.Next<uint32_t>("错误: 起始索引格式无效");
    const auto end = list.Next<uint32_t>("错误: 结束索引格式无效");
    return list.Result(MosquitoDataQuery{start, end});
}

// ---- time ----

bool BluetoothDemoUI::TryParseTimeString(const std::string& raw, TimeSetting& out) {
    // Accepts "2024-02-29 12:30:45" or the same with '/' for both date separators. Every check
    // comes before the first write, so out is untouched when this returns false.
    const std::string text = Trim(raw);
    if (text.size() != 19)
        return false;
    // The fixed positions used from here on exist because the length was checked to be exactly 19.
    const char dateSep = text[4];
    if ((dateSep != '-' && dateSep != '/') || text[7] != dateSep || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':')
        return false;
    int y1 = 0, y2 = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!TwoDigits(text, 0, y1) || !TwoDigits(text, 2, y2) || !TwoDigits(text, 5, month) ||
        !TwoDigits(text, 8, day) || !TwoDigits(text, 11, hour) || !TwoDigits(text, 14, minute) ||
        !TwoDigits(text, 17, second))
        return false;
    // The year is read in two halves: 20 and 24 give 20 * 100 + 24 = 2024.
    const int year = y1 * 100 + y2;
    static constexpr std::array<int, 12> DAYS = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59)
        return false;
    // The month must have passed the 1 to 12 test above, because it indexes the table. February
    // 2024 has 28 + 1 = 29 days, so the 29th is accepted, and refused for 2023.
    const int days = DAYS[static_cast<size_t>(month - 1)] + (month == 2 && IsLeap(year) ? 1 : 0);
    if (day < 1 || day > days)
        return false;
    // The year is kept in one byte counted from 2000: 2024 becomes 24. Years outside 2000 to 2255
    // wrap, so 1999 becomes 255.
    out.Year = static_cast<uint8_t>((year - 2000) & 0xFF);
    out.Month = static_cast<uint8_t>(month);
    out.Day = static_cast<uint8_t>(day);
    out.Hour = static_cast<uint8_t>(hour);
    out.Minute = static_cast<uint8_t>(minute);
    out.Second = static_cast<uint8_t>(second);
    return true;
}

// ---- schedules ----

std::string BluetoothDemoUI::GetModeShortString(uint8_t mode) {
    return ProtocolText::ModeName(mode);
}

namespace {

// One bit per day with Monday lowest, so 0x1F is "一二三四五". GetRepeatShortString writes from this
// table and ParseRepeatShort reads with it, which keeps the two in step; ParseRepeat has its own
// table with the same bits.
constexpr std::array<std::pair<uint8_t, const char*>, 7> DAY_CHARACTERS = {
    {{0x01, "一"}, {0x02, "二"}, {0x04, "三"}, {0x08, "四"}, {0x10, "五"}, {0x20, "六"}, {0x40, "日"}}};

} // namespace

std::string BluetoothDemoUI::GetRepeatShortString(uint8_t repeat) {
    if (repeat == 0)
        return "不重复";
    // Days come out in table order: 0x60 gives "六日". The bit 0x80 belongs to no day and adds
    // nothing.
    std::string out;
    for (const auto& [bit, character] : DAY_CHARACTERS)
        if (repeat & bit)
            out += character;
    return out;
}

std::string BluetoothDemoUI::FormatScheduleTasks(const std::vector<ScheduleTask>& tasks) {
    if (tasks.empty())
        return "无定时任务";
    // TryParseScheduleTasksMulti skips lines that start with "ID", "--" or "说明", so a change to
    // these headings or to the note below must be matched there.
    std::string out = "ID|开关|  时间  |模式|   重复   \n--|----|--------|----|----------\n";
    for (const auto& t : tasks)
        out += fmt::format("{}| {} |{:02}:{:02}-{:02}:{:02}|{}|{}\n", t.TaskId, t.Enabled ? "开" : "关",
                           t.StartHour, t.StartMinute, t.EndHour, t.EndMinute,
                           GetModeShortString(static_cast<uint8_t>(t.Mode)), GetRepeatShortString(t.Repeat));
    out += "\n说明: 模式(待/扫/消)=待机/扫描/消杀, 重复(一/二/三/四/五/六/日)\n";
    return out;
}

// Can be sent back unedited: the rows have the five cells that TryParseScheduleTasksMulti needs,
// the headings are skipped by their first characters, and the notes are skipped because they
// contain no '|'.
std::string BluetoothDemoUI::GenerateScheduleTaskTemplate() {
    return "ID|开关|  时间  |模式|   重复   \n"
           "--|----|--------|----|----------\n"
           "0| 开 |08:00-09:00|扫描|一二三四五\n"
           "1| 开 |12:00-13:00|消杀|一二三四五六日\n"
           "2| 关 |18:00-20:00|扫描|六日\n"
           "3| 关 |22:00-23:00|待机|一二三四五\n"
           "4| 关 |00:00-00:00|待机|不重复\n"
           "\n"
           "说明:\n"
           "- ID: 任务编号(0-4)\n"
           "- 开关: 开/关 或 启用/禁用\n"
           "- 时间: 开始-结束 (HH:mm-HH:mm)\n"
           "- 模式: 待机/扫描/消杀\n"
           "- 重复: 一/二/三/四/五/六/日 或 不重复\n"
           "- 可一次写入1-5条任务，删除不需要的行即可\n";
}

// Expects the whole cell to be one of the words, in any letter case. Everything unlisted gives 1,
// which covers "扫描" and "1" but also an empty cell.
uint8_t BluetoothDemoUI::ParseMode(std::string_view raw) {
    const std::string m = Lower(Trim(raw));
    if (m == "待机" || m == "standby" || m == "shutdown" || m == "0")
        return 0;
    if (m == "消杀" || m == "sterilize" || m == "disinfect" || m == "2")
        return 2;
    return 1;
}

// Finds the day characters anywhere, so separators don't matter: "一三" and "一/三" both give 0x01 |
// 0x04 = 0x05. "不重复" overrides any days beside it.
uint8_t BluetoothDemoUI::ParseRepeatShort(std::string_view text) {
    if (text.find("不重复") != std::string_view::npos)
        return 0;
    uint8_t repeat = 0;
    for (const auto& [bit, character] : DAY_CHARACTERS)
        if (text.find(character) != std::string_view::npos)
            repeat |= bit;
    return repeat;
}

// Needs a full day name, unlike ParseRepeatShort: "周一,Wednesday" gives 0x05, but "周一三" sets Monday
// alone. The English names match by their first three letters in any case.
uint8_t BluetoothDemoUI::ParseRepeat(std::string_view raw) {
    const std::string text = Lower(raw);
    static constexpr std::array<std::tuple<const char*, const char*, uint8_t>, 7> DAYS = {
        {{"周一", "mon", 0x01},
         {"周二", "tue", 0x02},
         {"周三", "wed", 0x04},
         {"周四", "thu", 0x08},
         {"周五", "fri", 0x10},
         {"周六", "sat", 0x20},
         {"周日", "sun", 0x40}}};
    uint8_t repeat = 0;
    for (const auto& [zh, en, bit] : DAYS)
        if (text.find(zh) != std::string::npos || text.find(en) != std::string::npos)
            repeat |= bit;
    return repeat;
}

bool BluetoothDemoUI::TryParseScheduleTasksMulti(const std::string& text, std::vector<ScheduleTask>& out) {
    try {
        out.clear();
        for (const auto& rawLine : Split(text, '\n')) {
            const std::string line = Trim(rawLine);
            // Must come before the cells are counted: the heading and the rule below it also have
            // five cells and would otherwise become tasks.
            if (line.empty() || line.starts_with("ID") || line.starts_with("--") || line.starts_with("说明"))
                continue;
            const auto cells = Split(line, '|');
            // Lines with too few cells are passed over without an error, so one broken row does
            // not stop the rows after it.
            if (cells.size() < 5)
                continue;
            ScheduleTask task;
            task.TaskId = WholeOr<uint8_t>(cells[0], 0);
            const std::string on = Trim(cells[1]);
            // The cell must be exactly one of these words, apart from the case of "true"; it is
            // not read through IsSwitchOn.
            task.Enabled = on == "开" || on == "启用" || on == "1" || Lower(on) == "true";
            const auto range = Split(Trim(cells[2]), '-');
            // Without exactly one '-' the times keep the record's defaults, and the row still
            // counts.
            if (range.size() == 2) {
                HourMinute(range[0], task.StartHour, task.StartMinute);
                HourMinute(range[1], task.EndHour, task.EndMinute);
            }
            task.Mode = static_cast<ScheduleTaskMode>(ParseMode(cells[3]));
            task.Repeat = ParseRepeatShort(Trim(cells[4]));
            out.push_back(task);
            // Stops at the fifth task and ignores later rows, in line with the limit named in the
            // template.
            if (out.size() == 5)
                return true;
        }
        // Text that gave no table row is read again as a single task in the older layout of
        // labelled lines.
        if (out.empty()) {
            ScheduleTask task;
            if (TryParseScheduleTasksOldFormat(text, task))
                out.push_back(task);
        }
        return !out.empty();
    } catch (const std::exception&) {
        // An exception may come after some rows were stored, so the list is emptied and the caller
        // gets no partial result.
        out.clear();
        return false;
    }
}

bool BluetoothDemoUI::TryParseScheduleTasksOldFormat(const std::string& text, ScheduleTask& out) {
    try {
        // The task is built in a local and copied to out at the end, so an exception while parsing
        // leaves out as it was. Without their labels, the switch is on and the mode is Scan.
        ScheduleTask task;
        task.Enabled = true;
        task.Mode = ScheduleTaskMode::Scan;
        for (const auto& rawLine : Split(text, '\n')) {
            const std::string line = Trim(rawLine);
            if (line.empty())
                continue;
            // Just the first colon separates label and value, so "开始: 08:30" keeps "08:30" whole
            // for HourMinute.
            const size_t colon = line.find(':');
            const std::string after =
                colon == std::string::npos ? std::string() : Trim(line.substr(colon + 1));
            if (line.starts_with("任务") && colon != std::string::npos) {
                // This is a length in bytes, like the colon's position: in "任务3:" the text between
                // the two is "3". With nothing between them the id keeps its default.
                const size_t idStart = std::string_view("任务").size();
                if (colon > idStart)
                    task.TaskId = WholeOr<uint8_t>(line.substr(idStart, colon - idStart), 0);
            } else if (line.find("开关:") != std::string::npos) {
                task.Enabled = after.find("启用") != std::string::npos || after == "1" ||
                               Lower(after) == "true" || Lower(after) == "on";
            } else if (line.find("开始:") != std::string::npos) {
                HourMinute(after, task.StartHour, task.StartMinute);
            } else if (line.find("结束:") != std::string::npos) {
                HourMinute(after, task.EndHour, task.EndMinute);
            } else if (line.find("模式:") != std::string::npos) {
                task.Mode = static_cast<ScheduleTaskMode>(ParseMode(after));
            } else if (line.find("重复:") != std::string::npos) {
                // This layout spells the days out, so it goes through ParseRepeat and not through
                // the single characters of the table layout.
                task.Repeat = ParseRepeat(after);
            }
        }
        out = task;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- language, device information, versions ----

bool BluetoothDemoUI::ParseLanguageWord(std::string_view raw) {
    // True stands for Chinese: any text with "中", the digit "1", or "chinese" in any letter case.
    // All other text, empty included, gives false.
    const std::string text = Trim(raw);
    return text.find("中") != std::string::npos || text == "1" || Lower(text) == "chinese";
}

std::string BluetoothDemoUI::FormatDeviceInfoLine(const DeviceInfo& info) {
    // The order of the fields is the one ParseDeviceInfoLine reads, so change both together.
    return fmt::format("{}|{}|{}|{}|{}", info.GetSerialNumberString(), info.GetDeviceModelString(),
                       info.GetDeviceIdString(), DeviceInfo::GetVersionString(info.FirmwareVersion),
                       DeviceInfo::GetVersionString(info.HardwareVersion));
}

BluetoothDemoUI::Parsed<DeviceInfoWrite> BluetoothDemoUI::ParseDeviceInfoLine(const std::string& raw) {
    const std::string text = Trim(raw);
    if (text.empty())
        return {std::nullopt, "错误: 请输入设备信息格式: 序列号|型号|ID|固件版本|硬件版本"};
    const auto parts = Split(text, '|');
    // Parts beyond the fifth are ignored. The three names are passed on trimmed and may be empty,
    // while both versions must parse; the firmware is checked first, so its message wins when both
    // are bad.
    if (parts.size() < 5)
        return {std::nullopt, "错误: 请输入格式: 序列号|型号|ID|固件版本|硬件版本 (例如: "
                              "SN123456|MODEL-A|DEV001|1.0.0.0|1.0.0.0)"};
    uint32_t firmware = 0;
    if (!ParseVersionString(Trim(parts[3]), firmware))
        return {std::nullopt, "错误: 固件版本格式无效，请使用 x.x.x.x 格式（如 1.0.0.0）"};
    uint32_t hardware = 0;
    if (!ParseVersionString(Trim(parts[4]), hardware))
        return {std::nullopt, "错误: 硬件版本格式无效，请使用 x.x.x.x 格式（如 1.0.0.0）"};
    return {DeviceInfoWrite(Trim(parts[0]), Trim(parts[1]), Trim(parts[2]), firmware, hardware), {}};
}

bool BluetoothDemoUI::ParseVersionString(std::string_view raw, uint32_t& version) {
    const std::string text = Trim(raw);
    if (text.empty())
        return false;
    if (text.find_first_not_of("0123456789") == std::string::npos) {
        if (auto plain = Whole<uint32_t>(text)) {
            version = *plain;
            return true;
        }
        return false;
    }
    const auto parts = Split(text, '.');
    if (parts.size() != 4)
        return false;
    std::array<uint32_t, 4> v{};
    for (size_t i = 0; i < 4; ++i) {
        auto part = Whole<uint8_t>(parts[i]);
        if (!part)
            return false;
        v[i] = *part;
    }
    version = v[0] * 1000000u + v[1] * 10000u + v[2] * 100u + v[3];
    return true;
}

// "***" is a mask. An empty password is not, and neither is "*a", where a real character appears.
bool BluetoothDemoUI::IsMaskedPassword(std::string_view password) {
    return !password.empty() && password.find_first_not_of('*') == std::string_view::npos;
}

std::string BluetoothDemoUI::FormatUserList(const UserListResponse& list) {
    std::string out = fmt::format("用户数量: {}\n", list.UserCount);
    // The rows follow the list itself and not UserCount, and are numbered from 1.
    for (size_t i = 0; i < list.Users.size(); ++i) {
        const auto& u = list.Users[i];
        out += fmt::format("{}. {} - {}\n", i + 1, u.Username,
                           u.HasFingerprint ? fmt::format("有指纹(ID:{})", u.FingerprintId)
                                            : std::string("无指纹"));
    }
    return out;
}

// ---- firmware files ----

std::string BluetoothDemoUI::FormatFileSize(int64_t bytes) {
    if (bytes < 1024)
        return fmt::format("{} B", bytes);
    // Each unit is 1024 of the one before, and a size equal to a limit moves to the larger unit:
    // 1536 bytes are 1.5 KB, and 1048576 are 1 MB.
    const double b = static_cast<double>(bytes);
    if (bytes < 1048576)
        return Utils::NumberFormat::Fixed(b / 1024.0, 2) + " KB";
    if (bytes < 1073741824)
        return Utils::NumberFormat::Fixed(b / 1048576.0, 2) + " MB";
    return Utils::NumberFormat::Fixed(b / 1073741824.0, 2) + " GB";
}

// Returns 1 whenever no version can be read from the name. "/files/fw_v1.2.3.bin" is cut to
// "fw_v1.2.3", then to "1.2.3", and gives 1000000 + 20000 + 300 = 1020300.
uint32_t BluetoothDemoUI::ParseFirmwareVersion(const std::string& filePath) {
    try {
        std::string name = filePath;
        // The folders go first, so that a 'v' or a dot in them can't be taken for part of the
        // version. Both kinds of slash end a folder.
        if (const size_t slash = name.find_last_of("/\\"); slash != std::string::npos)
            name = name.substr(slash + 1);
        // Cuts at the last dot, so the name is expected to have an extension.
        if (const size_t dot = name.rfind('.'); dot != std::string::npos)
            name = name.substr(0, dot);
        // The version must follow the first lower-case 'v', or the first 'V' in a name without a
        // lower-case one.
        size_t v = name.find('v');
        if (v == std::string::npos)
            v = name.find('V');
        if (v == std::string::npos || v + 1 >= name.size())
            return 1;
        std::string rest = name.substr(v + 1);
        // Underscores may separate the numbers as well: "v1_2_3" reads like "v1.2.3".
        for (auto& c : rest)
            if (c == '_')
                c = '.';
        const auto parts = Split(rest, '.');
        if (parts.size() < 3)
            return 1;
        std::array<uint32_t, 3> n{};
        for (size_t i = 0; i < 3; ++i) {
            // Digits only: a sign or blanks are not part of a version.
            if (parts[i].empty() || parts[i].find_first_not_of("0123456789") != std::string::npos)
                return 1;
            auto value = Whole<uint32_t>(parts[i]);
            if (!value)
                return 1;
            n[i] = *value;
        }
        // The fourth part is optional and can't fail the parse: in "v1.2.3_beta" it is "beta" and
        // counts as 0.
        uint32_t build = 0;
        if (parts.size() >= 4)
            build = parts[3].find_first_not_of("0123456789") == std::string::npos
                        ? WholeOr<uint32_t>(parts[3], 0)
                        : 0;
        // Unsigned arithmetic wraps, as the version field does.
        return n[0] * 1000000u + n[1] * 10000u + n[2] * 100u + build;
    } catch (const std::exception&) {
        return 1;
    }
}

} // namespace Zove::UI::Pages
