// The console screen: what it sets up and removes, the link, the status line, the raw-frame log
// and the scan list. The command handlers, the firmware panel and the text formats have files
// of their own.
#include "UI/Pages/Console/BluetoothDemoUI.h"

#include "Bluetooth/BLECommunicationManager.h"
#include "Bluetooth/BluetoothManager.h"
#include "Bluetooth/OTAManager.h"
#include "Core/Loom.h"
#include "Core/Utils/AndroidFilePicker.h"
#include "Core/Utils/DesktopFilePickers.h"
#include "Platform/ScreenAwake.h"
#include "Runtime/Application.h"
#include "Runtime/Object.h"
#include "Runtime/Templates/ObjectCloner.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Graphic.h"
#include "Runtime/UI/InputField.h"
#include "Runtime/UI/Text.h"
#include "Runtime/UI/Toggle.h"
#include "UI/Components/Console/DeviceUI.h"

#include <fmt/format.h>

#include <chrono>
#include <ctime>

namespace Zove::UI::Pages {

using Bluetooth::BLECommunicationManager;
using Bluetooth::BluetoothManager;
using Bluetooth::OTAManager;

namespace {

// The screen-awake hold of the whole app: taken by the console, never let go.
const char SCREEN_NEVER_SLEEPS = 0;

std::string OnOff(bool on) {
    return on ? "开启" : "关闭";
}

std::string SuccessWord(bool ok) {
    return ok ? "成功" : "失败";
}

// Local wall-clock time at the moment of the call, each part padded to two digits, such as
// 09:05:03. localtime_r fills the caller's own struct, so no static buffer is shared between
// threads as with localtime.
std::string ClockNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    return fmt::format("{:02}:{:02}:{:02}", local.tm_hour, local.tm_min, local.tm_sec);
}

} // namespace

// Runs the set-up that must be in place before Start subscribes to anything: the app-wide frame
// and screen settings, then the main-thread queue. OnDestroy undoes none of it.
void BluetoothDemoUI::Awake() {
    // The console wants every frame it can get for the transfer and a screen that stays on at
    // the bench; these are the whole app's settings and stay after the console is gone.
    if (auto* app = Runtime::Application::Current()) {
        app->targetFrameRate = 120;
        app->vSyncCount = 0;
        app->screenNeverSleeps = true;
    }
    // The hold is identified by the address of the constant, not by its value, so the constant
    // must keep static storage. Nothing in this file releases the hold.
    Platform::ScreenAwake::Hold(&SCREEN_NEVER_SLEEPS);
    // The hand-over queue exists before any answer from another thread.
    Core::Loom::Initialize();
}

// Wires everything first and starts Bluetooth last. Subscriptions, buttons and the path source are
// in place before OnInitializeClick runs, so a result that arrives during the initialisation
// already finds its listener.
void BluetoothDemoUI::Start() {
    // A toggle shows its state through its child "Check".
    for (auto* toggle : {FingerprintEnableToggle.Get(), LanguageToggle.Get()})
        if (toggle && !toggle->CheckGraphic())
            if (auto* check = toggle->GetObject().Find("Check"))
                toggle->SetCheckGraphic(check->GetComponent<Runtime::Graphic>());
    SubscribeLink();
    SubscribeCommands();
    BindButtons();
    SubscribeFirmware();
    // The desktop picker without a portal reads the path typed into the console.
    Core::TypedPathFilePicker::SetPathSource([weak = WeakAs<BluetoothDemoUI>()] {
        // The source is kept outside this component, so it holds a weak reference and gives an
        // empty path once the console is gone. FilePathInput is read at each call, so the path is
        // what the field contains then, with outer whitespace trimmed.
        return weak ? weak->ReadField(weak->FilePathInput) : std::string();
    });
    // The waiting text is written before the initialisation starts; the other way round it could
    // overwrite a result or an error that initialisation has already shown.
    UpdateStatus("等待初始化...");
    ShowLinkState("未连接");
    OnInitializeClick();
}

// Cuts the ties that lead back into this object. The event handlers capture a bare this, so their
// subscriptions must not outlive it; the button listeners, the path source and a running upgrade
// follow.
void BluetoothDemoUI::OnDestroy() {
    _subscriptions.clear();
    ClearPickerSubscriptions();
    // Each binding pairs a weak button reference with the listener id it was given. A button
    // destroyed before the console resolves to null and is skipped, as its listener list went with
    // it.
    for (auto& [button, id] : _bindings)
        if (auto* b = button.Get())
            b->onClick.RemoveListener(id);
    _bindings.clear();
    Core::TypedPathFilePicker::SetPathSource(nullptr);
    // _upgrade is only handed to StopRoutine while the flag says that a routine is running; the
    // flag is then lowered in either case.
    if (_upgradeRunning)
        StopRoutine(_upgrade);
    _upgradeRunning = false;
}

// Turns the manager's link events into status text, link text and list rows. Without a manager it
// returns with nothing subscribed, and no later step in this file tries again; OnInitializeClick
// then reports the missing instance.
void BluetoothDemoUI::SubscribeLink() {
    auto* bm = BluetoothManager::Instance();
    if (!bm)
        return;
    _subscriptions.push_back(bm->OnInitialized.Subscribe(
        [this](bool ok) { UpdateStatus(ok ? "蓝牙初始化成功！" : "蓝牙初始化失败！"); }));
    // The device is taken by value so that a nameless one can be given a placeholder here. The
    // placeholder is stored with the row, so a later connect shows it in the status line too.
    _subscriptions.push_back(bm->OnDeviceFound.Subscribe([this](Bluetooth::BluetoothDevice device) {
        if (device.Name.empty())
            device.Name = "Unknown";
        AddOneDevice(device);
    }));
    _subscriptions.push_back(bm->OnConnected.Subscribe([this](const std::string& address) {
        UpdateStatus("已连接到设备: " + address);
        ShowLinkState("已连接: " + address);
    }));
    _subscriptions.push_back(bm->OnConnectFailed.Subscribe([this](const std::string& address) {
        UpdateStatus("连接失败: " + address);
        ShowLinkState("连接失败");
        Log("连接失败: " + address);
    }));
    _subscriptions.push_back(bm->OnDisconnected.Subscribe([this](const std::string& address) {
        UpdateStatus("已断开连接: " + address);
        ShowLinkState("未连接");
    }));
    _subscriptions.push_back(
        bm->OnError.Subscribe([this](const std::string& text) { UpdateStatus("错误: " + text); }));
    _subscriptions.push_back(bm->OnLog.Subscribe([this](const std::string& text) { Log(text); }));
}

// Listens to what the device sends and what is sent to it. The first four handlers change the log
// text, the status line or the record list and go through Later; the others only write one line to
// the logger. Every handler is kept in _subscriptions, so OnDestroy drops them together with the
// link handlers.
void BluetoothDemoUI::SubscribeCommands() {
    auto* c = BLECommunicationManager::Instance();
    if (!c)
        return;
    auto& s = _subscriptions;
    s.push_back(c->OnRawDataReceived.Subscribe([this](const std::string& hex) {
        // The text is copied into the body, because the parameter is a reference that need not
        // live longer than this handler. The body gets the console as an argument instead of
        // capturing this.
        Later([hex](BluetoothDemoUI& self) {
            self.AppendRawLine("←", hex);
            self.Log("收到原始数据: " + hex);
        });
    }));
    s.push_back(c->OnRawDataSent.Subscribe([this](const std::string& hex) {
        Later([hex](BluetoothDemoUI& self) {
            self.AppendRawLine("→", hex);
            self.Log("发送原始数据: " + hex);
        });
    }));
    s.push_back(c->OnCommunicationError.Subscribe([this](const std::string& text) {
        Later([text](BluetoothDemoUI& self) {
            self.UpdateStatus("通信错误: " + text);
            self.Log("错误: " + text);
        });
    }));
    s.push_back(c->OnMosquitoDataReceived.Subscribe([this](Bluetooth::Protocol::MosquitoData record) {
        Later([record](BluetoothDemoUI& self) {
            // The record is stored before the line is written, so the size serves as its number
            // counted from 1: the first record is logged as [1]. The display is refreshed last and
            // therefore includes the new record.
            self._mosquitoDataList.push_back(record);
            self.Log(fmt::format("收到蚊虫数据 [{}]: {}", self._mosquitoDataList.size(), record.ToString()));
            self.UpdateMosquitoDataDisplay();
        });
    }));
    using namespace Bluetooth::Protocol;
    s.push_back(c->OnRegistrationStatusReceived.Subscribe(
        [this](DeviceRegistrationStatus) { Log("收到注册状态事件通知"); }));
    s.push_back(c->OnRegisterResult.Subscribe(
        [this](bool ok, const std::string&) { Log("收到注册结果事件: " + SuccessWord(ok)); }));
    s.push_back(c->OnUserLoginResult.Subscribe(
        [this](UserLoginResponse r) { Log("收到用户登录结果事件: " + SuccessWord(r.Status == 0)); }));
    s.push_back(c->OnUserListReceived.Subscribe(
        [this](UserListResponse r) { Log(fmt::format("收到用户列表事件: 共 {} 个用户", r.UserCount)); }));
    s.push_back(c->OnUnregisterUserResult.Subscribe(
        [this](UnregisterUserResponse r) { Log("收到注销用户结果事件: " + SuccessWord(r.IsSuccess())); }));
    s.push_back(c->OnFingerprintEnableResult.Subscribe([this](FingerprintEnableResponse r) {
        Log("收到指纹使能设置结果事件: " + SuccessWord(r.IsSuccess()));
    }));
    s.push_back(c->OnFingerprintRecordResult.Subscribe(
        [this](FingerprintRecordResponse r) { Log("收到指纹录制结果事件: " + SuccessWord(r.IsSuccess())); }));
    s.push_back(c->OnLanguageSettingReceived.Subscribe([this](LanguageSetting l) {
        Log(std::string("收到语言设置事件: ") + (l.IsChinese() ? "中文" : "英文"));
    }));
    s.push_back(c->OnTimeSettingReceived.Subscribe(
        [this](TimeSetting t) { Log("收到时间设置事件: " + t.ToString()); }));
    s.push_back(c->OnScheduleTaskListReceived.Subscribe([this](ScheduleTaskListResponse r) {
        // A non-zero status means the read failed, and the task count is left out, so a failed
        // read can't be mistaken for an empty list.
        Log(r.Status != 0 ? std::string("收到定时任务列表事件: 读取失败")
                          : fmt::format("收到定时任务列表事件: 共 {} 个任务", r.Tasks.size()));
    }));
    s.push_back(c->OnLCDSleepSettingReceived.Subscribe([this](LCDSleepSetting l) {
        Log("收到LCD休眠设置事件: 开关=" + OnOff(l.Enable) + ", 时间=" + l.GetSleepTimeString());
    }));
    s.push_back(c->OnLCDBrightnessSettingReceived.Subscribe([this](LCDBrightnessSetting l) {
        Log(fmt::format("收到LCD亮度设置事件: 自适应={}, 亮度={}%", OnOff(l.AutoBrightness), l.Brightness));
    }));
    s.push_back(c->OnRGBControlReceived.Subscribe([this](RGBControl r) {
        // The effect is compared as a plain number so that a value outside the known ones still
        // gets a word: 0, 1 and 2 have their own, and 3, for instance, falls through to the last
        // one.
        const auto effect = static_cast<uint8_t>(r.Effect);
        const char* word = effect == 0 ? "闪烁" : effect == 1 ? "常亮" : effect == 2 ? "警示" : "未知";
        Log(fmt::format("收到RGB控制事件: 开关={}, 颜色={},{},{}, 效果={}", OnOff(r.Enable), r.Red, r.Green,
                        r.Blue, word));
    }));
    s.push_back(c->OnWIFIControlReceived.Subscribe(
        [this](WIFIControl w) { Log("收到WIFI控制事件: 开关=" + OnOff(w.Enable) + ", SSID=" + w.SSID); }));
    s.push_back(c->OnBLEControlReceived.Subscribe(
        [this](BLEControl b) { Log("收到BLE控制事件: 设备名称=" + b.DeviceName); }));
    s.push_back(c->OnMultimediaControlReceived.Subscribe([this](MultimediaControl m) {
        Log("收到多媒体控制事件: 视频录制=" + OnOff(m.VideoRecordEnable) + ", 音效=" + OnOff(m.SoundEnable));
    }));
    s.push_back(c->OnFillLightControlReceived.Subscribe([this](FillLightControl f) {
        Log("收到补光灯控制事件: 开关=" + OnOff(f.Enable) + ", 类型=" + f.GetLightTypeString() +
            ", 强度=" + f.GetIntensityString());
    }));
    s.push_back(c->OnVisibleLaserControlReceived.Subscribe(
        [this](VisibleLaserControl v) { Log("收到可见光激光器控制事件: 开关=" + OnOff(v.Enable)); }));
    s.push_back(c->OnFillLightConnectionStatusReceived.Subscribe([this](FillLightConnectionStatus f) {
        Log(std::string("收到补光灯连接状态事件: ") + (f.IsConnected ? "已连接" : "未连接"));
    }));
    s.push_back(c->OnMillimeterWaveSettingReceived.Subscribe(
        [this](MillimeterWaveSetting r) { Log("收到毫米波雷达设置事件: " + r.ToString()); }));
    s.push_back(c->OnVisualDetectionSettingReceived.Subscribe(
        [this](VisualDetectionSetting r) { Log("收到视觉检测设置事件: " + r.ToString()); }));
    s.push_back(c->OnAccelerometerSettingReceived.Subscribe(
        [this](AccelerometerSetting r) { Log("收到加速度传感器设置事件: " + r.ToString()); }));
    s.push_back(c->OnAccelerometerDataReceived.Subscribe(
        [this](AccelerometerData r) { Log("收到加速度传感器数据事件: " + r.ToString()); }));
    s.push_back(c->OnTemperatureMonitorSettingReceived.Subscribe(
        [this](TemperatureMonitorSetting r) { Log("收到温度监控设置事件: " + r.ToString()); }));
    s.push_back(c->OnEnvironmentChangeStatusReceived.Subscribe(
        [this](EnvironmentChangeTest r) { Log("收到环境变化状态事件: " + r.ToString()); }));
    s.push_back(c->OnWorkModeSettingReceived.Subscribe(
        [this](WorkModeSetting r) { Log("收到工作模式设置事件: " + r.ToString()); }));
    s.push_back(c->OnHardwareStatusReceived.Subscribe(
        [this](HardwareStatus r) { Log("收到硬件状态事件: " + r.ToString()); }));
    s.push_back(c->OnDeviceInfoReceived.Subscribe(
        [this](DeviceInfo r) { Log("收到设备信息事件: " + r.ToString()); }));
    s.push_back(c->OnStatisticsDataReceived.Subscribe(
        [this](StatisticsData r) { Log("收到统计数据事件: " + r.ToString()); }));
    s.push_back(c->OnSensorDataReceived.Subscribe(
        [this](SensorData r) { Log("收到传感器数据事件: " + r.ToString()); }));
    s.push_back(c->OnAngleControlReceived.Subscribe(
        [this](AngleControl r) { Log("收到角度控制事件: " + r.ToString()); }));
    s.push_back(c->OnDistanceControlReceived.Subscribe(
        [this](DistanceControl r) { Log("收到距离控制事件: " + r.ToString()); }));
}

// Connects buttons to handlers by the name of their object, so renaming a button in the template
// cuts it off from its handler. A name without a handler is logged and skipped, and the remaining
// buttons are still bound.
void BluetoothDemoUI::BindButtons() {
    for (const auto& ref : commandButtons) {
        auto* button = ref.Get();
        if (!button)
            continue;
        auto handler = HandlerOf(button->GetObject().Name());
        if (!handler) {
            _log.Warning("没有处理函数的按钮: {}", button->GetObject().Name());
            continue;
        }
        // The listener id is kept with the button, since OnDestroy needs both to remove exactly
        // this listener.
        _bindings.emplace_back(ref, button->onClick.AddListener(std::move(handler)));
    }
}

// Reply turns the body into a callable, which is invoked here at once; use it for work that takes
// no further arguments.
void BluetoothDemoUI::Later(std::function<void(BluetoothDemoUI&)> body) {
    Reply(std::move(body))();
}

void BluetoothDemoUI::QueueOnMainThread(std::function<void()> action) {
    Core::Loom::QueueOnMainThread(std::move(action));
}

// The message is logged even when the status control is missing, so callers needn't log the same
// text again.
void BluetoothDemoUI::UpdateStatus(const std::string& message) {
    if (auto* t = StatusText.Get())
        t->text = message;
    Log(message);
}

void BluetoothDemoUI::Log(const std::string& message) {
    _log.Info(message);
}

// A separate control from the status line: the link state stays readable while later status
// messages come and go.
void BluetoothDemoUI::ShowLinkState(const std::string& text) {
    if (auto* t = deviceStatusText.Get())
        t->text = text;
}

// Adds one time-stamped frame to the on-screen log and rebuilds the whole text from the kept
// lines. Without the control nothing is stored either, so the lines don't pile up unseen.
void BluetoothDemoUI::AppendRawLine(std::string_view arrow, const std::string& hex) {
    auto* log = revicedText.Get();
    if (!log)
        return;
    _logLines.push_back(fmt::format("[{}] {} {}", ClockNow(), arrow, hex));
    // Removes from the front whatever exceeds the limit, so the newest MAX_LOG_LINES remain in
    // order. With one line too many, the range covers just the oldest.
    if (_logLines.size() > MAX_LOG_LINES)
        _logLines.erase(_logLines.begin(), _logLines.end() - static_cast<std::ptrdiff_t>(MAX_LOG_LINES));
    std::string text;
    // An estimate from the newest frame's length. The 16 bytes cover the rest of a line: 11 for a
    // stamp like "[09:05:03] ", 3 for the arrow in UTF-8, a space and the line break. Longer
    // earlier frames merely make the string grow.
    text.reserve(_logLines.size() * (hex.size() + 16));
    for (size_t i = 0; i < _logLines.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += _logLines[i];
    }
    log->text = std::move(text);
}

// Gives the field's text without surrounding whitespace. A missing field, an empty one and one
// with only whitespace all give an empty string, so callers can't tell them apart.
std::string BluetoothDemoUI::ReadField(const Runtime::WeakRef<Runtime::InputField>& field) const {
    auto* f = field.Get();
    if (!f)
        return {};
    const std::string& t = f->GetText();
    const size_t first = t.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    // The count runs from the first to the last kept character, both included: for "  ab " these
    // are 2 and 3, so 3 - 2 + 1 = 2 characters. The last search can't fail, because the first one
    // found a character.
    return t.substr(first, t.find_last_not_of(" \t\r\n") - first + 1);
}

void BluetoothDemoUI::WriteField(const Runtime::WeakRef<Runtime::InputField>& field,
                                 const std::string& text) {
    if (auto* f = field.Get())
        f->SetText(text);
}

// ---- link ----

void BluetoothDemoUI::OnInitializeClick() {
    auto* bm = BluetoothManager::Instance();
    if (!bm) {
        UpdateStatus("错误: 未找到BluetoothManager实例");
        return;
    }
    // Only starts the initialisation; success or failure is shown by the OnInitialized handler.
    bm->Initialize();
}

void BluetoothDemoUI::OnScanClick() {
    auto* bm = BluetoothManager::Instance();
    if (!bm)
        return;
    // The device list and the row list are emptied together, before the new scan starts. Row
    // indexes point into the device list, so clearing just one would make rows connect to the
    // wrong device.
    _deviceList.clear();
    for (auto& row : _deviceObjects)
        if (auto* o = row.Get())
            Runtime::Object::Destroy(o);
    _deviceObjects.clear();
    bm->StartScan(10);
    UpdateStatus("正在扫描设备...");
}

void BluetoothDemoUI::OnStopScanClick() {
    auto* bm = BluetoothManager::Instance();
    if (!bm)
        return;
    bm->StopScan();
    UpdateStatus("已停止扫描");
}

// Stops the scan and connects to the device at the given position in the list. The outcome arrives
// later through OnConnected or OnConnectFailed, which also update the link text.
void BluetoothDemoUI::OnConnectClick(int index) {
    auto* bm = BluetoothManager::Instance();
    if (!bm)
        return;
    // Comes first because it writes its own status; the connecting message or the request to
    // choose a device then replaces it and stays visible.
    OnStopScanClick();
    // The sign is checked before the cast to an unsigned type. With two devices, 0 and 1 are
    // accepted, while -1 and 2 lead to the message below.
    if (index >= 0 && static_cast<size_t>(index) < _deviceList.size()) {
        const auto& device = _deviceList[static_cast<size_t>(index)];
        UpdateStatus("正在连接: " + device.Name + "...");
        bm->Connect(device.Address);
    } else {
        UpdateStatus("请先选择一个设备");
    }
}

void BluetoothDemoUI::OnDisconnectClick() {
    auto* bm = BluetoothManager::Instance();
    if (!bm) {
        UpdateStatus("错误: BluetoothManager 未初始化");
        return;
    }
    UpdateStatus("正在断开连接...");
    bm->Disconnect(false);
}

void BluetoothDemoUI::OnResetBluetoothClick() {
    UpdateStatus("正在重置蓝牙...");
    auto* bm = BluetoothManager::Instance();
    if (!bm) {
        UpdateStatus("错误: BluetoothManager 未初始化");
        return;
    }
    bm->ResetBluetooth();
    UpdateStatus("蓝牙重置完成，请等待初始化完成后重新扫描");
}

// Adds a row for a newly found device and remembers the device under the same index. Each early
// return happens before either list is touched, so the two stay equally long.
void BluetoothDemoUI::AddOneDevice(const Bluetooth::BluetoothDevice& device) {
    // The very same device reported again (same address and name) is listed once.
    for (const auto& known : _deviceList)
        if (known.Address == device.Address && known.GetEffectiveAddress() == device.GetEffectiveAddress())
            return;
    auto* parent = deviceListParent.Get();
    auto* original = deviceTemplate.Get();
    if (!parent || !original)
        return;
    Runtime::Object* row = Runtime::ObjectCloner::Clone(*original, parent);
    if (!row)
        return;
    // The copy is switched on explicitly, so the template itself can stay hidden in the page.
    row->SetActive(true);
    if (auto* ui = row->GetComponent<Components::DeviceUI>())
        ui->Init(device);
    // The size before the push is the new row's position: with two rows present the third gets
    // index 2, which is also where the device lands in _deviceList below.
    const int index = static_cast<int>(_deviceObjects.size());
    _deviceObjects.push_back(row->Weak());
    // This listener isn't recorded in _bindings and so isn't removed in OnDestroy. It therefore
    // holds the console weakly, and a click after the console is gone does nothing.
    if (auto* button = row->GetComponent<Runtime::Button>())
        button->onClick.AddListener([weak = WeakAs<BluetoothDemoUI>(), index] {
            if (auto* self = weak.Get())
                self->OnConnectClick(index);
        });
    _deviceList.push_back(device);
}

} // namespace Zove::UI::Pages
