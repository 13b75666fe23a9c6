// The console's command buttons: one handler per device command, all on one pattern (guards,
// input, sending text, the typed operation, the result one frame later).
#include "UI/Pages/Console/BluetoothDemoUI.h"

#include "Bluetooth/BLECommunicationManager.h"
#include "Bluetooth/BluetoothManager.h"
#include "Runtime/UI/InputField.h"
#include "Runtime/UI/Text.h"
#include "Runtime/UI/Toggle.h"
#include "Utils/NumberFormat.h"

#include <fmt/format.h>

#include <utility>

namespace Zove::UI::Pages {

using Bluetooth::BLECommunicationManager;
using Bluetooth::BluetoothManager;
using namespace Bluetooth::Protocol;
using Self = BluetoothDemoUI;

namespace {

std::string OnOff(bool on) {
    return on ? "开启" : "关闭";
}

std::string EffectWord(RGBEffectMode effect) {
    switch (static_cast<uint8_t>(effect)) {
    case 0:
        return "闪烁";
    case 1:
        return "常亮";
    case 2:
        return "警示";
    default:
        return "未知";
    }
}

} // namespace

BLECommunicationManager* BluetoothDemoUI::Commands() {
    auto* c = BLECommunicationManager::Instance();
    if (!c) {
        UpdateStatus("错误: BLECommunicationManager 未初始化");
        return nullptr;
    }
    auto* bm = BluetoothManager::Instance();
    if (!bm || !bm->IsConnected()) {
        UpdateStatus("错误: 蓝牙未连接");
        return nullptr;
    }
    return c;
}

namespace {

// A write's plain result: subject + "设置成功" / "设置失败".
std::function<void(bool)> Plain(BluetoothDemoUI& self, std::function<void(std::function<void(Self&)>)> later,
                                std::string subject) {
    (void)self;
    return [later = std::move(later), subject = std::move(subject)](bool ok) {
        later([subject, ok](Self& s) { s.UpdateStatus(subject + (ok ? "设置成功" : "设置失败")); });
    };
}

} // namespace

#define ZOVE_LATER [this](std::function<void(Self&)> body) { Later(std::move(body)); }

// ---- device users ----

void BluetoothDemoUI::OnQueryRegistrationClick() {
    auto* c = Commands();
    if (!c)
        return;
    UpdateStatus("正在查询设备注册状态...");
    Log("发送查询注册状态命令 (0x01)");
    c->QueryRegistrationStatus([this](bool, DeviceRegistrationStatus status) {
        Later([status](Self& s) {
            const std::string word = status.RegistrationState == 1 ? "已注册" : "未注册";
            s.UpdateStatus("查询完成: " + word);
            s.Log("注册状态: " + word);
        });
    });
}

void BluetoothDemoUI::OnRegisterDeviceClick() {
    auto* c = Commands();
    if (!c)
        return;
    const std::string name = ReadField(UsernameInput);
    if (name.empty()) {
        UpdateStatus("错误: 用户名不能为空");
        return;
    }
    UpdateStatus("正在注册设备: " + name + "...");
    Log("发送注册设备命令 (0x02)");
    c->RegisterDevice(name, [this](bool ok, std::string message) {
        Later([ok, message](Self& s) {
            if (ok) {
                s.UpdateStatus("注册成功: " + message);
                s.Log("注册成功!");
            } else {
                s.UpdateStatus("注册失败: " + message);
            }
        });
    });
}

namespace {

// Login, unregistration and the fingerprint writes: status 0 is success.
template <typename Response>
std::function<void(Response)> UserResult(std::function<void(std::function<void(Self&)>)> later,
                                         std::string name, std::string success, std::string successLog,
                                         std::string failure, std::string failureLog) {
    return [=](Response r) {
        later([=](Self& s) {
            if (r.Status == 0) {
                s.UpdateStatus(success);
                s.Log(successLog);
            } else {
                s.UpdateStatus(fmt::format("{}: {}, 状态码=0x{:02X}", failure, name, r.Status));
                s.Log(fmt::format("用户 {} {}, 状态码=0x{:02X}", name, failureLog, r.Status));
            }
        });
    };
}

} // namespace

void BluetoothDemoUI::OnUserLoginClick() {
    auto* c = Commands();
    if (!c)
        return;
    const std::string name = ReadField(UsernameInput);
    if (name.empty()) {
        UpdateStatus("错误: 用户名不能为空");
        return;
    }
    UpdateStatus("正在登录: " + name + "...");
    Log("发送用户登录命令 (0x03)");
    c->UserLogin(name, UserResult<UserLoginResponse>(ZOVE_LATER, name, "登录成功: " + name,
                                                     "用户 " + name + " 登录成功!", "登录失败", "登录失败"));
}

void BluetoothDemoUI::OnQueryUserListClick() {
    auto* c = Commands();
    if (!c)
        return;
    UpdateStatus("正在查询用户列表...");
    Log("发送查询用户列表命令 (0x07)");
    c->QueryUserList([this](UserListResponse list) {
        Later([list](Self& s) {
            if (list.Status == 0) {
                const std::string text = FormatUserList(list);
                s.UpdateStatus(fmt::format("查询完成: 共 {} 个用户\n{}", list.UserCount, text));
                s.Log("用户列表:\n" + text);
            } else {
                s.UpdateStatus("查询用户列表失败");
            }
        });
    });
}

void BluetoothDemoUI::OnUnregisterUserClick() {
    auto* c = Commands();
    if (!c)
        return;
    const std::string name = ReadField(UsernameInput);
    if (name.empty()) {
        UpdateStatus("错误: 用户名不能为空");
        return;
    }
    UpdateStatus("正在注销用户: " + name + "...");
    Log("发送注销用户命令 (0x08)");
    c->UnregisterUser(name, UserResult<UnregisterUserResponse>(ZOVE_LATER, name, "注销成功: " + name,
                                                               "用户 " + name + " 注销成功!", "注销失败",
                                                               "注销失败"));
}

void BluetoothDemoUI::OnFingerprintEnableClick() {
    auto* c = Commands();
    if (!c)
        return;
    const std::string name = ReadField(UsernameInput);
    if (name.empty()) {
        UpdateStatus("错误: 用户名不能为空");
        return;
    }
    auto* toggle = FingerprintEnableToggle.Get();
    const bool enable = toggle ? toggle->IsOn() : true;
    const std::string word = enable ? "使能" : "禁用";
    UpdateStatus("正在设置指纹使能: " + name + ", 状态=" + word + "...");
    Log("发送指纹使能设置命令 (0x04)");
    c->SetFingerprintEnable(
        name, enable,
        UserResult<FingerprintEnableResponse>(ZOVE_LATER, name, "指纹使能设置成功: " + name + ", " + word,
                                              "用户 " + name + " 指纹使能设置成功: " + word,
                                              "指纹使能设置失败", "指纹使能设置失败"));
}

void BluetoothDemoUI::OnFingerprintRecordClick() {
    auto* c = Commands();
    if (!c)
        return;
    const std::string name = ReadField(UsernameInput);
    if (name.empty()) {
        UpdateStatus("错误: 用户名不能为空");
        return;
    }
    UpdateStatus("正在请求指纹录制: " + name + "...");
    Log("发送指纹录制命令 (0x05)");
    c->StartFingerprintRecord(name, UserResult<FingerprintRecordResponse>(
                                        ZOVE_LATER, name, "指纹录制请求成功: " + name,
                                        "用户 " + name + " 指纹录制请求成功，请按设备提示录入指纹",
                                        "指纹录制请求失败", "指纹录制请求失败"));
}

// ---- settings ----

void BluetoothDemoUI::OnReadLanguageClick() {
    auto* c = Commands();
    if (!c)
        return;
    UpdateStatus("正在读取语言设置...");
    Log("发送读取语言设置命令 (0x10)");
    c->ReadLanguageSetting([this](ReadReply<LanguageSetting> reply) {
        Later([reply](Self& s) {
            const bool chinese = reply.Record.IsChinese();
            const std::string word = chinese ? "中文" : "英文";
            s.UpdateStatus("语言设置: " + word);
            s.Log("当前语言: " + word);
            s.WriteField(s.SettingsInputField, word);
            if (auto* t = s.LanguageToggle.Get())
                t->SetIsOn(chinese);
        });
    });
}

void BluetoothDemoUI::OnWriteLanguageClick() {
    auto* c = Commands();
    if (!c)
        return;
    bool chinese = false;
    if (auto* t = LanguageToggle.Get())
        chinese = t->IsOn();
    else if (SettingsInputField.Get())
        chinese = ParseLanguageWord(ReadField(SettingsInputField));
    else {
        UpdateStatus("错误: 无法获取语言设置");
        return;
    }
    const std::string word = chinese ? "中文" : "英文";
    UpdateStatus("正在设置语言: " + word + "...");
    Log("发送写入语言设置命令 (0x10)");
    c->WriteLanguageSetting(chinese, [this, word](bool ok) {
        Later([ok, word](Self& s) {
            s.UpdateStatus(ok ? "语言设置成功: " + word : std::string("语言设置失败"));
        });
    });
}

void BluetoothDemoUI::OnReadTimeClick() {
    auto* c = Commands();
    if (!c)
        return;
    UpdateStatus("正在读取时间设置...");
    Log("发送读取时间设置命令 (0x11)");
    c->ReadTimeSetting([this](ReadReply<TimeSetting> reply) {
        Later([reply](Self& s) {
            const std::string time = reply.Record.ToString();
            s.UpdateStatus("时间设置: " + time);
            s.Log("当前时间: " + time);
            s.WriteField(s.SettingsInputField, time);
        });
    });
}

void BluetoothDemoUI::OnWriteTimeClick() {
    auto* c = Commands();
    if (!c)
        return;
    const std::string text = ReadField(SettingsInputField);
    if (text.empty()) {
        UpdateStatus("错误: 请输入时间");
        return;
    }
    TimeSetting time;
    if (!TryParseTimeString(text, time)) {
        UpdateStatus("错误: 时间格式不正确，请使用格式: yyyy-MM-dd HH:mm:ss");
        return;
    }
    const std::string shown = time.ToString();
    UpdateStatus("正在设置时间: " + shown + "...");
    Log("发送写入时间设置命令 (0x11): " + shown);
    c->WriteTimeSetting(time, [this, shown](bool ok) {
        Later([ok, shown](Self& s) {
            s.UpdateStatus(ok ? "时间设置成功: " + shown : std::string("时间设置失败"));
        });
    });
}

void BluetoothDemoUI::OnReadScheduleClick() {
    auto* c = Commands();
    if (!c)
        return;
    UpdateStatus("正在读取定时任务...");
    Log("发送读取定时任务命令 (0x12)");
    c->ReadScheduleTasks([this](ReadReply<ScheduleTaskListResponse> reply) {
        Later([reply](Self& s) {
            if (reply.Record.Status == 0) {
                const std::string table = FormatScheduleTasks(reply.Record.Tasks);
                s.UpdateStatus(fmt::format("定时任务读取成功，共 {} 个任务", reply.Record.Tasks.size()));
                s.Log("定时任务列表:\n" + table);
                s.WriteField(s.SettingsInputField, table);
            } else {
                s.UpdateStatus("定时任务读取失败");
                s.WriteField(s.SettingsInputField, GenerateScheduleTaskTemplate());
            }
        });
    });
}

void BluetoothDemoUI::OnWriteScheduleClick() {
    auto* c = Commands();
    if (!c)
        return;
    const std::string text = ReadField(SettingsInputField);
    if (text.empty()) {
        UpdateStatus("错误: 请输入定时任务数据");
        return;
    }
    std::vector<ScheduleTask> tasks;
    if (!TryParseScheduleTasksMulti(text, tasks)) {
        UpdateStatus("错误: 定时任务格式不正确");
        return;
    }
    Log("发送写入定时任务命令 (0x12)");
    if (tasks.size() == 1) {
        const ScheduleTask task = tasks.front();
        UpdateStatus(fmt::format("正在写入定时任务 {}...", task.TaskId));
        c->WriteScheduleTasks(tasks, [this, task](bool ok) {
            Later([ok, task](Self& s) {
                if (ok) {
                    s.UpdateStatus(fmt::format("定时任务 {} 写入成功", task.TaskId));
                    s.Log("定时任务写入成功: " + task.ToString());
                } else {
                    s.UpdateStatus("定时任务写入失败");
                }
            });
        });
        return;
    }
    UpdateStatus(fmt::format("正在批量写入 {} 条定时任务...", tasks.size()));
    c->WriteScheduleTasks(tasks, [this, tasks](bool ok) {
        Later([ok, tasks](Self& s) {
            if (ok) {
                s.UpdateStatus(fmt::format("定时任务批量写入成功，共 {} 条", tasks.size()));
                s.Log("定时任务批量写入成功，任务列表:\n" + FormatScheduleTasks(tasks));
            } else {
                s.UpdateStatus("定时任务写入失败");
            }
        });
    });
}

// ---- peripherals ----

namespace {

// A peripheral write's input: the field's text, or the group's error.
bool PeripheralText(Self& s, const std::string& text, const std::string& subject) {
    if (text.empty()) {
        s.UpdateStatus("错误: 请输入" + subject + "设置");
        return false;
    }
    return true;
}

} // namespace

#define ZOVE_PERIPHERAL_READ(Handler, Op, RecordType, Code, Sending, Body)                                   \
    void BluetoothDemoUI::Handler() {                                                                        \
        auto* c = Commands();                                                                                \
        if (!c)                                                                                              \
            return;                                                                                          \
        UpdateStatus(Sending);                                                                               \
        Log("发送读取命令 (" Code ")");                                                                      \
        c->Op([this](ReadReply<RecordType> reply) {                                                          \
            Later([reply](Self& s) {                                                                         \
                const RecordType& r = reply.Record;                                                          \
                const std::string text = Body;                                                               \
                s.UpdateStatus(text);                                                                        \
                s.WriteField(s.PeripheralInputField, text);                                                  \
            });                                                                                              \
        });                                                                                                  \
    }

ZOVE_PERIPHERAL_READ(OnReadLCDSleepClick, ReadLCDSleepSetting, LCDSleepSetting, "0x20",
                     "正在读取LCD休眠设置...",
                     "LCD休眠: 开关=" + OnOff(r.Enable) + ", 时间=" + r.GetSleepTimeString())
ZOVE_PERIPHERAL_READ(OnReadLCDBrightnessClick, ReadLCDBrightnessSetting, LCDBrightnessSetting, "0x21",
                     "正在读取LCD亮度设置...",
                     fmt::format("LCD亮度: 自适应={}, 亮度={}%", OnOff(r.AutoBrightness), r.Brightness))
ZOVE_PERIPHERAL_READ(OnReadRGBClick, ReadRGBControl, RGBControl, "0x22", "正在读取RGB控制设置...",
                     fmt::format("RGB控制: 开关={}, 颜色={},{},{}, 效果={}", OnOff(r.Enable), r.Red, r.Green,
                                 r.Blue, EffectWord(r.Effect)))
ZOVE_PERIPHERAL_READ(OnReadWIFIClick, ReadWIFIControl, WIFIControl, "0x23", "正在读取WIFI控制设置...",
                     "WIFI控制: 开关=" + OnOff(r.Enable) + ", SSID=" + r.SSID +
                         ", 密码=" + std::string(r.Password.size(), '*'))
ZOVE_PERIPHERAL_READ(OnReadBLEClick, ReadBLEControl, BLEControl, "0x24", "正在读取BLE控制设置...",
                     "BLE控制: 设备名称=" + r.DeviceName)
ZOVE_PERIPHERAL_READ(OnReadMultimediaClick, ReadMultimediaControl, MultimediaControl, "0x25",
                     "正在读取多媒体控制设置...",
                     fmt::format("多媒体控制: 视频录制={}, 录制时长={}, 音效={}, 类型={}, 音量={}",
                                 OnOff(r.VideoRecordEnable), r.GetDurationString(), OnOff(r.SoundEnable),
                                 r.GetSoundTypeString(), r.Volume))
ZOVE_PERIPHERAL_READ(OnReadFillLightClick, ReadFillLightControl, FillLightControl, "0x26",
                     "正在读取补光灯控制设置...",
                     "补光灯控制: 开关=" + OnOff(r.Enable) + ", 类型=" + r.GetLightTypeString() +
                         ", 强度=" + r.GetIntensityString())
ZOVE_PERIPHERAL_READ(OnReadVisibleLaserClick, ReadVisibleLaserControl, VisibleLaserControl, "0x28",
                     "正在读取可见光激光器控制设置...", "可见光激光器: 开关=" + OnOff(r.Enable))
ZOVE_PERIPHERAL_READ(OnReadFillLightConnectionClick, ReadFillLightConnectionStatus, FillLightConnectionStatus,
                     "0x27", "正在读取补光灯连接状态...",
                     std::string("补光灯连接: 状态=") + (r.IsConnected ? "已连接" : "未连接"))

#define ZOVE_PERIPHERAL_WRITE(Handler, Parser, RecordType, Op, Code, Subject, Sending)                       \
    void BluetoothDemoUI::Handler() {                                                                        \
        auto* c = Commands();                                                                                \
        if (!c)                                                                                              \
            return;                                                                                          \
        const std::string text = ReadField(PeripheralInputField);                                            \
        if (!PeripheralText(*this, text, Subject))                                                           \
            return;                                                                                          \
        RecordType r;                                                                                        \
        if (!Parser(text, r)) {                                                                              \
            UpdateStatus(std::string("错误: ") + Subject + "设置格式不正确");                                \
            return;                                                                                          \
        }                                                                                                    \
        UpdateStatus(Sending);                                                                               \
        Log("发送写入命令 (" Code ")");                                                                      \
        c->Op(r, Plain(*this, ZOVE_LATER, Subject));                                                         \
    }

ZOVE_PERIPHERAL_WRITE(OnWriteLCDSleepClick, TryParseLCDSleepSetting, LCDSleepSetting, WriteLCDSleepSetting,
                      "0x20", "LCD休眠",
                      "正在设置LCD休眠: 开关=" + OnOff(r.Enable) + ", 时间=" + r.GetSleepTimeString() + "...")
ZOVE_PERIPHERAL_WRITE(OnWriteLCDBrightnessClick, TryParseLCDBrightnessSetting, LCDBrightnessSetting,
                      WriteLCDBrightnessSetting, "0x21", "LCD亮度",
                      fmt::format("正在设置LCD亮度: 自适应={}, 亮度={}%...", OnOff(r.AutoBrightness),
                                  r.Brightness))
ZOVE_PERIPHERAL_WRITE(OnWriteRGBClick, TryParseRGBControl, RGBControl, WriteRGBControl, "0x22", "RGB控制",
                      fmt::format("正在设置RGB控制: 开关={}, 颜色={},{},{}...", OnOff(r.Enable), r.Red,
                                  r.Green, r.Blue))
ZOVE_PERIPHERAL_WRITE(OnWriteBLEClick, TryParseBLEControl, BLEControl, WriteBLEControl, "0x24", "BLE控制",
                      "正在设置BLE控制: 设备名称=" + r.DeviceName + "...")
ZOVE_PERIPHERAL_WRITE(OnWriteMultimediaClick, TryParseMultimediaControl, MultimediaControl,
                      WriteMultimediaControl, "0x25", "多媒体控制",
                      "正在设置多媒体控制: 视频录制=" + OnOff(r.VideoRecordEnable) +
                          ", 音效=" + OnOff(r.SoundEnable) + "...")
ZOVE_PERIPHERAL_WRITE(OnWriteFillLightClick, TryParseFillLightControl, FillLightControl,
                      WriteFillLightControl, "0x26", "补光灯控制",
                      "正在设置补光灯控制: 开关=" + OnOff(r.Enable) + ", 类型=" + r.GetLightTypeString() +
                          ", 强度=" + r.GetIntensityString() + "...")
ZOVE_PERIPHERAL_WRITE(OnWriteVisibleLaserClick, TryParseVisibleLaserControl, VisibleLaserControl,
                      WriteVisibleLaserControl, "0x28", "可见光激光器控制",
                      "正在设置可见光激光器控制: 开关=" + OnOff(r.Enable) + "...")

void BluetoothDemoUI::OnWriteWIFIClick() {
    auto* c = Commands();
    if (!c)
        return;
    const std::string text = ReadField(PeripheralInputField);
    if (!PeripheralText(*this, text, "WIFI控制"))
        return;
    WIFIControl r;
    if (!TryParseWIFIControl(text, r)) {
        UpdateStatus("错误: WIFI控制设置格式不正确");
        return;
    }
    // A read's mask sent back would overwrite the device's real password.
    if (IsMaskedPassword(r.Password)) {
        UpdateStatus("错误: 密码只有 * 号，请重新输入WIFI密码 (密码=...)");
        return;
    }
    UpdateStatus("正在设置WIFI控制: 开关=" + OnOff(r.Enable) + ", SSID=" + r.SSID + "...");
    Log("发送写入命令 (0x23)");
    c->WriteWIFIControl(r, Plain(*this, ZOVE_LATER, "WIFI控制"));
}

// ---- aim angle and distances ----

void BluetoothDemoUI::OnReadAngleClick() {
    auto* c = Commands();
    if (!c)
        return;
    UpdateStatus("正在读取角度控制设置...");
    Log("发送读取角度控制命令 (0x40)");
    c->ReadAngleControl([this](ReadReply<AngleControl> reply) {
        Later([reply](Self& s) {
            const std::string text = reply.Record.ToString();
            s.UpdateStatus("角度控制: " + text);
            s.Log("读取角度控制: " + text);
            s.WriteField(s.PestControlInputField,
                         Utils::NumberFormat::Fixed(reply.Record.AngleRange / 10.0, 1));
        });
    });
}

void BluetoothDemoUI::OnWriteAngleClick() {
    auto* c = Commands();
    if (!c)
        return;
    auto parsed = ParseAngle(ReadField(PestControlInputField));
    if (!parsed.value) {
        UpdateStatus(parsed.error);
        return;
    }
    const AngleControl angle = *parsed.value;
    UpdateStatus("正在设置角度控制: " + angle.ToString() + "...");
    Log("发送写入角度控制命令 (0x40): " + angle.ToString());
    c->WriteAngleControl(angle, [this, angle](bool ok) {
        Later([ok, angle](Self& s) {
            s.UpdateStatus(ok ? "角度控制设置成功: " + angle.ToString() : std::string("角度控制设置失败"));
        });
    });
}

void BluetoothDemoUI::OnReadDistanceClick() {
    auto* c = Commands();
    if (!c)
        return;
    UpdateStatus("正在读取距离控制设置...");
    Log("发送读取距离控制命令 (0x41)");
    c->ReadDistanceControl([this](ReadReply<DistanceControl> reply) {
        Later([reply](Self& s) {
            const std::string text = reply.Record.ToString();
            s.UpdateStatus("距离控制: " + text);
            s.Log("读取距离控制: " + text);
            s.WriteField(s.PestControlInputField,
                         fmt::format("{},{}", reply.Record.DetectionDistance, reply.Record.AimDistance));
        });
    });
}

void BluetoothDemoUI::OnWriteDistanceClick() {
    auto* c = Commands();
    if (!c)
        return;
    auto parsed = ParseDistance(ReadField(PestControlInputField));
    if (!parsed.value) {
        UpdateStatus(parsed.error);
        return;
    }
    const DistanceControl d = *parsed.value;
    UpdateStatus("正在设置距离控制: " + d.ToString() + "...");
    Log("发送写入距离控制命令 (0x41): " + d.ToString());
    c->WriteDistanceControl(d, [this, d](bool ok) {
        Later([ok, d](Self& s) {
            s.UpdateStatus(ok ? "距离控制设置成功: " + d.ToString() : std::string("距离控制设置失败"));
        });
    });
}

// ---- safety sensors and status queries: reads with a text form and a write-back ----

#define ZOVE_RECORD_READ(Handler, Op, RecordType, Code, Sending, Label, DebugLabel, Field, WriteBack)        \
    void BluetoothDemoUI::Handler() {                                                                        \
        auto* c = Commands();                                                                                \
        if (!c)                                                                                              \
            return;                                                                                          \
        UpdateStatus(Sending);                                                                               \
        Log(DebugLabel "命令 (" Code ")");                                                                   \
        c->Op([this](ReadReply<RecordType> reply) {                                                          \
            Later([reply](Self& s) {                                                                         \
                const RecordType& r = reply.Record;                                                          \
                (void)r;                                                                                     \
                const std::string text = r.ToString();                                                       \
                s.UpdateStatus(Label + text);                                                                \
                s.Log(DebugLabel ": " + text);                                                               \
                WriteBack;                                                                                   \
            });                                                                                              \
        });                                                                                                  \
    }

#define ZOVE_RECORD_WRITE(Handler, Parser, Op, Code, Field, Sending, Success, Failure)                       \
    void BluetoothDemoUI::Handler() {                                                                        \
        auto* c = Commands();                                                                                \
        if (!c)                                                                                              \
            return;                                                                                          \
        auto parsed = Parser(ReadField(Field));                                                              \
        if (!parsed.value) {                                                                                 \
            UpdateStatus(parsed.error);                                                                      \
            return;                                                                                          \
        }                                                                                                    \
        const auto record = *parsed.value;                                                                   \
        const std::string text = record.ToString();                                                          \
        UpdateStatus(Sending + text + "...");                                                                \
        Log(std::string("发送写入命令 (" Code "): ") + text);                                                \
        c->Op(record, [this, text](bool ok) {                                                                \
            Later([ok, text](Self& s) { s.UpdateStatus(ok ? Success + text : std::string(Failure)); });      \
        });                                                                                                  \
    }

ZOVE_RECORD_READ(OnReadMillimeterWaveClick, ReadMillimeterWaveSetting, MillimeterWaveSetting, "0x50",
                 "正在读取毫米波雷达设置...", std::string("毫米波雷达设置: "), "读取毫米波雷达设置",
                 SafetySettingInputField,
                 s.WriteField(s.SafetySettingInputField,
                              fmt::format("{},{},{}", r.Enable ? 1 : 0, static_cast<int>(r.Sensitivity),
                                          r.SafeDistance)))
ZOVE_RECORD_WRITE(OnWriteMillimeterWaveClick, ParseMillimeterWave, WriteMillimeterWaveSetting, "0x50",
                  SafetySettingInputField, std::string("正在设置毫米波雷达: "),
                  std::string("毫米波雷达设置成功: "), "毫米波雷达设置失败")
ZOVE_RECORD_READ(OnReadVisualDetectionClick, ReadVisualDetectionSetting, VisualDetectionSetting, "0x51",
                 "正在读取视觉检测设置...", std::string("视觉检测设置: "), "读取视觉检测设置",
                 SafetySettingInputField,
                 s.WriteField(s.SafetySettingInputField,
                              fmt::format("{},{}", r.Enable ? 1 : 0, static_cast<int>(r.Sensitivity))))
ZOVE_RECORD_WRITE(OnWriteVisualDetectionClick, ParseVisualDetection, WriteVisualDetectionSetting, "0x51",
                  SafetySettingInputField, std::string("正在设置视觉检测: "),
                  std::string("视觉检测设置成功: "), "视觉检测设置失败")
ZOVE_RECORD_READ(OnReadAccelerometerSettingClick, ReadAccelerometerSetting, AccelerometerSetting, "0x52",
                 "正在读取加速度传感器设置...", std::string("加速度传感器设置: "), "读取加速度传感器设置",
                 SafetySettingInputField,
                 s.WriteField(s.SafetySettingInputField,
                              fmt::format("{},{},{}", r.Enable ? 1 : 0, static_cast<int>(r.Sensitivity),
                                          r.VibrationThreshold)))
ZOVE_RECORD_WRITE(OnWriteAccelerometerSettingClick, ParseAccelerometerSetting, WriteAccelerometerSetting,
                  "0x52", SafetySettingInputField, std::string("正在设置加速度传感器: "),
                  std::string("加速度传感器设置成功: "), "加速度传感器设置失败")
ZOVE_RECORD_READ(OnReadAccelerometerDataClick, ReadAccelerometerData, AccelerometerData, "0x53",
                 "正在读取加速度传感器数据...", std::string("加速度传感器数据: "), "读取加速度传感器数据",
                 SafetySettingInputField,
                 s.WriteField(s.SafetySettingInputField, fmt::format("{},{},{}", r.X, r.Y, r.Z)))
ZOVE_RECORD_READ(OnReadTemperatureMonitorClick, ReadTemperatureMonitorSetting, TemperatureMonitorSetting,
                 "0x55", "正在读取温度监控设置...", std::string("温度监控设置: "), "读取温度监控设置",
                 SafetySettingInputField,
                 s.WriteField(s.SafetySettingInputField,
                              fmt::format("{},{},{}", r.AlarmThreshold, r.StopThreshold, r.Enable ? 1 : 0)))
ZOVE_RECORD_WRITE(OnWriteTemperatureMonitorClick, ParseTemperatureMonitor, WriteTemperatureMonitorSetting,
                  "0x55", SafetySettingInputField, std::string("正在设置温度监控: "),
                  std::string("温度监控设置成功: "), "温度监控设置失败")
ZOVE_RECORD_READ(OnReadEnvironmentChangeClick, ReadEnvironmentChangeStatus, EnvironmentChangeTest, "0x56",
                 "正在读取环境变化状态...", std::string("环境变化状态: "), "读取环境变化状态",
                 SafetySettingInputField, (void)s)

void BluetoothDemoUI::OnTriggerLaserTestClick() {
    auto* c = Commands();
    if (!c)
        return;
    UpdateStatus("正在触发激光试射测试...");
    Log("注意: 将进行3次试射，每次间隔1秒，每次持续10ms");
    Log("发送激光试射测试命令 (0x56)");
    c->TriggerLaserTest([this](bool ok) {
        Later([ok](Self& s) {
            if (ok) {
                s.UpdateStatus("激光试射测试已触发");
                s.Log("激光试射测试已触发: 3次试射，间隔1秒，每次10ms");
            } else {
                s.UpdateStatus("激光试射测试触发失败");
            }
        });
    });
}

ZOVE_RECORD_READ(OnReadWorkModeClick, ReadWorkMode, WorkModeSetting, "0xA0", "正在读取工作模式...",
                 std::string("工作模式: "), "读取工作模式", StatusQueryInputField,
                 s.WriteField(s.StatusQueryInputField, std::to_string(static_cast<int>(r.Mode))))
ZOVE_RECORD_WRITE(OnWriteWorkModeClick, ParseWorkMode, WriteWorkMode, "0xA0", StatusQueryInputField,
                  std::string("正在设置工作模式: "), std::string("工作模式设置成功: "), "工作模式设置失败")
ZOVE_RECORD_READ(OnReadHardwareStatusClick, ReadHardwareStatus, HardwareStatus, "0xA1", "正在查询硬件状态...",
                 std::string("硬件状态: "), "查询硬件状态", StatusQueryInputField,
                 s.WriteField(s.StatusQueryInputField, text))
ZOVE_RECORD_READ(OnReadStatisticsClick, ReadStatisticsData, StatisticsData, "0xA3", "正在查询统计数据...",
                 std::string("统计数据: "), "查询统计数据", StatusQueryInputField,
                 s.WriteField(s.StatusQueryInputField, text))
ZOVE_RECORD_READ(
    OnReadSensorDataClick, ReadSensorData, SensorData, "0xA5", "正在查询传感器数据...",
    std::string("传感器数据: "), "查询传感器数据", StatusQueryInputField,
    s.WriteField(s.StatusQueryInputField,
                 fmt::format("{},{},{},{},{}", Utils::NumberFormat::Fixed(r.Temperature / 10.0, 1), r.AccelX,
                             r.AccelY, r.AccelZ, Utils::NumberFormat::Fixed(r.CapacitorVoltage / 100.0, 2))))

void BluetoothDemoUI::OnReadDeviceInfoClick() {
    auto* c = Commands();
    if (!c)
        return;
    UpdateStatus("正在查询设备信息...");
    Log("发送查询设备信息命令 (0xA2)");
    c->ReadDeviceInfo([this](ReadReply<DeviceInfo> reply) {
        Later([reply](Self& s) {
            const DeviceInfo& r = reply.Record;
            s.UpdateStatus("设备信息: " + r.ToString());
            s.Log("查询设备信息: 序列号=" + r.GetSerialNumberString() + ", 型号=" + r.GetDeviceModelString() +
                  ", ID=" + r.GetDeviceIdString() + ", BLE_MAC=" + r.GetBleMacAddressString() +
                  ", WiFi_MAC=" + r.GetWifiMacAddressString() + ", 固件=" + r.GetFirmwareVersionString() +
                  ", 硬件=" + r.GetHardwareVersionString() + ", OTA=" + r.GetOtaVersionString());
            s.WriteField(s.StatusQueryInputField, FormatDeviceInfoLine(r));
        });
    });
}

ZOVE_RECORD_WRITE(OnWriteDeviceInfoClick, ParseDeviceInfoLine, WriteDeviceInfo, "0xA2", StatusQueryInputField,
                  std::string("正在写入设备信息: "), std::string("设备信息写入成功: "), "设备信息写入失败")

void BluetoothDemoUI::OnQueryMosquitoDataClick() {
    auto* c = Commands();
    if (!c)
        return;
    auto parsed = ParseMosquitoRange(ReadField(StatusQueryInputField));
    if (!parsed.value) {
        UpdateStatus(parsed.error);
        return;
    }
    const MosquitoDataQuery query = *parsed.value;
    const std::string text = query.ToString();
    UpdateStatus("正在查询蚊虫数据: " + text + "...");
    Log("发送查询蚊虫数据命令 (0xA4): " + text);
    c->QueryMosquitoData(query, [this, text](bool ok) {
        Later([ok, text](Self& s) {
            s.UpdateStatus(ok ? "蚊虫数据查询成功: " + text : std::string("蚊虫数据查询失败"));
        });
    });
}

void BluetoothDemoUI::OnFactoryResetClick() {
    auto* c = Commands();
    if (!c)
        return;
    UpdateStatus("正在恢复出厂设置...");
    Log("警告: 恢复出厂设置将清除所有用户数据和配置！");
    Log("发送恢复出厂设置命令 (0x60)");
    c->FactoryReset([this](bool ok) {
        Later([ok](Self& s) {
            s.UpdateStatus(ok ? "恢复出厂设置成功，设备将重启"
                              : "恢复出厂设置失败，请检查是否具有管理员权限");
        });
    });
}

// ---- kill records ----

void BluetoothDemoUI::OnGetAllMosquitoDataClick() {
    auto* c = Commands();
    if (!c)
        return;
    _mosquitoDataList.clear();
    UpdateMosquitoDataDisplay();
    UpdateStatus("正在查询蚊虫数据数量...");
    Log("步骤1: 发送查询蚊虫数据数量命令 (0xA4读操作)");
    c->ReadMosquitoDataCount([this](ReadReply<MosquitoDataCount> reply) {
        Later([count = reply.Record.Count](Self& s) {
            if (count == 0) {
                s.UpdateStatus("设备中没有蚊虫数据");
                return;
            }
            auto* layer = BLECommunicationManager::Instance();
            if (!layer)
                return;
            s.UpdateStatus(fmt::format("检测到 {} 条蚊虫数据，正在请求...", count));
            s.Log(fmt::format("步骤2: 检测到 {} 条数据，发送请求命令 (0xA4写操作)", count));
            layer->RequestMosquitoData(count, [weak = s.WeakAs<BluetoothDemoUI>(), count](bool ok) {
                if (auto* self = weak.Get())
                    self->Later([ok, count](Self& t) {
                        if (!ok) {
                            t.UpdateStatus("蚊虫数据请求失败");
                            return;
                        }
                        t.UpdateStatus(fmt::format("已请求 {} 条蚊虫数据，等待接收...", count));
                        t.Log("步骤3: 请求成功，等待设备通过通知发送数据 (通知类型0x0B)");
                    });
            });
        });
    });
}

void BluetoothDemoUI::UpdateMosquitoDataDisplay() {
    auto* display = MosquitoDataDisplay.Get();
    if (!display)
        return;
    if (_mosquitoDataList.empty()) {
        display->text = "暂无蚊虫数据\n点击\"获取所有蚊虫数据\"按钮查询";
        return;
    }
    std::string text = fmt::format("共 {} 条蚊虫数据:\n{}\n", _mosquitoDataList.size(), std::string(40, '-'));
    const size_t shown = std::min<size_t>(_mosquitoDataList.size(), 10);
    for (size_t i = 0; i < shown; ++i)
        text += fmt::format("{}. {}\n", i + 1, _mosquitoDataList[i].ToString());
    if (_mosquitoDataList.size() > 10)
        text += fmt::format("... 还有 {} 条数据\n", _mosquitoDataList.size() - 10);
    display->text = std::move(text);
}

// ---- the button table ----

namespace {

using Handler = void (BluetoothDemoUI::*)();

const std::vector<std::pair<std::string_view, Handler>>& Table() {
    static const std::vector<std::pair<std::string_view, Handler>> table = {
        {"QueryRegistrationButton", &Self::OnQueryRegistrationClick},
        {"RegisterDeviceButton", &Self::OnRegisterDeviceClick},
        {"UserLoginButton", &Self::OnUserLoginClick},
        {"QueryUserListButton", &Self::OnQueryUserListClick},
        {"UnregisterUserButton", &Self::OnUnregisterUserClick},
        {"FingerprintEnableButton", &Self::OnFingerprintEnableClick},
        {"FingerprintRecordButton", &Self::OnFingerprintRecordClick},
        {"ReadLanguageButton", &Self::OnReadLanguageClick},
        {"WriteLanguageButton", &Self::OnWriteLanguageClick},
        {"ReadTimeButton", &Self::OnReadTimeClick},
        {"WriteTimeButton", &Self::OnWriteTimeClick},
        {"ReadScheduleButton", &Self::OnReadScheduleClick},
        {"WriteScheduleButton", &Self::OnWriteScheduleClick},
        {"ReadLCDSleepButton", &Self::OnReadLCDSleepClick},
        {"WriteLCDSleepButton", &Self::OnWriteLCDSleepClick},
        {"ReadLCDBrightnessButton", &Self::OnReadLCDBrightnessClick},
        {"WriteLCDBrightnessButton", &Self::OnWriteLCDBrightnessClick},
        {"ReadRGBButton", &Self::OnReadRGBClick},
        {"WriteRGBButton", &Self::OnWriteRGBClick},
        {"ReadWIFIButton", &Self::OnReadWIFIClick},
        {"WriteWIFIButton", &Self::OnWriteWIFIClick},
        {"ReadBLEButton", &Self::OnReadBLEClick},
        {"WriteBLEButton", &Self::OnWriteBLEClick},
        {"ReadMultimediaButton", &Self::OnReadMultimediaClick},
        {"WriteMultimediaButton", &Self::OnWriteMultimediaClick},
        {"ReadFillLightButton", &Self::OnReadFillLightClick},
        {"WriteFillLightButton", &Self::OnWriteFillLightClick},
        {"ReadVisibleLaserButton", &Self::OnReadVisibleLaserClick},
        {"WriteVisibleLaserButton", &Self::OnWriteVisibleLaserClick},
        {"ReadFillLightConnectionButton", &Self::OnReadFillLightConnectionClick},
        {"ReadAngleButton", &Self::OnReadAngleClick},
        {"WriteAngleButton", &Self::OnWriteAngleClick},
        {"ReadDistanceButton", &Self::OnReadDistanceClick},
        {"WriteDistanceButton", &Self::OnWriteDistanceClick},
        {"ReadMillimeterWaveButton", &Self::OnReadMillimeterWaveClick},
        {"WriteMillimeterWaveButton", &Self::OnWriteMillimeterWaveClick},
        {"ReadVisualDetectionButton", &Self::OnReadVisualDetectionClick},
        {"WriteVisualDetectionButton", &Self::OnWriteVisualDetectionClick},
        {"ReadAccelerometerSettingButton", &Self::OnReadAccelerometerSettingClick},
        {"WriteAccelerometerSettingButton", &Self::OnWriteAccelerometerSettingClick},
        {"ReadAccelerometerDataButton", &Self::OnReadAccelerometerDataClick},
        {"ReadTemperatureMonitorButton", &Self::OnReadTemperatureMonitorClick},
        {"WriteTemperatureMonitorButton", &Self::OnWriteTemperatureMonitorClick},
        {"ReadEnvironmentChangeButton", &Self::OnReadEnvironmentChangeClick},
        {"TriggerLaserTestButton", &Self::OnTriggerLaserTestClick},
        {"ReadWorkModeButton", &Self::OnReadWorkModeClick},
        {"WriteWorkModeButton", &Self::OnWriteWorkModeClick},
        {"ReadHardwareStatusButton", &Self::OnReadHardwareStatusClick},
        {"ReadDeviceInfoButton", &Self::OnReadDeviceInfoClick},
        {"WriteDeviceInfoButton", &Self::OnWriteDeviceInfoClick},
        {"ReadStatisticsButton", &Self::OnReadStatisticsClick},
        {"QueryMosquitoDataButton", &Self::OnQueryMosquitoDataClick},
        {"ReadSensorDataButton", &Self::OnReadSensorDataClick},
        {"GetAllMosquitoDataButton", &Self::OnGetAllMosquitoDataClick},
        {"FactoryResetButton", &Self::OnFactoryResetClick},
        {"OTAQueryVersionButton", &Self::OnOTAQueryVersionClick},
        {"OTASelectFileButton", &Self::OnOTASelectFileClick},
        {"OTAStartUpgradeButton", &Self::OnOTAStartUpgradeClick},
        {"OTACancelUpgradeButton", &Self::OnOTACancelUpgradeClick},
    };
    return table;
}

} // namespace

const std::vector<std::string_view>& BluetoothDemoUI::CommandButtonNames() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> out;
        for (const auto& [name, handler] : Table())
            out.push_back(name);
        return out;
    }();
    return names;
}

std::function<void()> BluetoothDemoUI::HandlerOf(std::string_view buttonName) {
    for (const auto& [name, handler] : Table())
        if (name == buttonName)
            return [weak = WeakAs<BluetoothDemoUI>(), handler = handler] {
                if (auto* self = weak.Get())
                    (self->*handler)();
            };
    return nullptr;
}

} // namespace Zove::UI::Pages
