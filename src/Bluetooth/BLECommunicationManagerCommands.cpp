// BLECommunicationManager's typed commands: one read or write per device setting, each a frame
// through the transport and a record read from the reply.
#include "Bluetooth/BLECommunicationManager.h"
#include "Bluetooth/Protocol/BLEConstants.h"
#include "Bluetooth/Protocol/ProtocolText.h"
#include "Core/Loom.h"

#include <fmt/format.h>

#include <algorithm>

namespace Zove::Bluetooth {

using Protocol::BLEConstants;
using Protocol::BLEFrame;
using Protocol::BLEResponse;
using Protocol::Bytes;
using Protocol::WireFormat;

// --- typed layer: common paths ------------------------------------------------------------------

namespace {

using Protocol::ProtocolText;

// Gives the capitalised words for log lines; fmt would print a bool as lower-case "true" or
// "false".
const char* TrueFalse(bool v) {
    return v ? "True" : "False";
}

// Counts UTF-8 code points: each becomes one byte of the name field.
size_t CharacterCount(std::string_view text) {
    // In UTF-8 a continuation byte has the bit pattern 10xxxxxx, so masking with 0xC0 yields 0x80
    // for it and it is skipped. "é" is C3 A9: C3 masks to C0 and counts, A9 masks to 80 and does
    // not, giving 1. Input is not validated, so malformed text still yields a count.
    return static_cast<size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A WiFi text goes out unchanged only as 7-bit ASCII without zero bytes, at most 32 bytes.
bool CarriedUnchanged(std::string_view text) {
    // The length is compared in bytes, which equals characters once the ASCII test holds. The two
    // tests on c together cover both kinds of plain char: where char is signed, bytes from 0x80 up
    // are negative and fail c > 0; where it is unsigned, the second test rejects them. Empty text
    // passes.
    return text.size() <= Protocol::WIFIControl::TEXT_FIELD_LENGTH &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return c > 0 && static_cast<unsigned char>(c) < 0x80; });
}

const char* ScheduleModeName(Protocol::ScheduleTaskMode mode) {
    // There is no default label, so a compiler that checks enum switches can point out a newly
    // added mode that has no name here.
    switch (mode) {
    case Protocol::ScheduleTaskMode::Standby:
        return "Standby";
    case Protocol::ScheduleTaskMode::Scan:
        return "Scan";
    case Protocol::ScheduleTaskMode::Sterilize:
        return "Sterilize";
    }
    // Reached when the enum holds a number outside the listed modes, which a cast from an integer
    // can produce.
    return "Unknown";
}

} // namespace

// The status is printed as two upper-case hex digits, so 5 appears as 05 and 31 as 1F.
std::string BLECommunicationManager::StatusFailure(std::string_view label, uint8_t status) {
    return fmt::format("{}, 状态码={:02X}", label, status);
}

// Common path for writes whose reply matters only for its status. Callers encode the payload and
// compose both texts beforehand, so the success line describes the values that were requested, not
// anything read back from the device. If CheckConnection returns false, this method returns
// without calling the callback; an oversized payload or a reply reports through it.
void BLECommunicationManager::WriteRecord(uint8_t command, Bytes payload, BoolCallback callback,
                                          std::string successText, std::string failureText) {
    if (!CheckConnection())
        return;
    // A payload of exactly MAX_DATA_LENGTH bytes still goes out. A longer one is refused whole
    // instead of being cut, and the callback gets false before this method returns, so a caller
    // must be ready for a synchronous answer.
    if (payload.size() > BLEFrame::MAX_DATA_LENGTH) {
        LogError(fmt::format("数据过长无法发送: 命令={:02X}, 长度={}", command, payload.size()));
        if (callback)
            callback(false);
        return;
    }
    // The payload is moved into the frame here, so its size must be read before this point. The
    // callback and texts move into the reply handler because this method's parameters are gone
    // once it has returned.
    SendFrame(
        MakeFrame(command, BLEConstants::RW_WRITE, std::move(payload)),
        [this, callback = std::move(callback), successText = std::move(successText),
         failureText = std::move(failureText)](BLEResponse response) {
            const bool ok = response.Status == BLEConstants::STATUS_SUCCESS;
            if (ok)
                Log(successText);
            else
                LogError(StatusFailure(failureText, response.Status));
            // The callback is optional, hence the test. It runs after the log line, so the outcome
            // is already logged if the callback starts another command.
            if (callback)
                callback(ok);
        },
        "");
}

// The limit applies to characters, not bytes: a name of three Chinese characters takes nine bytes
// in UTF-8 but counts as 3. An empty name fails, and a name of exactly MAX_USERNAME_LENGTH
// characters passes.
bool BLECommunicationManager::CheckUsername(const std::string& username) const {
    const size_t n = CharacterCount(username);
    return n >= 1 && n <= static_cast<size_t>(BLEConstants::MAX_USERNAME_LENGTH);
}

// Common path for commands that act on one named user. It differs from WriteRecord in that the
// outcome is a typed Response, given both to the callback and to the event. The event is captured
// by reference, so it must still exist when the reply arrives; pass one of the manager's own
// events, not a local one.
template <typename Response>
void BLECommunicationManager::UserCommand(uint8_t command, const std::string& username, Bytes payload,
                                          Callback<Response> callback, Runtime::Event<Response>& event,
                                          std::string successText, std::string failureLabel) {
    if (!CheckConnection())
        return;
    // A refused name is answered through the same Response type as a device reply, carrying
    // STATUS_PARAM_ERROR, so the caller handles both in one place. The event is not raised, since
    // no frame was sent. The connection test comes first, so without a connection the name is not
    // examined.
    if (!CheckUsername(username)) {
        LogError(fmt::format("用户名长度必须在1-{}之间", BLEConstants::MAX_USERNAME_LENGTH));
        if (callback)
            callback(Response::FromBytes(BLEConstants::STATUS_PARAM_ERROR));
        return;
    }
    SendFrame(
        MakeFrame(command, BLEConstants::RW_WRITE, std::move(payload)),
        [this, callback = std::move(callback), &event, successText = std::move(successText),
         failureLabel = std::move(failureLabel)](BLEResponse response) {
            if (response.Status == BLEConstants::STATUS_SUCCESS)
                Log(successText);
            else
                LogError(fmt::format("{}, 状态码={:02X}", failureLabel, response.Status));
            // The record is built from the status alone; reply data is not used. Failing replies
            // take this path too, so the callback and event listeners must look at the record
            // before assuming success. The caller's callback runs before the event.
            const Response record = Response::FromBytes(response.Status);
            if (callback)
                callback(record);
            event.Raise(record);
        },
        "");
}

// --- device users -------------------------------------------------------------------------------

void BLECommunicationManager::QueryRegistrationStatus(
    std::function<void(bool, Protocol::DeviceRegistrationStatus)> callback) {
    if (!CheckConnection())
        return;
    SendFrame(
        MakeFrame(BLEConstants::CMD_QUERY_REGISTRATION, BLEConstants::RW_READ),
        [this, callback = std::move(callback)](BLEResponse response) {
            // A successful status without data counts as a failure because there is nothing to
            // decode; the logged code is then the success code. Here the callback gets false with
            // a default record, which must not be read as a real registration state, and the event
            // is not raised.
            if (response.Status != BLEConstants::STATUS_SUCCESS || response.Data.empty()) {
                LogError(fmt::format("查询注册状态失败: 状态码={:02X}", response.Status));
                if (callback)
                    callback(false, Protocol::DeviceRegistrationStatus{});
                return;
            }
            const auto record = Protocol::DeviceRegistrationStatus::FromBytes(response.Data);
            if (callback)
                callback(true, record);
            OnRegistrationStatusReceived.Raise(record);
        },
        "");
}

// Sends its own frame instead of using UserCommand because the outcome is a flag with a readable
// message, not a typed record. A name of the wrong length is reported through the callback alone,
// without a log line or event from here; a device reply reaches the log, the callback and the
// event.
void BLECommunicationManager::RegisterDevice(const std::string& username,
                                             std::function<void(bool, std::string)> callback) {
    if (!CheckConnection())
        return;
    if (!CheckUsername(username)) {
        if (callback)
            callback(false, fmt::format("用户名长度必须在1-{}之间", BLEConstants::MAX_USERNAME_LENGTH));
        return;
    }
    SendFrame(
        MakeFrame(BLEConstants::CMD_DEVICE_REGISTER, BLEConstants::RW_WRITE,
                  Protocol::DeviceRegisterRequest{username}.ToBytes()),
        [this, username, callback = std::move(callback)](BLEResponse response) {
            const bool ok = response.Status == BLEConstants::STATUS_SUCCESS;
            // The message is looked up for success and failure alike, since the callback and the
            // event receive it in both cases.
            const std::string text = GetStatusMessage(response.Status);
            if (ok) {
                Log("设备注册成功");
                // Reply data is only logged as hex. It does not affect the result, so an empty
                // reply with a successful status is still a successful registration.
                if (!response.Data.empty())
                    Log("注册响应数据: " + WireFormat::ToHex(response.Data, "-"));
            } else {
                LogError("设备注册失败: " + text);
            }
            if (callback)
                callback(ok, text);
            OnRegisterResult.Raise(ok, text);
        },
        "");
}

void BLECommunicationManager::UserLogin(const std::string& username,
                                        Callback<Protocol::UserLoginResponse> callback) {
    // Arguments are evaluated before the call, so the request is encoded before UserCommand tests
    // the connection and the name. ToBytes therefore also runs for names that are then refused.
    UserCommand(BLEConstants::CMD_USER_LOGIN, username, Protocol::UserLoginRequest{username}.ToBytes(),
                std::move(callback), OnUserLoginResult, "用户登录成功", "用户登录失败");
}

void BLECommunicationManager::SetFingerprintEnable(const std::string& username, bool enable,
                                                   Callback<Protocol::FingerprintEnableResponse> callback) {
    // The success text names the state that was asked for. The reply contributes only its status,
    // so this line is not a reading of the device's current state.
    UserCommand(BLEConstants::CMD_FINGERPRINT_ENABLE, username,
                Protocol::FingerprintEnableRequest{username, enable}.ToBytes(), std::move(callback),
                OnFingerprintEnableResult,
                std::string("指纹登录使能设置成功: 状态=") + (enable ? "使能" : "禁用"),
                "指纹登录使能设置失败");
}

void BLECommunicationManager::StartFingerprintRecord(const std::string& username,
                                                     Callback<Protocol::FingerprintRecordResponse> callback) {
    // Success here covers the reply to the record request. This method does not wait for or follow
    // the recording itself.
    UserCommand(BLEConstants::CMD_FINGERPRINT_RECORD, username,
                Protocol::FingerprintRecordRequest{username}.ToBytes(), std::move(callback),
                OnFingerprintRecordResult, "指纹录制请求成功", "指纹录制请求失败");
}

void BLECommunicationManager::UnregisterUser(const std::string& username,
                                             Callback<Protocol::UnregisterUserResponse> callback) {
    UserCommand(BLEConstants::CMD_UNREGISTER_USER, username,
                Protocol::UnregisterUserRequest{username}.ToBytes(), std::move(callback),
                OnUnregisterUserResult, "用户注销成功", "用户注销失败");
}

void BLECommunicationManager::QueryUserList(Callback<Protocol::UserListResponse> callback) {
    if (!CheckConnection())
        return;
    SendFrame(
        MakeFrame(BLEConstants::CMD_QUERY_USER_LIST, BLEConstants::RW_READ),
        [this, callback = std::move(callback)](BLEResponse response) {
            // Data is required as well as a successful status, because the list is decoded from
            // it.
            if (response.Status != BLEConstants::STATUS_SUCCESS || response.Data.empty()) {
                LogError(fmt::format("查询用户列表失败: 状态码={:02X}", response.Status));
                // The callback takes a single record and no separate flag, so a failure is
                // delivered as a default record with the reply's status filled in. Event listeners
                // hear nothing in this case; OnUserListReceived is raised only after a list has
                // been decoded.
                Protocol::UserListResponse failed;
                failed.Status = response.Status;
                if (callback)
                    callback(failed);
                return;
            }
            const auto record = Protocol::UserListResponse::FromBytes(0, response.Data);
            if (callback)
                callback(record);
            OnUserListReceived.Raise(record);
        },
        "");
}

// --- system -------------------------------------------------------------------------------------

void BLECommunicationManager::ReadLanguageSetting(ReadCallback<Protocol::LanguageSetting> callback) {
    ReadRecord(BLEConstants::CMD_LANGUAGE_SETTING, std::move(callback), &OnLanguageSettingReceived);
}

void BLECommunicationManager::WriteLanguageSetting(bool isChinese, BoolCallback callback) {
    Protocol::LanguageSetting setting;
    // The language is encoded as 1 for Chinese and 0 for English; the log text below makes the
    // same choice from the same flag, so both must change together.
    setting.Language = isChinese ? 1 : 0;
    WriteRecord(BLEConstants::CMD_LANGUAGE_SETTING, setting.ToBytes(), std::move(callback),
                std::string("语言设置成功: ") + (isChinese ? "中文" : "英文"), "语言设置失败");
}

void BLECommunicationManager::ReadTimeSetting(ReadCallback<Protocol::TimeSetting> callback) {
    ReadRecord(BLEConstants::CMD_TIME_SETTING, std::move(callback), &OnTimeSettingReceived);
}

void BLECommunicationManager::WriteTimeSetting(Protocol::TimeSetting setting, BoolCallback callback) {
    // Both arguments are taken from the local copy of the setting before sending, so the bytes and
    // the success text describe the same time even though the log line is written later.
    WriteRecord(BLEConstants::CMD_TIME_SETTING, setting.ToBytes(), std::move(callback),
                "时间设置成功: " + setting.ToString(), "时间设置失败");
}

// Builds its own frame and handler because the decoder needs the status as well as the data.
void BLECommunicationManager::ReadScheduleTasks(ReadCallback<Protocol::ScheduleTaskListResponse> callback) {
    if (!CheckConnection())
        return;
    SendFrame(
        MakeFrame(BLEConstants::CMD_SCHEDULE_TASK, BLEConstants::RW_READ),
        [this, callback = std::move(callback)](BLEResponse response) {
            // The status is not tested first: every reply is decoded, handed to the callback and
            // raised as an event. The callback can judge success by the status in ReadReply, while
            // the event carries only the decoded record.
            const auto record = Protocol::ScheduleTaskListResponse::FromBytes(response.Status, response.Data);
            if (callback)
                callback(Protocol::ReadReply<Protocol::ScheduleTaskListResponse>{record, response.Status});
            OnScheduleTaskListReceived.Raise(record);
        },
        "");
}

// Sends the whole list in one write, so one reply status decides the outcome for all tasks. An
// empty or too long list is refused before anything is encoded, with false passed to the callback
// before this method returns.
void BLECommunicationManager::WriteScheduleTasks(std::vector<Protocol::ScheduleTask> tasks,
                                                 BoolCallback callback) {
    if (!CheckConnection())
        return;
    if (tasks.empty()) {
        LogError("定时任务数组为空");
        if (callback)
            callback(false);
        return;
    }
    // A list of exactly MAX_SCHEDULE_COUNT tasks passes. The log text spells the limit out as 5,
    // so it has to be edited along with the constant.
    if (tasks.size() > MAX_SCHEDULE_COUNT) {
        LogError("定时任务数量不能超过5条");
        if (callback)
            callback(false);
        return;
    }
    Bytes payload;
    // Encoded tasks are laid end to end in vector order, with no count or separator added here.
    // Reordering the vector therefore changes the bytes sent.
    for (size_t i = 0; i < tasks.size(); ++i) {
        const auto& t = tasks[i];
        const Bytes wire = t.ToBytesWithoutTaskId();
        payload.insert(payload.end(), wire.begin(), wire.end());
        // Logs the first encoded byte next to the Enabled flag so the two can be compared. This
        // needs ToBytesWithoutTaskId to return at least one byte. Times are padded to two digits:
        // a task from 7:05 to 22:30 prints as 07:05-22:30.
        Log(fmt::format("[WriteScheduleTasks] Task[{}]: Enabled={} (0x{:02X}), ", i, TrueFalse(t.Enabled),
                        wire[0]) +
            fmt::format("Time={:02}:{:02}-{:02}:{:02}, ", t.StartHour, t.StartMinute, t.EndHour,
                        t.EndMinute) +
            fmt::format("Mode={}, Repeat=0x{:02X}", ScheduleModeName(t.Mode), t.Repeat));
    }
    // The dump and the size line must stay ahead of SendFrame, which receives the payload by move;
    // afterwards its contents can no longer be relied on.
    Log("[WriteScheduleTasks] 发送数据: " + WireFormat::ToHex(payload, "-"));
    Log(fmt::format("定时任务: 共 {} 条, {} 字节", tasks.size(), payload.size()));
    // Same command code as ReadScheduleTasks; the RW_WRITE marker is what distinguishes the two
    // frames. The tasks move into the handler so that it can describe them when the reply arrives.
    SendFrame(
        MakeFrame(BLEConstants::CMD_SCHEDULE_TASK, BLEConstants::RW_WRITE, std::move(payload)),
        [this, tasks = std::move(tasks), callback = std::move(callback)](BLEResponse response) {
            const bool ok = response.Status == BLEConstants::STATUS_SUCCESS;
            // A single task is logged in full and several only by their number, as each was
            // already logged before sending. Calling front() is valid because that branch requires
            // a size of 1.
            if (!ok)
                LogError(StatusFailure("定时任务设置失败", response.Status));
            else if (tasks.size() == 1)
                Log("定时任务设置成功: " + tasks.front().ToString());
            else
                Log(fmt::format("定时任务批量设置成功，共 {} 条任务", tasks.size()));
            if (callback)
                callback(ok);
        },
        "");
}

// Wraps the task in a one-element list, so single and batch writes share the same encoding,
// logging and reply handling. The write contains only this task, not any tasks sent earlier.
void BLECommunicationManager::WriteScheduleTask(Protocol::ScheduleTask task, BoolCallback callback) {
    WriteScheduleTasks({task}, std::move(callback));
}

// --- peripherals --------------------------------------------------------------------------------

void BLECommunicationManager::ReadLCDSleepSetting(ReadCallback<Protocol::LCDSleepSetting> callback) {
    ReadRecord(BLEConstants::CMD_LCD_SLEEP_SETTING, std::move(callback), &OnLCDSleepSettingReceived);
}

void BLECommunicationManager::WriteLCDSleepSetting(Protocol::LCDSleepSetting setting, BoolCallback callback) {
    WriteRecord(BLEConstants::CMD_LCD_SLEEP_SETTING, setting.ToBytes(), std::move(callback),
                "LCD休眠设置成功: 开关=" + ProtocolText::OnOff(setting.Enable) +
                    ", 时间=" + setting.GetSleepTimeString(),
                "LCD休眠设置失败");
}

void BLECommunicationManager::ReadLCDBrightnessSetting(
    ReadCallback<Protocol::LCDBrightnessSetting> callback) {
    ReadRecord(BLEConstants::CMD_LCD_BRIGHTNESS_SETTING, std::move(callback),
               &OnLCDBrightnessSettingReceived);
}

void BLECommunicationManager::WriteLCDBrightnessSetting(Protocol::LCDBrightnessSetting setting,
                                                        BoolCallback callback) {
    if (!CheckConnection())
        return;
    // Composed before sending so the handler needs only the finished string, not the setting. The
    // percent sign is literal text: a Brightness of 80 prints as 80%.
    const std::string success = fmt::format("LCD亮度设置成功: 自适应={}, 亮度={}%",
                                            ProtocolText::OnOff(setting.AutoBrightness), setting.Brightness);
    SendFrame(
        MakeFrame(BLEConstants::CMD_LCD_BRIGHTNESS_SETTING, BLEConstants::RW_WRITE, setting.ToBytes()),
        [this, callback = std::move(callback), success](BLEResponse response) {
            // Every reply is logged first; the usual write lines follow.
            const bool ok = response.Status == BLEConstants::STATUS_SUCCESS;
            // This line is written for failures too, which is why the write has its own handler;
            // WriteRecord logs only one line per reply.
            Log(fmt::format("LCD亮度设置响应: 状态码={:02X}, 成功={}", response.Status, TrueFalse(ok)));
            if (ok)
                Log(success);
            else
                LogError(StatusFailure("LCD亮度设置失败", response.Status));
            if (callback)
                callback(ok);
        },
        "");
}

void BLECommunicationManager::ReadRGBControl(ReadCallback<Protocol::RGBControl> callback) {
    ReadRecord(BLEConstants::CMD_RGB_CONTROL, std::move(callback), &OnRGBControlReceived);
}

void BLECommunicationManager::WriteRGBControl(Protocol::RGBControl control, BoolCallback callback) {
    WriteRecord(BLEConstants::CMD_RGB_CONTROL, control.ToBytes(), std::move(callback),
                fmt::format("RGB控制设置成功: 开关={}, 颜色={},{},{}", TrueFalse(control.Enable), control.Red,
                            control.Green, control.Blue),
                "RGB控制设置失败");
}

void BLECommunicationManager::ReadWIFIControl(ReadCallback<Protocol::WIFIControl> callback) {
    ReadRecord(BLEConstants::CMD_WIFI_CONTROL, std::move(callback), &OnWIFIControlReceived);
}

void BLECommunicationManager::WriteWIFIControl(Protocol::WIFIControl control, BoolCallback callback) {
    // WriteRecord tests the connection again, but testing here first means that without a
    // connection the credentials are not judged and the callback does not receive false for them.
    if (!CheckConnection())
        return;
    // Both texts must pass, or nothing is sent. A 33-byte password or an SSID containing "é" is
    // refused, while an empty password is accepted, because the check has no minimum length.
    if (!CarriedUnchanged(control.SSID) || !CarriedUnchanged(control.Password)) {
        // The record would cut or replace characters and the device would store other credentials.
        LogError("WIFI控制设置失败: SSID和密码须为不超过32字节的ASCII文本");
        if (callback)
            callback(false);
        return;
    }
    // The success text includes the SSID but leaves the password out, so the password does not
    // reach the log through this line. Keep it that way when extending the text.
    WriteRecord(BLEConstants::CMD_WIFI_CONTROL, control.ToBytes(), std::move(callback),
                "WIFI控制设置成功: 开关=" + ProtocolText::OnOff(control.Enable) + ", SSID=" + control.SSID,
                "WIFI控制设置失败");
}

void BLECommunicationManager::ReadBLEControl(ReadCallback<Protocol::BLEControl> callback) {
    ReadRecord(BLEConstants::CMD_BLE_CONTROL, std::move(callback), &OnBLEControlReceived);
}

void BLECommunicationManager::WriteBLEControl(Protocol::BLEControl control, BoolCallback callback) {
    WriteRecord(BLEConstants::CMD_BLE_CONTROL, control.ToBytes(), std::move(callback),
                "BLE控制设置成功: 设备名称=" + control.DeviceName, "BLE控制设置失败");
}

void BLECommunicationManager::ReadMultimediaControl(ReadCallback<Protocol::MultimediaControl> callback) {
    ReadRecord(BLEConstants::CMD_MULTIMEDIA_CONTROL, std::move(callback), &OnMultimediaControlReceived);
}

void BLECommunicationManager::WriteMultimediaControl(Protocol::MultimediaControl control,
                                                     BoolCallback callback) {
    WriteRecord(BLEConstants::CMD_MULTIMEDIA_CONTROL, control.ToBytes(), std::move(callback),
                "多媒体控制设置成功: 视频录制=" + ProtocolText::OnOff(control.VideoRecordEnable) +
                    ", 音效=" + ProtocolText::OnOff(control.SoundEnable),
                "多媒体控制设置失败");
}

void BLECommunicationManager::ReadFillLightControl(ReadCallback<Protocol::FillLightControl> callback) {
    // Deferred a frame: reads called after it in the same turn go out first.
    Core::Loom::QueueOnMainThread(Guard([this, callback = std::move(callback)]() mutable {
        // Moving the callback out of the capture is why the lambda is mutable, and it leaves the
        // capture spent, so the lambda is good for one run. ReadRecord is called when the queue
        // runs it, so the connection state that counts is the one at that time, not at the
        // original call.
        ReadRecord(BLEConstants::CMD_FILL_LIGHT_CONTROL, std::move(callback), &OnFillLightControlReceived);
    }));
}

void BLECommunicationManager::WriteFillLightControl(Protocol::FillLightControl control,
                                                    BoolCallback callback) {
    WriteRecord(BLEConstants::CMD_FILL_LIGHT_CONTROL, control.ToBytes(), std::move(callback),
                "补光灯控制设置成功: 开关=" + ProtocolText::OnOff(control.Enable) +
                    ", 类型=" + control.GetLightTypeString() + ", 强度=" + control.GetIntensityString(),
                "补光灯控制设置失败");
}

void BLECommunicationManager::ReadFillLightConnectionStatus(
    ReadCallback<Protocol::FillLightConnectionStatus> callback) {
    ReadRecord(BLEConstants::CMD_FILL_LIGHT_CONNECTION_STATUS, std::move(callback),
               &OnFillLightConnectionStatusReceived);
}

void BLECommunicationManager::ReadVisibleLaserControl(ReadCallback<Protocol::VisibleLaserControl> callback) {
    ReadRecord(BLEConstants::CMD_VISIBLE_LASER_CONTROL, std::move(callback), &OnVisibleLaserControlReceived);
}

void BLECommunicationManager::WriteVisibleLaserControl(Protocol::VisibleLaserControl control,
                                                       BoolCallback callback) {
    WriteRecord(BLEConstants::CMD_VISIBLE_LASER_CONTROL, control.ToBytes(), std::move(callback),
                "可见光激光器控制设置成功: 开关=" + ProtocolText::OnOff(control.Enable),
                "可见光激光器控制设置失败");
}

void BLECommunicationManager::ReadDeviceLockControl(ReadCallback<Protocol::DeviceLockControl> callback) {
    if (!CheckConnection())
        return;
    // Handled apart from ReadRecord so that both the raw reply and the decoded flag are logged,
    // letting the two be compared.
    SendFrame(
        MakeFrame(BLEConstants::CMD_DEVICE_LOCK, BLEConstants::RW_READ),
        [this, callback = std::move(callback)](BLEResponse response) {
            Log(fmt::format("[ReadDeviceLockControl] 收到响应: Status={:02X}, Data={}", response.Status,
                            WireFormat::ToHex(response.Data, "-")));
            // Decoding happens for every reply, whatever its status, and the callback and event
            // both follow. A callback should check the status in ReadReply before using IsLocked;
            // the event passes on the record alone.
            const auto record = Protocol::DeviceLockControl::FromBytes(response.Data);
            Log(fmt::format("[ReadDeviceLockControl] 解析结果: IsLocked={}", TrueFalse(record.IsLocked)));
            if (callback)
                callback(Protocol::ReadReply<Protocol::DeviceLockControl>{record, response.Status});
            OnDeviceLockControlReceived.Raise(record);
        },
        "");
}

void BLECommunicationManager::WriteDeviceLockControl(bool isLocked, BoolCallback callback) {
    if (!CheckConnection())
        return;
    Protocol::DeviceLockControl control;
    control.IsLocked = isLocked;
    // The encoded bytes are kept in a local variable so they can be logged before being moved into
    // the frame; the log line must stay ahead of SendFrame.
    Bytes payload = control.ToBytes();
    Log(fmt::format("[WriteDeviceLockControl] 发送: IsLocked={}, Data={}", TrueFalse(isLocked),
                    WireFormat::ToHex(payload, "-")));
    SendFrame(
        MakeFrame(BLEConstants::CMD_DEVICE_LOCK, BLEConstants::RW_WRITE, std::move(payload)),
        [this, isLocked, callback = std::move(callback)](BLEResponse response) {
            Log(fmt::format("[WriteDeviceLockControl] 收到响应: Status={:02X}", response.Status));
            // The reply is used only for its status, so the requested state is captured to choose
            // between the words for lock and unlock. The pointer refers to a string literal, which
            // lives as long as the program.
            const char* word = isLocked ? "锁定" : "解锁";
            const bool ok = response.Status == BLEConstants::STATUS_SUCCESS;
            if (ok)
                Log(fmt::format("设备{}成功", word));
            else
                LogError(fmt::format("设备{}失败, 状态码={:02X}", word, response.Status));
            if (callback)
                callback(ok);
        },
        "");
}

// --- aiming and sensors -------------------------------------------------------------------------

void BLECommunicationManager::ReadAngleControl(ReadCallback<Protocol::AngleControl> callback) {
    ReadRecord(BLEConstants::CMD_ANGLE_CONTROL, std::move(callback), &OnAngleControlReceived,
               "读取角度控制: ");
}

void BLECommunicationManager::WriteAngleControl(Protocol::AngleControl control, BoolCallback callback) {
    WriteRecord(BLEConstants::CMD_ANGLE_CONTROL, control.ToBytes(), std::move(callback),
                "角度控制设置成功: " + control.ToString(), "角度控制设置失败");
}

void BLECommunicationManager::ReadDistanceControl(ReadCallback<Protocol::DistanceControl> callback) {
    ReadRecord(BLEConstants::CMD_DISTANCE_CONTROL, std::move(callback), &OnDistanceControlReceived,
               "读取距离控制: ");
}

void BLECommunicationManager::WriteDistanceControl(Protocol::DistanceControl control, BoolCallback callback) {
    WriteRecord(BLEConstants::CMD_DISTANCE_CONTROL, control.ToBytes(), std::move(callback),
                "距离控制设置成功: " + control.ToString(), "距离控制设置失败");
}

void BLECommunicationManager::ReadMillimeterWaveSetting(
    ReadCallback<Protocol::MillimeterWaveSetting> callback) {
    ReadRecord(BLEConstants::CMD_MILLIMETER_WAVE_SETTING, std::move(callback),
               &OnMillimeterWaveSettingReceived, "读取毫米波雷达设置: ");
}

void BLECommunicationManager::WriteMillimeterWaveSetting(Protocol::MillimeterWaveSetting setting,
                                                         BoolCallback callback) {
    WriteRecord(BLEConstants::CMD_MILLIMETER_WAVE_SETTING, setting.ToBytes(), std::move(callback),
                "毫米波雷达设置成功: " + setting.ToString(), "毫米波雷达设置失败");
}

void BLECommunicationManager::ReadVisualDetectionSetting(
    ReadCallback<Protocol::VisualDetectionSetting> callback) {
    ReadRecord(BLEConstants::CMD_VISUAL_DETECTION_SETTING, std::move(callback),
               &OnVisualDetectionSettingReceived, "读取视觉检测设置: ");
}

void BLECommunicationManager::WriteVisualDetectionSetting(Protocol::VisualDetectionSetting setting,
                                                          BoolCallback callback) {
    WriteRecord(BLEConstants::CMD_VISUAL_DETECTION_SETTING, setting.ToBytes(), std::move(callback),
                "视觉检测设置成功: " + setting.ToString(), "视觉检测设置失败");
}

void BLECommunicationManager::ReadAccelerometerSetting(
    ReadCallback<Protocol::AccelerometerSetting> callback) {
    ReadRecord(BLEConstants::CMD_ACCELEROMETER_SETTING, std::move(callback), &OnAccelerometerSettingReceived,
               "读取加速度传感器设置: ");
}

void BLECommunicationManager::WriteAccelerometerSetting(Protocol::AccelerometerSetting setting,
                                                        BoolCallback callback) {
    WriteRecord(BLEConstants::CMD_ACCELEROMETER_SETTING, setting.ToBytes(), std::move(callback),
                "加速度传感器设置成功: " + setting.ToString(), "加速度传感器设置失败");
}

void BLECommunicationManager::ReadAccelerometerData(ReadCallback<Protocol::AccelerometerData> callback) {
    ReadRecord(BLEConstants::CMD_ACCELEROMETER_DATA, std::move(callback), &OnAccelerometerDataReceived,
               "读取加速度传感器数据: ");
}

void BLECommunicationManager::ReadTemperatureMonitorSetting(
    ReadCallback<Protocol::TemperatureMonitorSetting> callback) {
    ReadRecord(BLEConstants::CMD_TEMPERATURE_MONITOR_SETTING, std::move(callback),
               &OnTemperatureMonitorSettingReceived, "读取温度监控设置: ");
}

void BLECommunicationManager::WriteTemperatureMonitorSetting(Protocol::TemperatureMonitorSetting setting,
                                                             BoolCallback callback) {
    WriteRecord(BLEConstants::CMD_TEMPERATURE_MONITOR_SETTING, setting.ToBytes(), std::move(callback),
                "温度监控设置成功: " + setting.ToString(), "温度监控设置失败");
}

void BLECommunicationManager::ReadEnvironmentChangeStatus(
    ReadCallback<Protocol::EnvironmentChangeTest> callback) {
    ReadRecord(BLEConstants::CMD_ENVIRONMENT_CHANGE_TEST, std::move(callback),
               &OnEnvironmentChangeStatusReceived, "读取环境变化状态: ");
}

// Uses the same command code as ReadEnvironmentChangeStatus: reading it asks for the status,
// writing it with TriggerTest set requests the test firing.
void BLECommunicationManager::TriggerLaserTest(BoolCallback callback) {
    Protocol::EnvironmentChangeTest test;
    test.TriggerTest = true;
    // The three shots, the one-second spacing and the 10 ms duration appear only in this log text;
    // the code sets nothing but the trigger flag, so editing the text does not alter the firing.
    // The callback reports the reply to the write, and completion of the shots is not tracked
    // here.
    WriteRecord(BLEConstants::CMD_ENVIRONMENT_CHANGE_TEST, test.ToBytes(), std::move(callback),
                "激光试射测试已触发：将进行3次试射，每次间隔1秒，每次持续10ms", "激光试射测试触发失败");
}

// --- maintenance, status and data ---------------------------------------------------------------

void BLECommunicationManager::FactoryReset(BoolCallback callback) {
    if (!CheckConnection())
        return;
    // The request is a fixed single byte, 0x01. It has its own handler because WriteRecord logs
    // the same failure text for every failing status, whereas a missing permission gets its own
    // message here.
    SendFrame(
        MakeFrame(BLEConstants::CMD_FACTORY_RESET, BLEConstants::RW_WRITE, Bytes{0x01}),
        [this, callback = std::move(callback)](BLEResponse response) {
            const bool ok = response.Status == BLEConstants::STATUS_SUCCESS;
            // This test must come before the general failure branch, which would otherwise catch
            // the permission error as well. The callback gets false in both cases, so only the log
            // tells them apart.
            if (response.Status == BLEConstants::STATUS_PERMISSION_ERROR)
                LogError("恢复出厂设置失败：需要管理员权限");
            else if (!ok)
                LogError(fmt::format("恢复出厂设置失败, 状态码=0x{:02X}", response.Status));
            else
                Log("恢复出厂设置命令发送成功，设备将恢复出厂设置");
            // True means the device answered the command with a successful status; nothing here
            // waits for the reset to finish.
            if (callback)
                callback(ok);
        },
        "");
}

void BLECommunicationManager::ReadWorkMode(ReadCallback<Protocol::WorkModeSetting> callback) {
    ReadRecord(BLEConstants::CMD_WORK_MODE_SETTING, std::move(callback), &OnWorkModeSettingReceived,
               "读取工作模式: ");
}

void BLECommunicationManager::WriteWorkMode(Protocol::WorkModeSetting setting, BoolCallback callback) {
    WriteRecord(BLEConstants::CMD_WORK_MODE_SETTING, setting.ToBytes(), std::move(callback),
                "工作模式设置成功: " + setting.ToString(), "工作模式设置失败");
}

void BLECommunicationManager::ReadHardwareStatus(ReadCallback<Protocol::HardwareStatus> callback) {
    ReadRecord(BLEConstants::CMD_HARDWARE_STATUS, std::move(callback), &OnHardwareStatusReceived,
               "查询硬件状态: ");
}

void BLECommunicationManager::ReadDeviceInfo(ReadCallback<Protocol::DeviceInfo> callback) {
    ReadRecord(BLEConstants::CMD_DEVICE_INFO, std::move(callback), &OnDeviceInfoReceived, "查询设备信息: ");
}

// Writes take a DeviceInfoWrite while ReadDeviceInfo delivers a DeviceInfo, although both use the
// same command code. A record that was read therefore cannot be passed straight back; the write
// record has to be filled separately.
void BLECommunicationManager::WriteDeviceInfo(Protocol::DeviceInfoWrite deviceInfo, BoolCallback callback) {
    WriteRecord(BLEConstants::CMD_DEVICE_INFO, deviceInfo.ToBytes(), std::move(callback),
                "设备信息写入成功: " + deviceInfo.ToString(), "设备信息写入失败");
}

void BLECommunicationManager::ReadSensorData(ReadCallback<Protocol::SensorData> callback) {
    ReadRecord(BLEConstants::CMD_SENSOR_DATA, std::move(callback), &OnSensorDataReceived, "查询传感器数据: ");
}

} // namespace Zove::Bluetooth
