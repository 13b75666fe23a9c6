/*
 * Runs the BLE link as a state machine made of flags, attempt ids and delayed calls, with results
 * reported through events. Initialisation comes first: a scan or connect asked for too early is
 * stored and run once the central reports success. A scan fills the device list and connects by
 * itself when the aimed MAC turns up; the first characteristic found completes the link, and
 * readiness is announced half a second later. A link loss clears the state, raises OnDisconnected
 * and, while a MAC is aimed at, leads to a new scan. A reset drops the link and initialises the
 * central again.
 */
#include "Bluetooth/BluetoothManager.h"

#include "Bluetooth/BLECommunicationManager.h"
#include "Core/Loom.h"
#include "Runtime/Object.h"
#include "Runtime/Scheduler.h"
#include "Runtime/Time.h"
#include "UI/Components/ToastUI.h"
#include "UI/UIManager.h"

#include <algorithm>
#include <cctype>
#include <exception>

namespace Zove::Bluetooth {

namespace {
constexpr double ADAPTER_WATCH_INTERVAL = 2.0;
constexpr double READY_DELAY = 0.5;
constexpr double PENDING_CONNECT_DELAY = 0.5;
constexpr double CLEANUP_DELAY = 0.5;
constexpr double RESCAN_DELAY = 1.0;
constexpr float FORCED_RESCAN_SECONDS = 10.0f;
constexpr float RECONNECT_SCAN_SECONDS = 10.0f;
constexpr float PENDING_CONNECT_SCAN_SECONDS = 999.0f;
constexpr double GO_HOME_DELAY = 1.0;
constexpr double REINIT_DELAY = 1.0;

const char* TrueFalse(bool v) {
    return v ? "True" : "False";
}
} // namespace

BluetoothManager::BluetoothManager(std::shared_ptr<Platform::IBleCentral> central,
                                   std::shared_ptr<Platform::IBluetoothAdapter> adapter)
    : _central(std::move(central)), _adapter(std::move(adapter)) {}

std::string BluetoothManager::Upper(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

void BluetoothManager::Log(std::string_view message) {
    _log.Info(message);
    OnLog.Raise(std::string(message));
}

// --- lifecycle ----------------------------------------------------------------------------------

void BluetoothManager::Awake() {
    // A second instance destroys its object and leaves _registered false, which turns Start,
    // Update and OnDestroy into no-ops for it.
    if (!RegisterInstance(this)) {
        Runtime::Object::Destroy(&GetObject());
        return;
    }
    _registered = true;
    // Subscribed first, so it runs before every other handler of the link loss.
    _ownDisconnected =
        OnDisconnected.Subscribe(Guard([this](const std::string&) { OwnDisconnectedHandler(); }));
    _adapterWatch = StartRoutine(AdapterWatch());
}

void BluetoothManager::Start() {
    if (_registered)
        Initialize();
}

// Counts down the connection time-out by frame time. When it runs out, only the waiting state
// ends: _pendingAttempt stays set, so OnAttemptCharacteristic can still complete the link if the
// central gets there late.
void BluetoothManager::Update() {
    if (!_registered || !_isConnecting)
        return;
    _connectionTimer -= static_cast<float>(Runtime::Time::deltaTime());
    if (_connectionTimer > 0.0f)
        return;
    const std::string address = _connectingAddress;
    _isConnecting = false;
    _connectingAddress.clear();
    Log("连接超时: " + address);
    OnConnectFailed.Raise(address);
    OnError.Raise("连接超时: 无法连接到设备 " + address);
}

void BluetoothManager::OnDestroy() {
    if (!_registered)
        return;
    _ownDisconnected.Reset();
    StopRoutine(_adapterWatch);
}

// --- delayed calls ------------------------------------------------------------------------------

Runtime::Task<> BluetoothManager::DelayedCall(double seconds, std::function<void()> action) {
    co_await Runtime::WaitSeconds(seconds);
    action();
}

// A slot holds at most one waiting call: scheduling again drops the earlier one and restarts the
// wait from zero.
void BluetoothManager::Schedule(Runtime::Task<>& slot, double seconds, std::function<void()> action) {
    Cancel(slot);
    slot = StartRoutine(DelayedCall(seconds, std::move(action)));
}

void BluetoothManager::Cancel(Runtime::Task<>& slot) {
    if (slot.IsValid())
        StopRoutine(slot);
    slot = {};
}

void BluetoothManager::CancelAllScheduled() {
    for (auto* slot : {&_stopScanCall, &_delayedScanCall, &_cleanupCall, &_readyCall, &_pendingConnectCall,
                       &_goHomeCall, &_reinitCall})
        Cancel(*slot);
}

// --- adapter and initialisation -----------------------------------------------------------------

Platform::AdapterState BluetoothManager::QueryAdapter() {
    // A missing adapter object counts as no Bluetooth at all, while a query that throws counts as
    // switched off, so CheckAdapter treats it like a real switch-off.
    try {
        return _adapter ? _adapter->Query() : Platform::AdapterState::NoAdapter;
    } catch (const std::exception& e) {
        Log(std::string("检查蓝牙状态异常: ") + e.what());
        return Platform::AdapterState::Off;
    }
}

// The first check comes after two intervals, about 4 s, which leaves time for the initialisation
// begun in Start; later checks follow at 2 s intervals.
Runtime::Task<> BluetoothManager::AdapterWatch() {
    co_await Runtime::WaitSeconds(ADAPTER_WATCH_INTERVAL);
    co_await Runtime::WaitSeconds(ADAPTER_WATCH_INTERVAL);
    for (;;) {
        CheckAdapter();
        co_await Runtime::WaitSeconds(ADAPTER_WATCH_INTERVAL);
    }
}

// Acts on changes only, by comparing with _wasBtOn. That starts as false, so an adapter found on
// at the first check counts as just switched on and is initialised unless Start has already done
// so. While it stays on, a failed initialisation is not tried again from here.
void BluetoothManager::CheckAdapter() {
    const bool on = QueryAdapter() == Platform::AdapterState::On;
    if (on && !_wasBtOn) {
        if (!_isInitialized) {
            Log("检测到蓝牙已开启，自动初始化...");
            Initialize();
        }
    } else if (!on && _wasBtOn) {
        Log("检测到蓝牙已关闭，清理状态...");
        if (_isConnected)
            Disconnect(false);
        if (_isScanning)
            StopScan();
        AbandonAttempt();
        ForgetPending();
        _isInitialized = false;
        _isFullyInitialized = false;
        OnInitialized.Raise(false);
    }
    _wasBtOn = on;
}

void BluetoothManager::ForgetPending() {
    _pendingStartScan = false;
    _pendingScanTimeout = 0.0f;
    _pendingConnectAddress.clear();
    Cancel(_pendingConnectCall);
}

void BluetoothManager::Initialize() {
    if (_isInitialized) {
        Log("蓝牙已经初始化");
        OnInitialized.Raise(true);
        return;
    }
    Log("正在初始化蓝牙...");
    switch (QueryAdapter()) {
    case Platform::AdapterState::NoAdapter:
        OnError.Raise("设备不支持蓝牙");
        OnInitialized.Raise(false);
        return;
    case Platform::AdapterState::Off:
        Log("蓝牙未开启，仅提示用户手动开启蓝牙");
        UI::Components::ToastUI::Show("100334");
        // Stored requests are dropped, so switching Bluetooth on later does not start a scan or
        // connection asked for long before.
        ForgetPending();
        OnError.Raise("蓝牙未开启");
        OnInitialized.Raise(false);
        return;
    case Platform::AdapterState::On:
        break;
    }
    Log("蓝牙已开启");
    // Must be false until the central succeeds, as OnPluginError uses it to tell a failed start
    // from an error while running.
    _isFullyInitialized = false;
    _central->Initialize(true, false, Guard([this] { OnPluginInitialized(true); }),
                         Guard([this](const std::string& text) { OnPluginError(text); }), true);
}

// Sets the flags before raising the event, so handlers can scan or connect at once. Then the
// stored scan runs immediately and the stored connection 0.5 s after it; both are cleared before
// use so that they run once.
void BluetoothManager::OnPluginInitialized(bool logSuccess) {
    _isInitialized = true;
    _isFullyInitialized = true;
    if (logSuccess)
        Log("蓝牙初始化成功");
    OnInitialized.Raise(true);
    if (_pendingStartScan) {
        _pendingStartScan = false;
        Log(fmt::format("执行待处理的扫描，超时: {}秒", _pendingScanTimeout));
        StartScan(_pendingScanTimeout);
    }
    if (!_pendingConnectAddress.empty()) {
        std::string address = std::move(_pendingConnectAddress);
        _pendingConnectAddress.clear();
        Schedule(_pendingConnectCall, PENDING_CONNECT_DELAY, [this, address] {
            Log("执行待处理的连接: " + address);
            Connect(address);
        });
    }
}

// Sorts errors three ways. "Service not found" is only a warning and counts as success, whenever
// it comes. After a successful start other errors raise OnError alone; before it they also raise
// OnInitialized(false).
void BluetoothManager::OnPluginError(const std::string& text) {
    if (text.find("Service not found") != std::string::npos) {
        Log("蓝牙初始化警告: " + text);
        Log("继续初始化...");
        OnPluginInitialized(false);
        return;
    }
    if (_isFullyInitialized) {
        Log("蓝牙运行时错误: " + text);
        OnError.Raise(text);
        return;
    }
    Log("蓝牙初始化失败: " + text);
    OnError.Raise("初始化失败: " + text);
    OnInitialized.Raise(false);
}

// --- scanning -----------------------------------------------------------------------------------

void BluetoothManager::StartScan(float timeout) {
    if (!_isInitialized) {
        Log("蓝牙未初始化，自动触发初始化流程...");
        _pendingStartScan = true;
        _pendingScanTimeout = timeout;
        Initialize();
        return;
    }
    if (_isScanning) {
        Log("已经在扫描中，先停止当前扫描...");
        StopScan();
    }
    // Disconnect may only begin the process here: with a communication manager present, the link
    // is closed when the callback of its notice runs. Hence the wait before scanning.
    if (_isConnected) {
        Log("警告: 扫描时仍处于连接状态，先断开连接...");
        Disconnect(false);
        // The requested time-out is not used here, and no scan-start event is raised.
        Schedule(_delayedScanCall, RESCAN_DELAY, [this] {
            Log("延迟扫描开始...");
            BeginScan();
            Schedule(_stopScanCall, FORCED_RESCAN_SECONDS, [this] { StopScan(); });
        });
        return;
    }
    _discoveredDevices.clear();
    // Set before the central starts, because OnScanReport ignores reports while it is false.
    _isScanning = true;
    Log(fmt::format("开始扫描蓝牙设备 (超时: {}秒)...", timeout));
    OnStartScan.Raise();
    _central->Scan(Guard([this](const Platform::BleScanReport& r) { OnScanReport(r); }));
    Schedule(_stopScanCall, timeout, [this] { StopScan(); });
}

void BluetoothManager::BeginScan() {
    _discoveredDevices.clear();
    _isScanning = true;
    _central->Scan(Guard([this](const Platform::BleScanReport& r) { OnScanReport(r); }));
}

// Without a running scan this returns before the cancels, so a delayed scan that is still waiting
// survives the call. With one, the stop timer goes too and cannot cut a later scan short.
void BluetoothManager::StopScan() {
    if (!_isScanning)
        return;
    _isScanning = false;
    OnStopScan.Raise();
    Cancel(_stopScanCall);
    Cancel(_delayedScanCall);
    _central->StopScan();
    Log("停止扫描蓝牙设备");
}

// Keeps one list entry per device, keyed by the upper-cased MAC from manufacturer bytes 2 to 7, or
// by the central's address if there are fewer than 8 bytes. Data 01 02 A1 B2 C3 D4 E5 F6 gives
// A1:B2:C3:D4:E5:F6.
void BluetoothManager::OnScanReport(const Platform::BleScanReport& report) {
    if (!_isScanning)
        return;
    const auto mac = BluetoothDevice::ParseMacFromBytes(report.manufacturerData);
    const std::string effective = Upper(mac ? *mac : report.address);
    auto known =
        std::find_if(_discoveredDevices.begin(), _discoveredDevices.end(),
                     [&](const BluetoothDevice& d) { return Upper(d.GetEffectiveAddress()) == effective; });
    if (known != _discoveredDevices.end()) {
        known->Rssi = report.rssi;
    } else {
        if (report.name.empty() || report.name == "No Name" || report.name == "Unknown")
            return;
        _discoveredDevices.emplace_back(report.address, report.name, report.rssi, report.manufacturerData);
        OnDeviceFound.Raise(_discoveredDevices.back());
    }
    // The aim is compared by MAC, but the connection uses the address the central reported, which
    // can differ from it.
    if (!_isConnected && !aimMac.empty() && Upper(aimMac) == effective) {
        StopScan();
        Connect(report.address);
    }
}

// --- connecting ---------------------------------------------------------------------------------

void BluetoothManager::Connect(const std::string& deviceAddress) {
    if (!_isInitialized) {
        Log("蓝牙未初始化，自动触发初始化流程...");
        _pendingStartScan = true;
        _pendingScanTimeout = PENDING_CONNECT_SCAN_SECONDS;
        _pendingConnectAddress = deviceAddress;
        Initialize();
        return;
    }
    if (_isConnected) {
        OnError.Raise("已连接到设备，请先断开连接");
        return;
    }
    if (_isConnecting)
        Log("取消之前的连接尝试: " + _connectingAddress);
    // Whatever attempt is still open at the central (in progress or timed out) is cancelled there.
    AbandonAttempt();
    Log("正在连接设备: " + deviceAddress);
    _isConnecting = true;
    _connectingAddress = Upper(deviceAddress);
    _connectionTimer = ConnectionTimeout;
    // Ids start at 1, which leaves 0 to mean no attempt. The callbacks below capture the id by
    // value, so one from attempt 1 no longer matches once attempt 2 is pending.
    const uint64_t attempt = ++_attemptSeq;
    _pendingAttempt = attempt;
    _pendingAttemptAddress = deviceAddress;
    _central->Connect(
        deviceAddress, Guard([this, attempt](const std::string& address) {
            if (attempt == _pendingAttempt)
                Log("设备连接成功: " + address);
        }),
        Guard([this, attempt](const std::string&, const std::string& service) {
            if (attempt == _pendingAttempt)
                Log("[BLE-DEBUG] 发现服务: " + service);
        }),
        Guard(
            [this, attempt](const std::string& address, const std::string& service, const std::string& chr) {
                if (attempt == _pendingAttempt)
                    Log("[BLE-DEBUG] 发现特征: Service=" + service + ", Char=" + chr);
                OnAttemptCharacteristic(attempt, address);
            }),
        Guard([this, attempt](const std::string& address) { OnAttemptDisconnected(attempt, address); }));
}

// Closes the pending attempt at the central, including one that has timed out. The id goes to 0
// before the disconnect, so callbacks that this provokes match nothing and raise no
// OnConnectFailed.
void BluetoothManager::AbandonAttempt() {
    if (_pendingAttempt != 0) {
        const std::string address = _pendingAttemptAddress;
        _pendingAttempt = 0;
        _pendingAttemptAddress.clear();
        _central->Disconnect(address, nullptr);
    }
    _isConnecting = false;
    _connectingAddress.clear();
}

void BluetoothManager::OnAttemptCharacteristic(uint64_t attempt, const std::string& address) {
    if (attempt != _pendingAttempt)
        return; // abandoned, or a later characteristic of the live link
    if (_isConnected) {
        // Never two links: a completion while another link is up is dropped at the central.
        _pendingAttempt = 0;
        _central->Disconnect(address, nullptr);
        return;
    }
    CompleteConnection(attempt, address);
}

// Moves the id from pending to link: attempt 3 leaves _pendingAttempt at 0 and _linkAttempt at 3,
// so further characteristics are ignored and a later disconnect callback with 3 is taken as loss
// of the link.
void BluetoothManager::CompleteConnection(uint64_t attempt, const std::string& address) {
    _isConnecting = false;
    _connectingAddress.clear();
    _pendingAttempt = 0;
    _pendingAttemptAddress.clear();
    _linkAttempt = attempt;
    _isConnected = true;
    _connectedPluginAddress = address;
    _connectedDeviceAddress = Upper(address);
    _connectedDeviceMacAddress.clear();
    // Looks up the broadcast MAC by the central's address. It stays empty for a device that is not
    // in the list, and ChangeAimMac then compares the address instead.
    for (const auto& d : _discoveredDevices) {
        if (Upper(d.Address) == _connectedDeviceAddress) {
            _connectedDeviceMacAddress = Upper(d.GetEffectiveAddress());
            break;
        }
    }
    OnConnected.Raise(address);
    isSwitchingDevice = false;
    _central->RequestMtu(address, REQUESTED_MTU, Guard([this](const std::string&, int granted) {
                             Log(fmt::format("MTU 协商完成: {} 字节", granted));
                         }));
    _central->RequestHighConnectionPriority();
    Log("已请求高优先级 BLE 连接");
    Schedule(_readyCall, READY_DELAY, [this, attempt] {
        if (!_isConnected || _linkAttempt != attempt)
            return; // the link went away meanwhile
        Log("蓝牙连接已就绪，可以开始通信");
        OnConnectedSuccess.Raise();
    });
}

// Sorts a disconnect callback by attempt id and address. While connecting, it means the attempt
// failed; for the current link, it means the link was lost. Callbacks that come after ClearLink
// has reset _linkAttempt end in the log line, so the app's own disconnect is not announced a
// second time.
void BluetoothManager::OnAttemptDisconnected(uint64_t attempt, const std::string& address) {
    const std::string upper = Upper(address);
    if (attempt == _pendingAttempt && _isConnecting && upper == _connectingAddress) {
        _isConnecting = false;
        _connectingAddress.clear();
        _pendingAttempt = 0;
        _pendingAttemptAddress.clear();
        Log("连接失败: " + address);
        OnConnectFailed.Raise(address);
        return;
    }
    if (attempt == _pendingAttempt) {
        _pendingAttempt = 0; // a timed-out attempt that the central gave up too
        _pendingAttemptAddress.clear();
    }
    if (attempt == _linkAttempt && _isConnected && upper == _connectedDeviceAddress) {
        ClearLink();
        Log("设备断开连接: " + address);
        OnDisconnected.Raise(address);
        CleanupAfterDisconnect();
        return;
    }
    Log(fmt::format("收到未处理的断开回调: {}, 当前连接状态: IsConnected={}", address,
                    TrueFalse(_isConnected)));
}

// --- disconnecting ------------------------------------------------------------------------------

void BluetoothManager::ClearLink() {
    _isConnected = false;
    _connectedDeviceAddress.clear();
    _connectedDeviceMacAddress.clear();
    _linkAttempt = 0;
    Cancel(_readyCall);
}

// Works in two steps: the device is notified, and the BLE link is closed when that callback runs,
// whether the notice succeeded or not. Until then IsConnected() stays true. backHome is stored
// even when nothing is connected.
void BluetoothManager::Disconnect(bool backHome) {
    needBackHome = backHome;
    if (!_isConnected) {
        Log("当前没有连接的设备");
        return;
    }
    const std::string address = _connectedDeviceAddress;
    Log("正在断开连接: " + address);
    if (_isScanning)
        StopScan();
    AbandonAttempt();
    auto* comm = BLECommunicationManager::Instance();
    Log(std::string("检查BLECommunicationManager: Instance=") + (comm ? "存在" : "null"));
    if (comm) {
        Log("发送断开命令(0x70)到设备...");
        comm->Disconnect(Guard([this, address](bool ok) {
            Log(std::string("断开命令发送结果: ") + (ok ? "成功" : "失败"));
            PerformBLEDisconnect(address);
        }));
    } else {
        Log("BLECommunicationManager.Instance 为 null，跳过0x70命令，直接断开BLE");
        PerformBLEDisconnect(address);
    }
}

void BluetoothManager::PerformBLEDisconnect(const std::string& address) {
    // The link may have dropped while the notice was under way; OnAttemptDisconnected has then
    // raised the event and cleaned up.
    if (!_isConnected)
        return;
    Log("执行BLE断开: " + address);
    _central->Disconnect(_connectedPluginAddress,
                         Guard([this](const std::string& a) { Log("BLE断开连接回调: " + a); }));
    ClearLink();
    OnDisconnected.Raise(address);
    Schedule(_cleanupCall, CLEANUP_DELAY, [this] { CleanupAfterDisconnect(); });
}

void BluetoothManager::CleanupAfterDisconnect() {
    Log("执行断开连接后的清理...");
    StopScan();
    Cancel(_stopScanCall);
    _discoveredDevices.clear();
    Log("断开连接清理完成，可以开始新的扫描");
    // An aimed MAC is what keeps reconnection going: the scan finds it and OnScanReport connects.
    // The connection test covers a link made during the cleanup delay.
    if (!aimMac.empty() && !_isConnected)
        StartScan(RECONNECT_SCAN_SECONDS);
}

// Treats needBackHome as good for one disconnect: it goes back to true at the end, so a
// Disconnect(false) suppresses the return home only once.
void BluetoothManager::OwnDisconnectedHandler() {
    _isConnected = false;
    if (isSwitchingDevice) {
        // The switch's Disconnect(false) must not outlive it.
        needBackHome = true;
        return;
    }
    if (needBackHome) {
        Schedule(_goHomeCall, GO_HOME_DELAY, [] {
            auto* ui = UI::UIManager::Instance();
            if (!ui)
                return;
            if (ui->nowPageName != UI::UIManager::PageName::homePage || !ui->nowPage)
                ui->OpenMainPage(UI::UIManager::PageName::homePage);
        });
    }
    needBackHome = true;
}

// --- aiming and reset ---------------------------------------------------------------------------

bool BluetoothManager::ChangeAimMac(const std::string& mac) {
    // Stored before any disconnect, so the reconnection scan after it looks for the new MAC. An
    // empty one just ends the aiming: the current link stays up.
    aimMac = mac;
    if (mac.empty())
        return false;
    if (_isConnected) {
        const std::string& linked =
            _connectedDeviceMacAddress.empty() ? _connectedDeviceAddress : _connectedDeviceMacAddress;
        // True is returned only here, when the wanted device is already linked; false covers both
        // an empty MAC and a scan just requested.
        if (Upper(mac) == Upper(linked))
            return true;
        // Must be set before Disconnect, because OwnDisconnectedHandler reads it to skip the
        // return home.
        isSwitchingDevice = true;
        Disconnect(false);
    }
    StartScan(RECONNECT_SCAN_SECONDS);
    return false;
}

// Notifies the device, closes the link, deinitialises the central and, 1 s after that is
// confirmed, initialises it again. The link state here is cleared without waiting for the answer
// to the notice.
void BluetoothManager::ResetBluetooth() {
    Log("开始完全重置蓝牙...");
    if (_isScanning)
        StopScan();
    auto* comm = BLECommunicationManager::Instance();
    if (_isConnected) {
        const std::string pluginAddress = _connectedPluginAddress;
        Log("重置蓝牙: 正在断开连接 " + _connectedDeviceAddress);
        auto drop = [this, pluginAddress] {
            _central->Disconnect(pluginAddress,
                                 Guard([this](const std::string& a) { Log("BLE断开连接回调: " + a); }));
        };
        if (comm) {
            Log("重置蓝牙: 发送断开命令(0x70)到设备...");
            comm->Disconnect(Guard([this, drop](bool ok) {
                Log(std::string("重置蓝牙: 断开命令发送结果: ") + (ok ? "成功" : "失败"));
                drop();
            }));
        } else {
            drop();
        }
        ClearLink();
    }
    // The transport forgets its work as on a link loss, though no link-loss event is raised.
    if (comm)
        comm->ForgetPendingWork();
    AbandonAttempt();
    // Has to come before the reinitialisation is scheduled, since it would cancel that slot too.
    CancelAllScheduled();
    _discoveredDevices.clear();
    _central->Deinitialize(Guard([this] {
        _isInitialized = false;
        Log("蓝牙已反初始化，准备重新初始化...");
        // Scheduling starts a routine, so it is passed to the main thread, whichever thread the
        // central calls back on.
        Core::Loom::QueueOnMainThread(
            Guard([this] { Schedule(_reinitCall, REINIT_DELAY, [this] { Reinitialize(); }); }));
    }));
}

// Handles success and failure itself instead of through OnPluginInitialized, and does not query
// the adapter first. "Service not found" again counts as success.
void BluetoothManager::Reinitialize() {
    Log("重新初始化蓝牙...");
    _central->Initialize(true, false, Guard([this] {
                             _isInitialized = true;
                             Log("蓝牙重新初始化成功，现在可以扫描设备了");
                             OnInitialized.Raise(true);
                         }),
                         Guard([this](const std::string& text) {
                             if (text.find("Service not found") != std::string::npos) {
                                 Log("蓝牙重新初始化警告，继续...");
                                 _isInitialized = true;
                                 Log("蓝牙重新初始化成功，现在可以扫描设备了");
                                 OnInitialized.Raise(true);
                                 return;
                             }
                             Log("蓝牙重新初始化失败: " + text);
                             OnError.Raise("重新初始化失败: " + text);
                         }),
                         false);
}

} // namespace Zove::Bluetooth
