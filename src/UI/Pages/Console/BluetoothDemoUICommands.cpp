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

// Gives the on/off word that the status texts share, so a switch reads the same in a read's result
// and in a write's sending text.
std::string OnOff(bool on) {
    return on ? "开启" : "关闭";
}

// The switch runs on the raw byte, so a value outside 0 to 2 still gets a word, 未知, instead of
// falling off the end of the function.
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

// ---- the handler pattern ----

BLECommunicationManager* BluetoothDemoUI::Commands() {
    // The singleton is looked up on each click and not kept, so a handler works with whatever
    // instance exists at that moment.
    auto* c = BLECommunicationManager::Instance();
    if (!c) {
        UpdateStatus("错误: BLECommunicationManager 未初始化");
        return nullptr;
    }
    // A missing manager counts as no link. The test for null has to come first, since IsConnected
    // is called through the same pointer.
    auto* bm = BluetoothManager::Instance();
    if (!bm || !bm->IsConnected()) {
        UpdateStatus("错误: 蓝牙未连接");
        return nullptr;
    }
    // From here on the caller may use the pointer without a null check. On the two paths above the
    // reason is already on the status line, so callers just return.
    return c;
}

// Tests nothing itself. Handlers call it after their guards and input checks, so the sending text
// appears only for a command that is about to go out.
void BluetoothDemoUI::Announce(const std::string& sending, const std::string& debug) {
    UpdateStatus(sending);
    Log(debug);
}

// The announcement depends on the guards passing. Announcing without that test would overwrite the
// guard's error text with a sending text for a command that is not sent.
BLECommunicationManager* BluetoothDemoUI::Begin(const std::string& sending, const std::string& debug) {
    auto* c = Commands();
    if (c)
        Announce(sending, debug);
    return c;
}

// Both texts are built by the caller before sending and moved into the callback, because the
// answer comes after the handler has returned and its locals are gone. The result goes to the
// status line and is not logged.
std::function<void(bool)> BluetoothDemoUI::Result(std::string success, std::string failure) {
    return Reply([success = std::move(success), failure = std::move(failure)](Self& s, bool ok) {
        s.UpdateStatus(ok ? success : failure);
    });
}

namespace {

// A read whose result text goes onto the status line and unchanged into the group's field.
template <typename R, typename Text>
auto ShownIn(Self& self, Runtime::WeakRef<Runtime::InputField> Self::*field, Text text) {
    // The field is passed as a pointer to member and looked up on the console when the reply runs.
    // Capturing a reference into the console would tie the callback to an object that may be gone
    // by then.
    return self.Reply([field, text](Self& s, ReadReply<R> reply) {
        // The text is made once, so the status line and the field cannot differ. The field
        // therefore receives the label and the key=value pairs, not bare numbers.
        const std::string shown = text(reply.Record);
        s.UpdateStatus(shown);
        // The layout may leave the field out; the status line has been updated by then, so the
        // result is still visible.
        if (auto* f = (s.*field).Get())
            f->SetText(shown);
    });
}

// A read of a record with a text form: "{label}{text}" on the status line, the debug line
// "{debug}: {text}", and what `writeBack` makes of the record into the group's field.
template <typename R, typename WriteBack>
auto Reported(Self& self, std::string label, std::string debug,
              Runtime::WeakRef<Runtime::InputField> Self::*field, WriteBack writeBack) {
    // Everything is captured by value because the reply runs a frame or more after this function
    // returns. The field is again a pointer to member, resolved on the living console.
    return self.Reply([=](Self& s, ReadReply<R> reply) {
        const std::string text = reply.Record.ToString();
        s.UpdateStatus(label + text);
        s.Log(debug + ": " + text);
        // The write-back is made only if the field exists. An empty optional leaves the field's
        // text as it was, while a string replaces whatever was typed there.
        if (auto* f = (s.*field).Get())
            if (auto back = writeBack(reply.Record))
                f->SetText(*back);
    });
}

// No write-back.
template <typename R> std::optional<std::string> Nothing(const R&) {
    // Stands in for the write-back of a record that has no input form, so that Reported shows and
    // logs it without touching the field.
    return std::nullopt;
}

// Login, unregistration and the fingerprint writes: status 0 is success.
template <typename Response>
auto UserResult(Self& self, std::string name, std::string success, std::string successLog, std::string what) {
    // Works for any response type with a Status member. The name and the success texts are fixed
    // when the command is sent, so an edit of the name field while waiting does not change which
    // user the result names.
    return self.Reply([=](Self& s, Response r) {
        if (r.Status == 0) {
            s.UpdateStatus(success);
            s.Log(successLog);
        } else {
            // The status code is shown as two hex digits. With status 5, a failed login of "test"
            // gives "登录失败: test, 状态码=0x05"; the log line puts the name first.
            s.UpdateStatus(fmt::format("{}失败: {}, 状态码=0x{:02X}", what, name, r.Status));
            s.Log(fmt::format("用户 {} {}失败, 状态码=0x{:02X}", name, what, r.Status));
        }
    });
}

} // namespace

// ---- device users ----

void BluetoothDemoUI::OnQueryRegistrationClick() {
    // Needs no input, so Begin can guard and announce in one step; a null result means its error
    // is already on the status line.
    auto* c = Begin("正在查询设备注册状态...", "发送查询注册状态命令 (0x01)");
    if (!c)
        return;
    c->QueryRegistrationStatus(Reply([](Self& s, bool, DeviceRegistrationStatus status) {
        // Only state 1 reads as registered. State 0 and every other value read as 未注册.
        const std::string word = status.RegistrationState == 1 ? "已注册" : "未注册";
        s.UpdateStatus("查询完成: " + word);
        s.Log("注册状态: " + word);
    }));
}

// The user group's name, or the group's error and none.
std::optional<std::string> BluetoothDemoUI::UserName() {
    // The five user commands that need a name take it from this one field. The empty check happens
    // here, before anything is announced or sent.
    std::string name = ReadField(UsernameInput);
    if (name.empty()) {
        UpdateStatus("错误: 用户名不能为空");
        return std::nullopt;
    }
    return name;
}

void BluetoothDemoUI::OnRegisterDeviceClick() {
    // The guards come before the input, so with no link the user sees the link error and not a
    // complaint about the name.
    auto* c = Commands();
    // UserName writes to the status line when the field is empty. Calling it only after the guards
    // passed keeps a guard's error from being overwritten, and one test of the optional then
    // covers both refusals.
    const auto name = c ? UserName() : std::nullopt;
    if (!name)
        return;
    Announce("正在注册设备: " + *name + "...", "发送注册设备命令 (0x02)");
    // The message from the command layer is shown on the status line for success and failure
    // alike; the log gets a line for success only.
    c->RegisterDevice(*name, Reply([](Self& s, bool ok, std::string message) {
        s.UpdateStatus((ok ? "注册成功: " : "注册失败: ") + message);
        if (ok)
            s.Log("注册成功!");
    }));
}

void BluetoothDemoUI::OnUserLoginClick() {
    auto* c = Commands();
    const auto name = c ? UserName() : std::nullopt;
    if (!name)
        return;
    Announce("正在登录: " + *name + "...", "发送用户登录命令 (0x03)");
    // The response type is named explicitly because it appears in no argument of UserResult and so
    // cannot be deduced.
    c->UserLogin(*name, UserResult<UserLoginResponse>(*this, *name, "登录成功: " + *name,
                                                      "用户 " + *name + " 登录成功!", "登录"));
}

void BluetoothDemoUI::OnQueryUserListClick() {
    auto* c = Begin("正在查询用户列表...", "发送查询用户列表命令 (0x07)");
    if (!c)
        return;
    c->QueryUserList(Reply([](Self& s, UserListResponse list) {
        // A nonzero status ends the reply before the list is formatted, so its contents are not
        // shown as if they were a result.
        if (list.Status != 0) {
            s.UpdateStatus("查询用户列表失败");
            return;
        }
        const std::string text = FormatUserList(list);
        // The count is the response's own UserCount field, while the rows below it come from
        // FormatUserList. The log gets the rows without the count.
        s.UpdateStatus(fmt::format("查询完成: 共 {} 个用户\n{}", list.UserCount, text));
        s.Log("用户列表:\n" + text);
    }));
}

void BluetoothDemoUI::OnUnregisterUserClick() {
    auto* c = Commands();
    const auto name = c ? UserName() : std::nullopt;
    if (!name)
        return;
    // The same steps as login: guards, name, announcement, then the operation with UserResult.
    // Status 0 from the device is what counts as unregistered.
    Announce("正在注销用户: " + *name + "...", "发送注销用户命令 (0x08)");
    c->UnregisterUser(*name, UserResult<UnregisterUserResponse>(*this, *name, "注销成功: " + *name,
                                                                "用户 " + *name + " 注销成功!", "注销"));
}

void BluetoothDemoUI::OnFingerprintEnableClick() {
    auto* c = Commands();
    const auto name = c ? UserName() : std::nullopt;
    if (!name)
        return;
    // The toggle is optional in the layout. Without it the command enables the fingerprint, so
    // disabling needs a toggle that exists and is off.
    auto* toggle = FingerprintEnableToggle.Get();
    const bool enable = toggle ? toggle->IsOn() : true;
    // The word is chosen once and used in the sending text, the result and the log, so they agree
    // on the state that was sent even if the toggle is flipped while waiting.
    const std::string word = enable ? "使能" : "禁用";
    Announce("正在设置指纹使能: " + *name + ", 状态=" + word + "...", "发送指纹使能设置命令 (0x04)");
    c->SetFingerprintEnable(*name, enable,
                            UserResult<FingerprintEnableResponse>(
                                *this, *name, "指纹使能设置成功: " + *name + ", " + word,
                                "用户 " + *name + " 指纹使能设置成功: " + word, "指纹使能设置"));
}

void BluetoothDemoUI::OnFingerprintRecordClick() {
    auto* c = Commands();
    const auto name = c ? UserName() : std::nullopt;
    if (!name)
        return;
    Announce("正在请求指纹录制: " + *name + "...", "发送指纹录制命令 (0x05)");
    // Success here means the device accepted the request. The enrolment itself still has to be
    // done, which is why the success log asks the user to follow the device's prompts.
    c->StartFingerprintRecord(*name, UserResult<FingerprintRecordResponse>(
                                         *this, *name, "指纹录制请求成功: " + *name,
                                         "用户 " + *name + " 指纹录制请求成功，请按设备提示录入指纹",
                                         "指纹录制请求"));
}

// ---- settings ----

void BluetoothDemoUI::OnReadLanguageClick() {
    auto* c = Begin("正在读取语言设置...", "发送读取语言设置命令 (0x10)");
    if (!c)
        return;
    c->ReadLanguageSetting(Reply([](Self& s, ReadReply<LanguageSetting> reply) {
        // One flag sets the word, the text field and the toggle. The write handler can take its
        // input from either control, so a read leaves both agreeing with the device.
        const bool chinese = reply.Record.IsChinese();
        const std::string word = chinese ? "中文" : "英文";
        s.UpdateStatus("语言设置: " + word);
        s.Log("当前语言: " + word);
        s.WriteField(s.SettingsInputField, word);
        // Setting the toggle matters for the next write, because the write prefers it to the text
        // field.
        if (auto* t = s.LanguageToggle.Get())
            t->SetIsOn(chinese);
    }));
}

void BluetoothDemoUI::OnWriteLanguageClick() {
    auto* c = Commands();
    if (!c)
        return;
    // The toggle wins if it exists, and text typed in the field is then ignored. The field is
    // parsed only when there is no toggle, and the error below is reached only when both are
    // missing.
    bool chinese = false;
    if (auto* t = LanguageToggle.Get())
        chinese = t->IsOn();
    else if (SettingsInputField.Get())
        chinese = ParseLanguageWord(ReadField(SettingsInputField));
    else {
        // With neither control there is no source for the value, so the click stops here instead
        // of sending the false that the flag starts with.
        UpdateStatus("错误: 无法获取语言设置");
        return;
    }
    const std::string word = chinese ? "中文" : "英文";
    Announce("正在设置语言: " + word + "...", "发送写入语言设置命令 (0x10)");
    c->WriteLanguageSetting(chinese, Result("语言设置成功: " + word, "语言设置失败"));
}

void BluetoothDemoUI::OnReadTimeClick() {
    auto* c = Begin("正在读取时间设置...", "发送读取时间设置命令 (0x11)");
    if (!c)
        return;
    // The time goes into the settings field, which the language and schedule commands use too.
    // Reading one of them replaces text prepared for another.
    c->ReadTimeSetting(Reply([](Self& s, ReadReply<TimeSetting> reply) {
        const std::string time = reply.Record.ToString();
        s.UpdateStatus("时间设置: " + time);
        s.Log("当前时间: " + time);
        s.WriteField(s.SettingsInputField, time);
    }));
}

void BluetoothDemoUI::OnWriteTimeClick() {
    auto* c = Commands();
    if (!c)
        return;
    const std::string text = ReadField(SettingsInputField);
    TimeSetting time;
    // The empty test comes first so that the parser is skipped for empty text and the two mistakes
    // get different messages.
    if (text.empty() || !TryParseTimeString(text, time)) {
        UpdateStatus(text.empty() ? "错误: 请输入时间"
                                  : "错误: 时间格式不正确，请使用格式: yyyy-MM-dd HH:mm:ss");
        return;
    }
    // The parsed time is shown, not the typed text, so the status line and the log tell what the
    // device will be sent.
    const std::string shown = time.ToString();
    Announce("正在设置时间: " + shown + "...", "发送写入时间设置命令 (0x11): " + shown);
    c->WriteTimeSetting(time, Result("时间设置成功: " + shown, "时间设置失败"));
}

void BluetoothDemoUI::OnReadScheduleClick() {
    auto* c = Begin("正在读取定时任务...", "发送读取定时任务命令 (0x12)");
    if (!c)
        return;
    c->ReadScheduleTasks(Reply([](Self& s, ReadReply<ScheduleTaskListResponse> reply) {
        // On a failed status the field is still filled, with a template, so that there is a text
        // to edit for a write. It replaces anything typed there before.
        if (reply.Record.Status != 0) {
            s.UpdateStatus("定时任务读取失败");
            s.WriteField(s.SettingsInputField, GenerateScheduleTaskTemplate());
            return;
        }
        // The same table goes to the log and into the field that the schedule write parses. The
        // status line carries just the number of tasks.
        const std::string table = FormatScheduleTasks(reply.Record.Tasks);
        s.UpdateStatus(fmt::format("定时任务读取成功，共 {} 个任务", reply.Record.Tasks.size()));
        s.Log("定时任务列表:\n" + table);
        s.WriteField(s.SettingsInputField, table);
    }));
}

void BluetoothDemoUI::OnWriteScheduleClick() {
    auto* c = Commands();
    if (!c)
        return;
    // The field's whole text is parsed into the list before anything is sent, so a text the parser
    // rejects writes no task at all.
    const std::string text = ReadField(SettingsInputField);
    std::vector<ScheduleTask> tasks;
    if (text.empty() || !TryParseScheduleTasksMulti(text, tasks)) {
        UpdateStatus(text.empty() ? "错误: 请输入定时任务数据" : "错误: 定时任务格式不正确");
        return;
    }
    // A single task differs only in its texts, which name its id; the operation takes the list in
    // both cases.
    if (tasks.size() == 1) {
        const ScheduleTask task = tasks.front();
        Announce(fmt::format("正在写入定时任务 {}...", task.TaskId), "发送写入定时任务命令 (0x12)");
        // The callback holds its own copy of the task, because the local list is gone when the
        // answer arrives.
        c->WriteScheduleTasks(tasks, Reply([task](Self& s, bool ok) {
                                  if (!ok) {
                                      s.UpdateStatus("定时任务写入失败");
                                      return;
                                  }
                                  s.UpdateStatus(fmt::format("定时任务 {} 写入成功", task.TaskId));
                                  s.Log("定时任务写入成功: " + task.ToString());
                              }));
        return;
    }
    // Several tasks go out in one operation with one answer, so its success or failure text speaks
    // for the whole batch and not for single tasks.
    Announce(fmt::format("正在批量写入 {} 条定时任务...", tasks.size()), "发送写入定时任务命令 (0x12)");
    // The list is copied into the callback so that the success log shows the tasks as they were
    // sent, even if the field was edited or re-read in the meantime.
    c->WriteScheduleTasks(tasks, Reply([tasks](Self& s, bool ok) {
                              if (!ok) {
                                  s.UpdateStatus("定时任务写入失败");
                                  return;
                              }
                              s.UpdateStatus(fmt::format("定时任务批量写入成功，共 {} 条", tasks.size()));
                              s.Log("定时任务批量写入成功，任务列表:\n" + FormatScheduleTasks(tasks));
                          }));
}

// ---- peripherals ----

template <typename R>
std::optional<R> BluetoothDemoUI::PeripheralRecord(bool (*parse)(const std::string&, R&),
                                                   const std::string& subject) {
    // All the key=value peripheral writes share this field with the peripheral reads. After a
    // read, the field holds that read's labelled text until someone changes it.
    const std::string text = ReadField(PeripheralInputField);
    // Value-initialised, so a member that the parser leaves alone has its default or zero value
    // and not an indeterminate one.
    R record{};
    // Empty text is told apart from text that does not parse. The subject is put into either
    // message, for example \"错误: LCD亮度设置格式不正确\" for the brightness write.
    if (text.empty() || !parse(text, record)) {
        UpdateStatus(text.empty() ? "错误: 请输入" + subject + "设置"
                                  : "错误: " + subject + "设置格式不正确");
        return std::nullopt;
    }
    return record;
}

// The record type is given explicitly at each call. A lambda has to be converted to the
// std::function parameter, and template deduction does not look through that conversion.
template <typename R>
void BluetoothDemoUI::WritePeripheral(bool (*parse)(const std::string&, R&),
                                      void (BLECommunicationManager::*op)(R, std::function<void(bool)>),
                                      const std::string& subject, const std::string& debug,
                                      const std::function<std::string(const R&)>& sending) {
    // Guards, input, announcement and send, in that order. The field is read only after the guards
    // pass, and the sending text appears only once a record has been parsed.
    auto* c = Commands();
    const auto record = c ? PeripheralRecord(parse, subject) : std::nullopt;
    if (!record)
        return;
    // The sending text is built from the parsed record, so it shows the values as understood and
    // not as typed.
    Announce(sending(*record), debug);
    (c->*op)(*record, Result(subject + "设置成功", subject + "设置失败"));
}

void BluetoothDemoUI::OnReadLCDSleepClick() {
    // Begin returns null after showing its own error, so there is nothing left to do when the
    // condition fails.
    if (auto* c = Begin("正在读取LCD休眠设置...", "发送读取LCD休眠设置命令 (0x20)"))
        c->ReadLCDSleepSetting(
            ShownIn<LCDSleepSetting>(*this, &Self::PeripheralInputField, [](const auto& r) {
                return "LCD休眠: 开关=" + OnOff(r.Enable) + ", 时间=" + r.GetSleepTimeString();
            }));
}

void BluetoothDemoUI::OnWriteLCDSleepClick() {
    // The operation's plain bool answer is turned into the result texts by WritePeripheral, which
    // adds 设置成功 or 设置失败 to the subject given here.
    WritePeripheral<LCDSleepSetting>(&TryParseLCDSleepSetting, &BLECommunicationManager::WriteLCDSleepSetting,
                                     "LCD休眠", "发送写入LCD休眠设置命令 (0x20)", [](const auto& r) {
                                         return "正在设置LCD休眠: 开关=" + OnOff(r.Enable) +
                                                ", 时间=" + r.GetSleepTimeString() + "...";
                                     });
}

void BluetoothDemoUI::OnReadLCDBrightnessClick() {
    if (auto* c = Begin("正在读取LCD亮度设置...", "发送读取LCD亮度设置命令 (0x21)"))
        c->ReadLCDBrightnessSetting(
            ShownIn<LCDBrightnessSetting>(*this, &Self::PeripheralInputField, [](const auto& r) {
                // The brightness is printed as it stands with a percent sign, without scaling: a
                // value of 80 with automatic adjustment off reads "LCD亮度: 自适应=关闭, 亮度=80%".
                return fmt::format("LCD亮度: 自适应={}, 亮度={}%", OnOff(r.AutoBrightness), r.Brightness);
            }));
}

void BluetoothDemoUI::OnWriteLCDBrightnessClick() {
    WritePeripheral<LCDBrightnessSetting>(&TryParseLCDBrightnessSetting,
                                          &BLECommunicationManager::WriteLCDBrightnessSetting, "LCD亮度",
                                          "发送写入LCD亮度设置命令 (0x21)", [](const auto& r) {
                                              return fmt::format("正在设置LCD亮度: 自适应={}, 亮度={}%...",
                                                                 OnOff(r.AutoBrightness), r.Brightness);
                                          });
}

void BluetoothDemoUI::OnReadRGBClick() {
    if (auto* c = Begin("正在读取RGB控制设置...", "发送读取RGB控制命令 (0x22)"))
        c->ReadRGBControl(ShownIn<RGBControl>(*this, &Self::PeripheralInputField, [](const auto& r) {
            // An example: switched on, colour 255, 128, 0 and effect 1 give "RGB控制: 开关=开启,
            // 颜色=255,128,0, 效果=常亮". An effect byte above 2 shows as 未知.
            return fmt::format("RGB控制: 开关={}, 颜色={},{},{}, 效果={}", OnOff(r.Enable), r.Red, r.Green,
                               r.Blue, EffectWord(r.Effect));
        }));
}

void BluetoothDemoUI::OnWriteRGBClick() {
    WritePeripheral<RGBControl>(&TryParseRGBControl, &BLECommunicationManager::WriteRGBControl, "RGB控制",
                                "发送写入RGB控制命令 (0x22)", [](const auto& r) {
                                    // The effect is not named in this text, but the record is
                                    // still sent whole.
                                    return fmt::format("正在设置RGB控制: 开关={}, 颜色={},{},{}...",
                                                       OnOff(r.Enable), r.Red, r.Green, r.Blue);
                                });
}

void BluetoothDemoUI::OnReadWIFIClick() {
    if (auto* c = Begin("正在读取WIFI控制设置...", "发送读取WIFI控制命令 (0x23)"))
        c->ReadWIFIControl(ShownIn<WIFIControl>(*this, &Self::PeripheralInputField, [](const auto& r) {
            // The password is replaced by one star per character, so an 8-character password shows
            // as eight stars. ShownIn puts this same masked text into the input field, which is
            // why the WiFi write has to check for a mask.
            return "WIFI控制: 开关=" + OnOff(r.Enable) + ", SSID=" + r.SSID +
                   ", 密码=" + std::string(r.Password.size(), '*');
        }));
}

void BluetoothDemoUI::OnWriteWIFIClick() {
    // Does not go through WritePeripheral, because the mask check has to stand between parsing the
    // record and announcing it.
    auto* c = Commands();
    const auto r = c ? PeripheralRecord(&TryParseWIFIControl, "WIFI控制") : std::nullopt;
    if (!r)
        return;
    // A read's mask sent back would overwrite the device's real password.
    if (IsMaskedPassword(r->Password)) {
        // Returning before the announcement means nothing is sent, and the status line asks for
        // the password to be typed again.
        UpdateStatus("错误: 密码只有 * 号，请重新输入WIFI密码 (密码=...)");
        return;
    }
    // Names the switch and the SSID and leaves the password out, so it does not appear on the
    // status line.
    Announce("正在设置WIFI控制: 开关=" + OnOff(r->Enable) + ", SSID=" + r->SSID + "...",
             "发送写入WIFI控制命令 (0x23)");
    c->WriteWIFIControl(*r, Result("WIFI控制设置成功", "WIFI控制设置失败"));
}

void BluetoothDemoUI::OnReadBLEClick() {
    if (auto* c = Begin("正在读取BLE控制设置...", "发送读取BLE控制命令 (0x24)"))
        c->ReadBLEControl(ShownIn<BLEControl>(*this, &Self::PeripheralInputField, [](const auto& r) {
            // The device name is the only part of the record that is shown.
            return "BLE控制: 设备名称=" + r.DeviceName;
        }));
}

void BluetoothDemoUI::OnWriteBLEClick() {
    WritePeripheral<BLEControl>(&TryParseBLEControl, &BLECommunicationManager::WriteBLEControl, "BLE控制",
                                "发送写入BLE控制命令 (0x24)", [](const auto& r) {
                                    return "正在设置BLE控制: 设备名称=" + r.DeviceName + "...";
                                });
}

void BluetoothDemoUI::OnReadMultimediaClick() {
    if (auto* c = Begin("正在读取多媒体控制设置...", "发送读取多媒体控制命令 (0x25)"))
        c->ReadMultimediaControl(
            ShownIn<MultimediaControl>(*this, &Self::PeripheralInputField, [](const auto& r) {
                // The duration and the sound type come as words from the record's own methods; the
                // volume is printed as the plain number.
                return fmt::format("多媒体控制: 视频录制={}, 录制时长={}, 音效={}, 类型={}, 音量={}",
                                   OnOff(r.VideoRecordEnable), r.GetDurationString(), OnOff(r.SoundEnable),
                                   r.GetSoundTypeString(), r.Volume);
            }));
}

void BluetoothDemoUI::OnWriteMultimediaClick() {
    // The sending text names the two switches only. Duration, sound type and volume travel in the
    // record without being shown.
    WritePeripheral<MultimediaControl>(
        &TryParseMultimediaControl, &BLECommunicationManager::WriteMultimediaControl, "多媒体控制",
        "发送写入多媒体控制命令 (0x25)", [](const auto& r) {
            return "正在设置多媒体控制: 视频录制=" + OnOff(r.VideoRecordEnable) +
                   ", 音效=" + OnOff(r.SoundEnable) + "...";
        });
}

void BluetoothDemoUI::OnReadFillLightClick() {
    if (auto* c = Begin("正在读取补光灯控制设置...", "发送读取补光灯控制命令 (0x26)"))
        c->ReadFillLightControl(
            ShownIn<FillLightControl>(*this, &Self::PeripheralInputField, [](const auto& r) {
                return "补光灯控制: 开关=" + OnOff(r.Enable) + ", 类型=" + r.GetLightTypeString() +
                       ", 强度=" + r.GetIntensityString();
            }));
}

void BluetoothDemoUI::OnWriteFillLightClick() {
    WritePeripheral<FillLightControl>(&TryParseFillLightControl,
                                      &BLECommunicationManager::WriteFillLightControl, "补光灯控制",
                                      "发送写入补光灯控制命令 (0x26)", [](const auto& r) {
                                          // Type and intensity are worded by the same record
                                          // methods that the read uses, so the text sent can be
                                          // compared directly with a later read.
                                          return "正在设置补光灯控制: 开关=" + OnOff(r.Enable) +
                                                 ", 类型=" + r.GetLightTypeString() +
                                                 ", 强度=" + r.GetIntensityString() + "...";
                                      });
}

void BluetoothDemoUI::OnReadVisibleLaserClick() {
    if (auto* c = Begin("正在读取可见光激光器控制设置...", "发送读取可见光激光器控制命令 (0x28)"))
        c->ReadVisibleLaserControl(
            ShownIn<VisibleLaserControl>(*this, &Self::PeripheralInputField, [](const auto& r) {
                return "可见光激光器: 开关=" + OnOff(r.Enable);
            }));
}

void BluetoothDemoUI::OnWriteVisibleLaserClick() {
    WritePeripheral<VisibleLaserControl>(
        &TryParseVisibleLaserControl, &BLECommunicationManager::WriteVisibleLaserControl, "可见光激光器控制",
        "发送写入可见光激光器控制命令 (0x28)",
        [](const auto& r) { return "正在设置可见光激光器控制: 开关=" + OnOff(r.Enable) + "..."; });
}

// A read with no matching write. It still fills the shared peripheral field, so it replaces any
// text prepared there for another command.
void BluetoothDemoUI::OnReadFillLightConnectionClick() {
    if (auto* c = Begin("正在读取补光灯连接状态...", "发送读取补光灯连接状态命令 (0x27)"))
        c->ReadFillLightConnectionStatus(
            ShownIn<FillLightConnectionStatus>(*this, &Self::PeripheralInputField, [](const auto& r) {
                // The std::string is needed: the conditional yields a plain character pointer, and
                // adding that to a string literal would not compile.
                return std::string("补光灯连接: 状态=") + (r.IsConnected ? "已连接" : "未连接");
            }));
}

// ---- typed numbers: aim angle and distances, safety sensors, status queries ----

template <typename R>
void BluetoothDemoUI::WriteParsed(const Runtime::WeakRef<Runtime::InputField>& field,
                                  Parsed<R> (*parse)(const std::string&),
                                  void (BLECommunicationManager::*op)(R, std::function<void(bool)>),
                                  const WriteTexts& texts) {
    // The guards run before the parser, so a bad text typed without a link reports the missing
    // link first.
    auto* c = Commands();
    if (!c)
        return;
    // An empty field goes to the parser as well. Unlike the key=value writes, no separate empty
    // check exists here, and the message comes from the parser's error text.
    auto parsed = parse(ReadField(field));
    if (!parsed.value) {
        UpdateStatus(parsed.error);
        return;
    }
    // The record is put into words once, before sending. The status line, the debug line and the
    // success text then all describe exactly the same values.
    const std::string text = parsed.value->ToString();
    Announce(texts.sending + text + "...",
             fmt::format("发送{}命令 ({}): {}", texts.command, texts.code, text));
    (c->*op)(*parsed.value, Result(texts.success + text, texts.failure));
}

void BluetoothDemoUI::OnReadAngleClick() {
    if (auto* c = Begin("正在读取角度控制设置...", "发送读取角度控制命令 (0x40)"))
        c->ReadAngleControl(Reported<AngleControl>(
            *this, "角度控制: ", "读取角度控制", &Self::PestControlInputField, [](const AngleControl& r) {
                // AngleRange counts tenths, so 455 goes into the field as 45.5. The field gets the
                // bare number; the label stays on the status line.
                return std::optional(Utils::NumberFormat::Fixed(r.AngleRange / 10.0, 1));
            }));
}

void BluetoothDemoUI::OnWriteAngleClick() {
    // The texts are filled by position: command, code, sending, success, failure. Swapping two of
    // them compiles without complaint and shows the wrong text. The debug line here begins
    // "发送写入角度控制命令 (0x40): ".
    WriteParsed(PestControlInputField, &ParseAngle, &BLECommunicationManager::WriteAngleControl,
                {"写入角度控制", "0x40", "正在设置角度控制: ", "角度控制设置成功: ", "角度控制设置失败"});
}

void BluetoothDemoUI::OnReadDistanceClick() {
    if (auto* c = Begin("正在读取距离控制设置...", "发送读取距离控制命令 (0x41)"))
        c->ReadDistanceControl(Reported<DistanceControl>(
            *this, "距离控制: ", "读取距离控制", &Self::PestControlInputField, [](const DistanceControl& r) {
                // Detection distance first, aim distance second: 300 and 200 give "300,200". The
                // angle commands use this same field, so a read of one replaces the text of the
                // other.
                return std::optional(fmt::format("{},{}", r.DetectionDistance, r.AimDistance));
            }));
}

void BluetoothDemoUI::OnWriteDistanceClick() {
    WriteParsed(PestControlInputField, &ParseDistance, &BLECommunicationManager::WriteDistanceControl,
                {"写入距离控制", "0x41", "正在设置距离控制: ", "距离控制设置成功: ", "距离控制设置失败"});
}

void BluetoothDemoUI::OnReadMillimeterWaveClick() {
    if (auto* c = Begin("正在读取毫米波雷达设置...", "发送读取毫米波雷达设置命令 (0x50)"))
        c->ReadMillimeterWaveSetting(Reported<MillimeterWaveSetting>(
            *this, "毫米波雷达设置: ", "读取毫米波雷达设置", &Self::SafetySettingInputField,
            [](const auto& r) {
                // The switch is written as 1 or 0 and the sensitivity as its number, not its name.
                // Enabled with sensitivity 2 and safe distance 150 gives "1,2,150".
                return std::optional(fmt::format("{},{},{}", r.Enable ? 1 : 0,
                                                 static_cast<int>(r.Sensitivity), r.SafeDistance));
            }));
}

void BluetoothDemoUI::OnWriteMillimeterWaveClick() {
    WriteParsed(
        SafetySettingInputField, &ParseMillimeterWave, &BLECommunicationManager::WriteMillimeterWaveSetting,
        {"写入毫米波雷达设置", "0x50", "正在设置毫米波雷达: ", "毫米波雷达设置成功: ", "毫米波雷达设置失败"});
}

void BluetoothDemoUI::OnReadVisualDetectionClick() {
    if (auto* c = Begin("正在读取视觉检测设置...", "发送读取视觉检测设置命令 (0x51)"))
        c->ReadVisualDetectionSetting(Reported<VisualDetectionSetting>(
            *this, "视觉检测设置: ", "读取视觉检测设置", &Self::SafetySettingInputField, [](const auto& r) {
                // Two numbers, switch then sensitivity: disabled with sensitivity 1 gives "0,1".
                return std::optional(fmt::format("{},{}", r.Enable ? 1 : 0, static_cast<int>(r.Sensitivity)));
            }));
}

void BluetoothDemoUI::OnWriteVisualDetectionClick() {
    WriteParsed(SafetySettingInputField, &ParseVisualDetection,
                &BLECommunicationManager::WriteVisualDetectionSetting,
                {"写入视觉检测设置", "0x51", "正在设置视觉检测: ", "视觉检测设置成功: ", "视觉检测设置失败"});
}

void BluetoothDemoUI::OnReadAccelerometerSettingClick() {
    if (auto* c = Begin("正在读取加速度传感器设置...", "发送读取加速度传感器设置命令 (0x52)"))
        c->ReadAccelerometerSetting(Reported<AccelerometerSetting>(
            *this, "加速度传感器设置: ", "读取加速度传感器设置", &Self::SafetySettingInputField,
            [](const auto& r) {
                // The same order as the radar setting, with the vibration threshold in third
                // place.
                return std::optional(fmt::format("{},{},{}", r.Enable ? 1 : 0,
                                                 static_cast<int>(r.Sensitivity), r.VibrationThreshold));
            }));
}

void BluetoothDemoUI::OnWriteAccelerometerSettingClick() {
    WriteParsed(SafetySettingInputField, &ParseAccelerometerSetting,
                &BLECommunicationManager::WriteAccelerometerSetting,
                {"写入加速度传感器设置", "0x52",
                 "正在设置加速度传感器: ", "加速度传感器设置成功: ", "加速度传感器设置失败"});
}

void BluetoothDemoUI::OnReadAccelerometerDataClick() {
    // Fills the field that the safety writes take their input from, so the three axis values are
    // what a following safety write would try to parse.
    if (auto* c = Begin("正在读取加速度传感器数据...", "发送读取加速度传感器数据命令 (0x53)"))
        c->ReadAccelerometerData(Reported<AccelerometerData>(
            *this, "加速度传感器数据: ", "读取加速度传感器数据", &Self::SafetySettingInputField,
            [](const auto& r) { return std::optional(fmt::format("{},{},{}", r.X, r.Y, r.Z)); }));
}

void BluetoothDemoUI::OnReadTemperatureMonitorClick() {
    if (auto* c = Begin("正在读取温度监控设置...", "发送读取温度监控设置命令 (0x55)"))
        c->ReadTemperatureMonitorSetting(Reported<TemperatureMonitorSetting>(
            *this, "温度监控设置: ", "读取温度监控设置", &Self::SafetySettingInputField, [](const auto& r) {
                // Here the switch comes last, after the two thresholds, unlike the other safety
                // settings. Alarm 60, stop 80 and enabled give "60,80,1".
                return std::optional(
                    fmt::format("{},{},{}", r.AlarmThreshold, r.StopThreshold, r.Enable ? 1 : 0));
            }));
}

void BluetoothDemoUI::OnWriteTemperatureMonitorClick() {
    WriteParsed(SafetySettingInputField, &ParseTemperatureMonitor,
                &BLECommunicationManager::WriteTemperatureMonitorSetting,
                {"写入温度监控设置", "0x55", "正在设置温度监控: ", "温度监控设置成功: ", "温度监控设置失败"});
}

void BluetoothDemoUI::OnReadEnvironmentChangeClick() {
    // Uses Nothing as the write-back, so the result is shown and logged while a setting typed in
    // the safety field stays in place.
    if (auto* c = Begin("正在读取环境变化状态...", "发送读取环境变化状态命令 (0x56)"))
        c->ReadEnvironmentChangeStatus(
            Reported<EnvironmentChangeTest>(*this, "环境变化状态: ", "读取环境变化状态",
                                            &Self::SafetySettingInputField, &Nothing<EnvironmentChangeTest>));
}

void BluetoothDemoUI::OnTriggerLaserTestClick() {
    // Calls Commands and not Begin because two lines go to the log. The notice on the shots is
    // logged ahead of the command line, before the test is triggered.
    auto* c = Commands();
    if (!c)
        return;
    UpdateStatus("正在触发激光试射测试...");
    Log("注意: 将进行3次试射，每次间隔1秒，每次持续10ms");
    Log("发送激光试射测试命令 (0x56)");
    // The answer tells whether the test was triggered. It carries no result of the shots
    // themselves.
    c->TriggerLaserTest(Reply([](Self& s, bool ok) {
        s.UpdateStatus(ok ? "激光试射测试已触发" : "激光试射测试触发失败");
        if (ok)
            s.Log("激光试射测试已触发: 3次试射，间隔1秒，每次10ms");
    }));
}

void BluetoothDemoUI::OnReadWorkModeClick() {
    // The status line shows the mode in words from ToString, while the field gets its number,
    // since that is the field the mode write reads.
    if (auto* c = Begin("正在读取工作模式...", "发送读取工作模式命令 (0xA0)"))
        c->ReadWorkMode(Reported<WorkModeSetting>(
            *this, "工作模式: ", "读取工作模式", &Self::StatusQueryInputField,
            [](const auto& r) { return std::optional(std::to_string(static_cast<int>(r.Mode))); }));
}

void BluetoothDemoUI::OnWriteWorkModeClick() {
    WriteParsed<WorkModeSetting>(
        StatusQueryInputField, &ParseWorkMode, &BLECommunicationManager::WriteWorkMode,
        {"写入工作模式", "0xA0", "正在设置工作模式: ", "工作模式设置成功: ", "工作模式设置失败"});
}

void BluetoothDemoUI::OnReadHardwareStatusClick() {
    // Puts the full status text into the field that the mode, device info and record query
    // commands parse, so their input has to be entered again afterwards.
    if (auto* c = Begin("正在查询硬件状态...", "发送查询硬件状态命令 (0xA1)"))
        c->ReadHardwareStatus(
            Reported<HardwareStatus>(*this, "硬件状态: ", "查询硬件状态", &Self::StatusQueryInputField,
                                     [](const auto& r) { return std::optional(r.ToString()); }));
}

void BluetoothDemoUI::OnReadDeviceInfoClick() {
    if (auto* c = Begin("正在查询设备信息...", "发送查询设备信息命令 (0xA2)"))
        c->ReadDeviceInfo(Reply([](Self& s, ReadReply<DeviceInfo> reply) {
            // The reference is valid for the length of this call, as the callback owns its copy of
            // the reply.
            const DeviceInfo& r = reply.Record;
            s.UpdateStatus("设备信息: " + r.ToString());
            // Written out by hand and not through Reported, because the log lists each identifier
            // and version separately while the status line gets the record's summary text.
            s.Log("查询设备信息: 序列号=" + r.GetSerialNumberString() + ", 型号=" + r.GetDeviceModelString() +
                  ", ID=" + r.GetDeviceIdString() + ", BLE_MAC=" + r.GetBleMacAddressString() +
                  ", WiFi_MAC=" + r.GetWifiMacAddressString() + ", 固件=" + r.GetFirmwareVersionString() +
                  ", 硬件=" + r.GetHardwareVersionString() + ", OTA=" + r.GetOtaVersionString());
            // The field gets the single-line form, and the device info write takes its input from
            // the same field.
            s.WriteField(s.StatusQueryInputField, FormatDeviceInfoLine(r));
        }));
}

void BluetoothDemoUI::OnWriteDeviceInfoClick() {
    // The usual way is to read first, edit the line that the read leaves in the field, and write
    // it back.
    WriteParsed(StatusQueryInputField, &ParseDeviceInfoLine, &BLECommunicationManager::WriteDeviceInfo,
                {"写入设备信息", "0xA2", "正在写入设备信息: ", "设备信息写入成功: ", "设备信息写入失败"});
}

void BluetoothDemoUI::OnReadStatisticsClick() {
    // The record's full text is written back to the status field, where it replaces any query
    // range or mode typed before.
    if (auto* c = Begin("正在查询统计数据...", "发送查询统计数据命令 (0xA3)"))
        c->ReadStatisticsData(
            Reported<StatisticsData>(*this, "统计数据: ", "查询统计数据", &Self::StatusQueryInputField,
                                     [](const auto& r) { return std::optional(r.ToString()); }));
}

void BluetoothDemoUI::OnQueryMosquitoDataClick() {
    // A query sent through the write pattern: the parsed range is the record. Its answer is a
    // bool, so the success text repeats the range and shows no records.
    WriteParsed(StatusQueryInputField, &ParseMosquitoRange, &BLECommunicationManager::QueryMosquitoData,
                {"查询蚊虫数据", "0xA4", "正在查询蚊虫数据: ", "蚊虫数据查询成功: ", "蚊虫数据查询失败"});
}

void BluetoothDemoUI::OnReadSensorDataClick() {
    if (auto* c = Begin("正在查询传感器数据...", "发送查询传感器数据命令 (0xA5)"))
        c->ReadSensorData(Reported<SensorData>(
            *this, "传感器数据: ", "查询传感器数据", &Self::StatusQueryInputField, [](const SensorData& r) {
                // Temperature counts tenths and the capacitor voltage hundredths; the acceleration
                // values stay raw. Values of 253, then 1, 2, 3, then 1234 give "25.3,1,2,3,12.34".
                return std::optional(fmt::format(
                    "{},{},{},{},{}", Utils::NumberFormat::Fixed(r.Temperature / 10.0, 1), r.AccelX, r.AccelY,
                    r.AccelZ, Utils::NumberFormat::Fixed(r.CapacitorVoltage / 100.0, 2)));
            }));
}

void BluetoothDemoUI::OnFactoryResetClick() {
    auto* c = Commands();
    if (!c)
        return;
    // The warning goes to the log and does not wait for an answer; the command is sent in this
    // same call.
    UpdateStatus("正在恢复出厂设置...");
    Log("警告: 恢复出厂设置将清除所有用户数据和配置！");
    Log("发送恢复出厂设置命令 (0x60)");
    c->FactoryReset(Result("恢复出厂设置成功，设备将重启", "恢复出厂设置失败，请检查是否具有管理员权限"));
}

// ---- kill records ----

void BluetoothDemoUI::OnGetAllMosquitoDataClick() {
    auto* c = Commands();
    if (!c)
        return;
    // Cleared only after the guards have passed, so a click without a link leaves the records on
    // screen. A new query starts from an empty list and does not mix with the last one's records.
    _mosquitoDataList.clear();
    // Redrawn at once, because the device's answer takes at least a frame and the display would
    // show the old records until then.
    UpdateMosquitoDataDisplay();
    Announce("正在查询蚊虫数据数量...", "步骤1: 发送查询蚊虫数据数量命令 (0xA4读操作)");
    // Two operations in a chain: first read how many records the device holds, then ask for that
    // many. The second is sent from the first one's reply, as it needs the count.
    c->ReadMosquitoDataCount(Reply([](Self& s, ReadReply<MosquitoDataCount> reply) {
        const uint32_t count = reply.Record.Count;
        // With no records the chain ends here, and the display keeps the empty-list hint set
        // before the query.
        if (count == 0) {
            s.UpdateStatus("设备中没有蚊虫数据");
            return;
        }
        // The command layer is looked up again because this runs on a later frame, when the
        // pointer from the click may no longer be valid. If it is gone, the chain stops.
        auto* layer = BLECommunicationManager::Instance();
        if (!layer)
            return;
        s.Announce(fmt::format("检测到 {} 条蚊虫数据，正在请求...", count),
                   fmt::format("步骤2: 检测到 {} 条数据，发送请求命令 (0xA4写操作)", count));
        // The inner Reply takes a weak hold of its own, so the console may also go away between
        // the two steps. The count is copied, while s is not captured because it belongs to this
        // call.
        layer->RequestMosquitoData(count, s.Reply([count](Self& t, bool ok) {
            if (!ok) {
                t.UpdateStatus("蚊虫数据请求失败");
                return;
            }
            // Success means the request was accepted. The records do not come with this answer but
            // through later notifications, so the list is not filled here.
            t.UpdateStatus(fmt::format("已请求 {} 条蚊虫数据，等待接收...", count));
            t.Log("步骤3: 请求成功，等待设备通过通知发送数据 (通知类型0x0B)");
        }));
    }));
}

// Rebuilds the whole text from the list on each call, so it has to be called after the list
// changes for the display to follow.
void BluetoothDemoUI::UpdateMosquitoDataDisplay() {
    auto* display = MosquitoDataDisplay.Get();
    if (!display)
        return;
    // The empty list gets a hint on how to start a query instead of a heading with a count of 0.
    if (_mosquitoDataList.empty()) {
        display->text = "暂无蚊虫数据\n点击\"获取所有蚊虫数据\"按钮查询";
        return;
    }
    std::string text = fmt::format("共 {} 条蚊虫数据:\n{}\n", _mosquitoDataList.size(), std::string(40, '-'));
    // At most ten records are written out, in list order. The explicit size_t is needed because
    // std::min requires both arguments to have one type.
    const size_t shown = std::min<size_t>(_mosquitoDataList.size(), 10);
    for (size_t i = 0; i < shown; ++i)
        text += fmt::format("{}. {}\n", i + 1, _mosquitoDataList[i].ToString());
    // With 23 records, rows 1 to 10 are followed by a line for the other 13. With exactly ten
    // there is no such line.
    if (_mosquitoDataList.size() > 10)
        text += fmt::format("... 还有 {} 条数据\n", _mosquitoDataList.size() - 10);
    display->text = std::move(text);
}

// ---- the button table ----

namespace {

using Handler = void (BluetoothDemoUI::*)();

// The one place where a button's object name meets its handler. A name has to match the layout's
// object name exactly, and a handler without a row here cannot be reached through HandlerOf.
const std::vector<std::pair<std::string_view, Handler>>& Table() {
    // Built on the first call and kept for the rest of the program. The names are views of string
    // literals, so they stay valid as long as the table does.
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
    // Derived from the table, so a new row shows up here without a second list to maintain. It is
    // static because the function returns a reference, and the lambda fills it once, in table
    // order.
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> out;
        for (const auto& [name, handler] : Table())
            out.push_back(name);
        return out;
    }();
    return names;
}

std::function<void()> BluetoothDemoUI::HandlerOf(std::string_view buttonName) {
    // A linear search with an exact, case-sensitive match; the first row with the name wins. The
    // handler is copied into the callback, next to a weak hold on the console.
    for (const auto& [name, handler] : Table())
        if (name == buttonName)
            return [weak = WeakAs<BluetoothDemoUI>(), handler = handler] {
                // A click that arrives after the console is gone does nothing, since the callback
                // does not keep the console alive.
                if (auto* self = weak.Get())
                    (self->*handler)();
            };
    // An unknown name gives an empty function. Calling it would throw std::bad_function_call, so
    // the caller has to test it first.
    return nullptr;
}

} // namespace Zove::UI::Pages
