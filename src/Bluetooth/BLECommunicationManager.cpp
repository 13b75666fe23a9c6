#include "Bluetooth/BLECommunicationManager.h"

#include "Bluetooth/BluetoothManager.h"
#include "Bluetooth/Protocol/BLEConstants.h"
#include "Bluetooth/Protocol/ProtocolText.h"
#include "Core/Loom.h"
#include "Runtime/Object.h"
#include "Runtime/Scheduler.h"
#include "Runtime/Time.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Components/ToastUI.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <optional>

namespace Zove::Bluetooth {

using Protocol::BLEConstants;
using Protocol::BLEFrame;
using Protocol::BLEResponse;
using Protocol::Bytes;
using Protocol::WireFormat;

namespace {

// Trimming keeps only this much of a buffer without any frame start.
constexpr size_t BUFFER_TRIM_THRESHOLD = 200;
constexpr size_t BUFFER_KEEP_ON_TRIM = 100;
// Raw-frame events show no more than this of a WiFi frame (it carries the password).
constexpr size_t WIFI_VISIBLE_BYTES = 5;

std::string Lower(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string MaskedHex(std::span<const uint8_t> bytes, size_t wifiStart) {
    std::string visible = WireFormat::ToHex(bytes.first(std::min(bytes.size(), wifiStart + WIFI_VISIBLE_BYTES)), "-");
    return bytes.size() > wifiStart + WIFI_VISIBLE_BYTES ? visible + "-**" : visible;
}

// Offset of the first AA 55 23 in `bytes`, or npos.
size_t FindWifiFrame(std::span<const uint8_t> bytes) {
    for (size_t i = 0; i + 2 < bytes.size(); ++i)
        if (bytes[i] == BLEConstants::FRAME_HEADER_1 && bytes[i + 1] == BLEConstants::FRAME_HEADER_2 &&
            bytes[i + 2] == BLEConstants::CMD_WIFI_CONTROL)
            return i;
    return std::string::npos;
}

} // namespace

// --- frame building without a link ------------------------------------------------------------

std::string BLECommunicationManager::GetStatusMessage(uint8_t status) {
    switch (status) {
    case BLEConstants::STATUS_SUCCESS: return "成功";
    case BLEConstants::STATUS_PARAM_ERROR: return "参数错误";
    case BLEConstants::STATUS_PERMISSION_ERROR: return "权限错误";
    case BLEConstants::STATUS_DEVICE_BUSY: return "设备忙";
    case BLEConstants::STATUS_CMD_NOT_SUPPORT: return "命令不支持";
    case BLEConstants::STATUS_DATA_CHECK_FAIL: return "数据校验失败";
    case BLEConstants::STATUS_TIMEOUT: return "超时";
    case BLEConstants::STATUS_DEVICE_ERROR: return "设备错误";
    default: return fmt::format("未知错误 (0x{:02X})", status);
    }
}

BLEFrame BLECommunicationManager::MakeFrame(uint8_t command, uint8_t readWrite, Bytes data) {
    BLEFrame frame;
    frame.Header1 = BLEConstants::FRAME_HEADER_1;
    frame.Header2 = BLEConstants::FRAME_HEADER_2;
    frame.Command = command;
    frame.ReadWrite = readWrite;
    frame.Length = static_cast<uint8_t>(data.size());
    frame.Data = std::move(data);
    return frame;
}

Bytes BLECommunicationManager::GetCommandBytes(uint8_t command, uint8_t readWrite, std::span<const uint8_t> data) {
    return MakeFrame(command, readWrite, Bytes(data.begin(), data.end())).ToBytes();
}

Bytes BLECommunicationManager::GetCommandBytes(uint8_t command, std::span<const uint8_t> data) {
    return GetCommandBytes(command, BLEConstants::RW_WRITE, data);
}

Bytes BLECommunicationManager::GetReadCommandBytes(uint8_t command) {
    return GetCommandBytes(command, BLEConstants::RW_READ, {});
}

std::string BLECommunicationManager::GetCommandHexString(uint8_t command, uint8_t readWrite,
                                                         std::span<const uint8_t> data) {
    return WireFormat::ToHex(GetCommandBytes(command, readWrite, data), "-");
}

Bytes BLECommunicationManager::GetFrameBytes(const BLEFrame& frame) { return frame.ToBytes(); }

// --- lifecycle ----------------------------------------------------------------------------------

void BLECommunicationManager::Awake() {
    if (!RegisterInstance(this)) {
        Runtime::Object::Destroy(&GetObject());
        return;
    }
    _registered = true;
}

void BLECommunicationManager::Start() {
    if (!_registered) return;
    Log("[BLECommunicationManager.Start] 开始执行...");
    auto* bm = BluetoothManager::Instance();
    if (!bm) {
        LogError("[BLECommunicationManager.Start] BluetoothManager.Instance 为 null！");
        return;
    }
    Log(fmt::format("[BLECommunicationManager.Start] BluetoothManager.Instance 存在，IsConnected={}",
                    bm->IsConnected() ? "True" : "False"));
    Listen(bm->OnConnectedSuccess, [this] { OnBluetoothConnected(); });
    Listen(bm->OnDisconnected, [this](const std::string& address) { OnBluetoothDisconnected(address); });
    Listen(bm->OnError, [this](const std::string& text) { OnBluetoothError(text); });
    Log("[BLECommunicationManager.Start] 事件订阅完成");
    if (bm->IsConnected()) {
        Log("[BLECommunicationManager.Start] 检测到蓝牙已连接，立即初始化通信...");
        if (AutoInitialize) InitializeCommunication();
    } else {
        Log("[BLECommunicationManager.Start] 蓝牙未连接，等待连接事件...");
    }
}

void BLECommunicationManager::Update() {
    if (!IsWaitingResponse) return;
    _responseTimer -= static_cast<float>(Runtime::Time::deltaTime());
    if (_responseTimer <= 0.0f) OnResponseTimeout();
}

void BLECommunicationManager::OnDestroy() {
    // Listen() subscriptions end with the component.
}

// --- logging ------------------------------------------------------------------------------------

void BLECommunicationManager::Log(std::string_view message) { _log.Info(message); }
void BLECommunicationManager::LogWarning(std::string_view message) { _log.Warning(message); }
void BLECommunicationManager::LogError(std::string_view message) {
    _log.Error(message);
    OnCommunicationError.Raise(std::string(message));
}

// --- link gate ----------------------------------------------------------------------------------

bool BLECommunicationManager::CheckConnection() {
    auto* bm = BluetoothManager::Instance();
    if (!bm) {
        LogError("BluetoothManager.Instance 为 null");
        UI::Components::LoadingUI::Hide();
        return false;
    }
    if (!bm->IsInitialized()) {
        Log("蓝牙未初始化，尝试自动初始化...");
        bm->Initialize();
        UI::Components::LoadingUI::Hide();
        return false;
    }
    if (!bm->IsConnected()) {
        LogError("蓝牙未连接");
        UI::Components::ToastUI::Show("100081");
        UI::Components::LoadingUI::Hide();
        return false;
    }
    return true;
}

// --- queue --------------------------------------------------------------------------------------

size_t BLECommunicationManager::QueueLength() const {
    std::lock_guard lock(_queueLock);
    return _commandQueue.size();
}

void BLECommunicationManager::SendFrame(BLEFrame frame, ResponseCallback callback, std::string description) {
    if (CheckConnection()) {
        EnqueueCommand(std::move(frame), std::move(callback), std::move(description));
        return;
    }
    LogError("[BLE-DEBUG] 蓝牙未就绪，无法发送指令: " + description);
    Complete(callback, BLEResponse{BLEConstants::STATUS_DEVICE_ERROR, {}});
}

void BLECommunicationManager::EnqueueCommand(BLEFrame frame, ResponseCallback callback, std::string description) {
    size_t length = 0;
    {
        std::lock_guard lock(_queueLock);
        _commandQueue.emplace_back(std::move(frame), std::move(callback), description);
        length = _commandQueue.size();
    }
    Log(fmt::format("指令已加入队列: {}, 当前队列长度: {}", description, length));
    ProcessCommandQueue();
}

void BLECommunicationManager::ProcessCommandQueue() {
    {
        std::lock_guard lock(_queueLock);
        if (_isProcessingQueue) return;
        _isProcessingQueue = true;
    }
    // Keeps sending until a reply is awaited: a write that failed at once (status 7) does not
    // stall the commands behind it, nor those its callback queued.
    for (;;) {
        std::optional<CommandTask> task;
        size_t remaining = 0;
        bool waiting = false;
        {
            std::lock_guard lock(_queueLock);
            if (_commandQueue.empty() || _queueHeld) break;
            if (IsWaitingResponse) {
                waiting = true;
            } else {
                task.emplace(std::move(_commandQueue.front()));
                _commandQueue.pop_front();
                remaining = _commandQueue.size();
            }
        }
        if (waiting) {
            Log("等待当前指令响应完成...");
            break;
        }
        Log(fmt::format("开始执行队列指令: {}, 剩余队列长度: {}", task->Description, remaining));
        SendFrameDirect(task->Frame, std::move(task->Callback));
    }
    std::lock_guard lock(_queueLock);
    _isProcessingQueue = false;
}

void BLECommunicationManager::HoldQueue() { _queueHeld = true; }

void BLECommunicationManager::ReleaseQueue() {
    if (!_queueHeld) return;
    _queueHeld = false;
    ProcessCommandQueue();
}

void BLECommunicationManager::ClearCommandQueue() {
    std::deque<CommandTask> dropped;
    {
        std::lock_guard lock(_queueLock);
        dropped.swap(_commandQueue);
    }
    Log(fmt::format("指令队列已清空，清除了 {} 个指令", dropped.size()));
}

// --- sending ------------------------------------------------------------------------------------

void BLECommunicationManager::SendFrameInternal(BLEFrame frame, ResponseCallback callback) {
    if (IsWaitingResponse && _pendingCallback) {
        // Never drop the callback of a command still in flight.
        LogWarning(fmt::format("直接发送替换了等待中的指令: 命令={:02X}", LastCommand));
        auto displaced = std::move(_pendingCallback);
        _pendingCallback = nullptr;
        IsWaitingResponse = false;
        Complete(displaced, BLEResponse{BLEConstants::STATUS_DEVICE_ERROR, {}});
    }
    SendFrameDirect(frame, std::move(callback));
}

void BLECommunicationManager::Complete(const ResponseCallback& callback, BLEResponse response) {
    _lastReplyStatus = response.Status;
    if (callback) callback(std::move(response));
}

void BLECommunicationManager::SendFrameDirect(const BLEFrame& frame, ResponseCallback callback) {
    if (!CheckConnection()) {
        LogError("[BLE-DEBUG] CheckConnection failed, invoking callback with error");
        Complete(callback, BLEResponse{BLEConstants::STATUS_DEVICE_ERROR, {}});
        return;
    }
    const Bytes bytes = frame.ToBytes();
    if (bytes.empty()) {
        Complete(callback, BLEResponse{BLEConstants::STATUS_DEVICE_ERROR, {}});
        return;
    }
    if (frame.Command == BLEConstants::CMD_SCHEDULE_TASK)
        Runtime::Log::Info("[SendFrame] 完整帧数据: " + WireFormat::ToHex(bytes, "-"));

    IsWaitingResponse = true;
    _responseTimer = ResponseTimeout;
    _pendingCallback = std::move(callback);
    LastCommand = frame.Command;
    {
        std::lock_guard lock(_bufferLock);
        _receiveBuffer.clear();
    }
    RaiseRawSent(bytes);

    auto* bm = BluetoothManager::Instance();
    try {
        bm->Central().Write(bm->ConnectedDeviceAddress(), Lower(ServiceUUID), Lower(WriteCharacteristicUUID), bytes,
                            true, nullptr);
    } catch (const std::exception& e) {
        LogError(std::string("发送帧异常: ") + e.what());
        IsWaitingResponse = false;
        auto pending = std::move(_pendingCallback);
        _pendingCallback = nullptr;
        Complete(pending, BLEResponse{BLEConstants::STATUS_DEVICE_ERROR, {}});
    }
}

void BLECommunicationManager::SendFrameWithoutResponse(const BLEFrame& frame) {
    if (!CheckConnection()) return;
    const Bytes bytes = frame.ToBytes();
    auto* bm = BluetoothManager::Instance();
    const std::string address = bm->ConnectedDeviceAddress();
    Log("[BLE-DEBUG] SendFrame: 地址=" + address + ", 数据=" + WireFormat::ToHex(bytes, "-") + ", withResponse=false");
    try {
        bm->Central().Write(address, Lower(ServiceUUID), Lower(WriteCharacteristicUUID), bytes, false,
                            Guard([this](const std::string&) { Log("[BLE-DEBUG] SendFrame完成"); }));
    } catch (const std::exception& e) {
        LogError(std::string("[BLE-DEBUG] SendFrame异常: ") + e.what());
    }
}

void BLECommunicationManager::Disconnect(BoolCallback callback) {
    if (!CheckConnection()) {
        // The link manager drops the link on this callback, so it must come in every case.
        if (callback) callback(false);
        return;
    }
    const BLEFrame frame = MakeFrame(BLEConstants::CMD_DISCONNECT, BLEConstants::RW_WRITE);
    Log("[BLE-DEBUG] Disconnect: 发送0x70命令: " + WireFormat::ToHex(frame.ToBytes(), "-"));
    SendFrameWithoutResponse(frame);
    if (callback) callback(true);
}

void BLECommunicationManager::RaiseRawSent(const Bytes& bytes) {
    if (OnRawDataSent.SubscriberCount() == 0) return;
    if (bytes.size() > 2 && bytes[2] == BLEConstants::CMD_WIFI_CONTROL) OnRawDataSent.Raise(MaskedHex(bytes, 0));
    else OnRawDataSent.Raise(WireFormat::ToHex(bytes, "-"));
}

// --- receiving ----------------------------------------------------------------------------------

bool BLECommunicationManager::ReceiveBufferHoldsWifiFrame() const {
    std::lock_guard lock(_bufferLock);
    return FindWifiFrame(_receiveBuffer) != std::string::npos;
}

void BLECommunicationManager::RaiseRawReceived(const std::vector<uint8_t>& chunk) {
    if (OnRawDataReceived.SubscriberCount() == 0) return;
    // The rest of a WiFi frame that began in an earlier chunk is hidden whole.
    if (ReceiveBufferHoldsWifiFrame()) {
        OnRawDataReceived.Raise("**");
        return;
    }
    const size_t wifi = FindWifiFrame(chunk);
    OnRawDataReceived.Raise(wifi == std::string::npos ? WireFormat::ToHex(chunk, "-") : MaskedHex(chunk, wifi));
}

void BLECommunicationManager::OnNotificationReceived(const std::string& address, const std::string& characteristic,
                                                     const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return;
    // Only the connected device's subscribed characteristic feeds the stream; a stale
    // subscription would mix another device's bytes into it.
    auto* bm = BluetoothManager::Instance();
    if (!bm || !bm->IsConnected() || !SameText(address, bm->ConnectedDeviceAddress()) ||
        !SameText(characteristic, _subscribedCharacteristic)) {
        LogWarning(fmt::format("[BLE-DEBUG] 忽略非当前连接的通知: 地址={}, 特征={}", address, characteristic));
        return;
    }
    RaiseRawReceived(bytes);
    std::vector<BLEFrame> frames;
    {
        std::lock_guard lock(_bufferLock);
        _receiveBuffer.insert(_receiveBuffer.end(), bytes.begin(), bytes.end());
        frames = TryParseFrameInternal();
    }
    for (auto& frame : frames) StartRoutine(HandleFrameAsync(std::move(frame)));
}

std::vector<BLEFrame> BLECommunicationManager::TryParseFrameInternal() {
    std::vector<BLEFrame> frames;
    const auto& buf = _receiveBuffer;
    size_t p = 0;
    while (p < buf.size()) {
        bool found = false;
        for (size_t i = p; i + 1 < buf.size(); ++i) {
            if (buf[i] != BLEConstants::FRAME_HEADER_1 || buf[i + 1] != BLEConstants::FRAME_HEADER_2) continue;
            if (i + 4 >= buf.size()) continue;
            const size_t length = buf[i + 4];
            const size_t end = i + length + BLEFrame::OVERHEAD;
            if (end > buf.size()) continue; // still incomplete
            BLEFrame frame;
            if (BLEFrame::TryParse(std::span(buf).subspan(i, end - i), frame)) {
                frames.push_back(std::move(frame));
                p = end;
                found = true;
                break;
            }
            LogWarning("帧解析失败 (CRC校验可能失败)");
        }
        if (!found) break;
    }
    if (p > 0) _receiveBuffer.erase(_receiveBuffer.begin(), _receiveBuffer.begin() + static_cast<std::ptrdiff_t>(p));
    TrimReceiveBuffer();
    return frames;
}

void BLECommunicationManager::TrimReceiveBuffer() {
    auto& buf = _receiveBuffer;
    if (buf.size() <= BUFFER_TRIM_THRESHOLD) return;
    // Keep a frame that may still be arriving: the earliest header within the last frame's length.
    const size_t from = buf.size() > MAX_FRAME_LENGTH ? buf.size() - MAX_FRAME_LENGTH : 0;
    for (size_t i = from; i + 1 < buf.size(); ++i) {
        if (buf[i] == BLEConstants::FRAME_HEADER_1 && buf[i + 1] == BLEConstants::FRAME_HEADER_2) {
            buf.erase(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
    buf.erase(buf.begin(), buf.end() - static_cast<std::ptrdiff_t>(BUFFER_KEEP_ON_TRIM));
}

Runtime::Task<> BLECommunicationManager::HandleFrameAsync(BLEFrame frame) {
    co_await Runtime::NextFrame();
    HandleReceivedFrame(frame);
}

void BLECommunicationManager::HandleReceivedFrame(const BLEFrame& frame) {
    if (frame.ReadWrite == BLEConstants::RW_NOTIFY) {
        HandleNotification(frame.Data);
        return;
    }
    if (!IsWaitingResponse) return;
    if (frame.Command != LastCommand) {
        // A late or stray reply must not be taken as the answer to the command now in flight.
        LogWarning(fmt::format("忽略不匹配的应答: 命令={:02X}, 等待={:02X}", frame.Command, LastCommand));
        return;
    }
    IsWaitingResponse = false;
    _responseTimer = 0.0f;
    auto callback = std::move(_pendingCallback);
    _pendingCallback = nullptr;
    Complete(callback, BLEResponse::FromFrame(frame));
    ProcessCommandQueue();
}

void BLECommunicationManager::HandleNotification(const Bytes& data) {
    if (data.empty()) {
        LogWarning("收到没有通知码的设备通知");
        return;
    }
    const uint8_t code = data[0];
    if (code == BLEConstants::NOTIFY_MOSQUITO_DATA) {
        HandleMosquitoDataNotification(data);
        return;
    }
    Log(fmt::format("未处理的设备通知 0x{:02X}", code));
}

void BLECommunicationManager::OnResponseTimeout() {
    IsWaitingResponse = false;
    _responseTimer = 0.0f;
    LogError(fmt::format("命令超时: 命令={:02X}", LastCommand));
    auto callback = std::move(_pendingCallback);
    _pendingCallback = nullptr;
    Complete(callback, BLEResponse{BLEConstants::STATUS_TIMEOUT, {}});
    ProcessCommandQueue();
}

// --- link ---------------------------------------------------------------------------------------

void BLECommunicationManager::InitializeCommunication() {
    auto* bm = BluetoothManager::Instance();
    if (bm && bm->IsConnected()) SubscribeToNotifications();
}

void BLECommunicationManager::SubscribeToNotifications() {
    ServiceUUID = Lower(ServiceUUID);
    WriteCharacteristicUUID = Lower(WriteCharacteristicUUID);
    NotifyCharacteristicUUID = Lower(NotifyCharacteristicUUID);
    auto* bm = BluetoothManager::Instance();
    const std::string address = bm->ConnectedDeviceAddress();
    Log("[BLE-DEBUG] 订阅通知: 地址=" + address);
    _subscribedCharacteristic = NotifyCharacteristicUUID;
    try {
        bm->Central().Subscribe(
            address, ServiceUUID, NotifyCharacteristicUUID,
            Guard([this](const std::string& chr) { Log("[BLE-DEBUG] 订阅成功: " + chr); }),
            Guard([this](const std::string& a, const std::string& chr, const std::vector<uint8_t>& bytes) {
                OnNotificationReceived(a, chr, bytes);
            }));
    } catch (const std::exception& e) {
        LogError(std::string("[BLE-DEBUG] 订阅异常: ") + e.what());
    }
}

void BLECommunicationManager::OnBluetoothConnected() {
    if (AutoInitialize) InitializeCommunication();
}

void BLECommunicationManager::ForgetPendingWork() {
    IsWaitingResponse = false;
    _responseTimer = 0.0f;
    _pendingCallback = nullptr;
    {
        std::lock_guard lock(_bufferLock);
        _receiveBuffer.clear();
    }
    ClearCommandQueue();
    _subscribedCharacteristic.clear();
}

void BLECommunicationManager::OnBluetoothDisconnected(const std::string& address) {
    Log("蓝牙已断开: " + address);
    ForgetPendingWork();
}

void BLECommunicationManager::OnBluetoothError(const std::string& text) {
    if (text.find("Service not found") != std::string::npos) {
        Log("蓝牙服务未找到（正常：尚未连接设备）");
        return;
    }
    LogError("蓝牙错误: " + text);
}

// --- typed layer: common paths ------------------------------------------------------------------

namespace {

using Protocol::ProtocolText;

const char* TrueFalse(bool v) { return v ? "True" : "False"; }

std::string StatusFailure(std::string_view label, uint8_t status) {
    return fmt::format("{}, 状态码={:02X}", label, status);
}

// Counts UTF-8 code points: each becomes one byte of the name field.
size_t CharacterCount(std::string_view text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// A WiFi text goes out unchanged only as 7-bit ASCII without zero bytes, at most 32 bytes.
bool CarriedUnchanged(std::string_view text) {
    return text.size() <= Protocol::WIFIControl::TEXT_FIELD_LENGTH &&
           std::all_of(text.begin(), text.end(), [](char c) { return c > 0 && static_cast<unsigned char>(c) < 0x80; });
}

const char* ScheduleModeName(Protocol::ScheduleTaskMode mode) {
    switch (mode) {
    case Protocol::ScheduleTaskMode::Standby: return "Standby";
    case Protocol::ScheduleTaskMode::Scan: return "Scan";
    case Protocol::ScheduleTaskMode::Sterilize: return "Sterilize";
    }
    return "Unknown";
}

} // namespace

template <typename Record>
void BLECommunicationManager::ReadRecord(uint8_t command, Callback<Record> callback, Runtime::Event<Record>* event,
                                         const char* logPrefix) {
    if (!CheckConnection()) return;
    SendFrame(
        MakeFrame(command, BLEConstants::RW_READ),
        [this, callback = std::move(callback), event, logPrefix](BLEResponse response) {
            const Record record = Record::FromBytes(response.Data);
            if (callback) callback(record);
            if (event) event->Raise(record);
            if constexpr (requires { record.ToString(); }) {
                if (logPrefix) Log(std::string(logPrefix) + record.ToString());
            } else {
                (void)this;
                (void)logPrefix;
            }
        },
        "");
}

void BLECommunicationManager::WriteRecord(uint8_t command, Bytes payload, BoolCallback callback,
                                          std::string successText, std::string failureText) {
    if (!CheckConnection()) return;
    if (payload.size() > BLEFrame::MAX_DATA_LENGTH) {
        LogError(fmt::format("数据过长无法发送: 命令={:02X}, 长度={}", command, payload.size()));
        if (callback) callback(false);
        return;
    }
    SendFrame(
        MakeFrame(command, BLEConstants::RW_WRITE, std::move(payload)),
        [this, callback = std::move(callback), successText = std::move(successText),
         failureText = std::move(failureText)](BLEResponse response) {
            const bool ok = response.Status == BLEConstants::STATUS_SUCCESS;
            if (ok) Log(successText);
            else LogError(StatusFailure(failureText, response.Status));
            if (callback) callback(ok);
        },
        "");
}

bool BLECommunicationManager::CheckUsername(const std::string& username) const {
    const size_t n = CharacterCount(username);
    return n >= 1 && n <= static_cast<size_t>(BLEConstants::MAX_USERNAME_LENGTH);
}

template <typename Response>
void BLECommunicationManager::UserCommand(uint8_t command, const std::string& username, Bytes payload,
                                          Callback<Response> callback, Runtime::Event<Response>& event,
                                          std::string successText, std::string failureLabel) {
    if (!CheckConnection()) return;
    if (!CheckUsername(username)) {
        LogError(fmt::format("用户名长度必须在1-{}之间", BLEConstants::MAX_USERNAME_LENGTH));
        if (callback) callback(Response::FromBytes(BLEConstants::STATUS_PARAM_ERROR));
        return;
    }
    SendFrame(
        MakeFrame(command, BLEConstants::RW_WRITE, std::move(payload)),
        [this, callback = std::move(callback), &event, successText = std::move(successText),
         failureLabel = std::move(failureLabel)](BLEResponse response) {
            if (response.Status == BLEConstants::STATUS_SUCCESS) Log(successText);
            else LogError(fmt::format("{}, 状态码={:02X}", failureLabel, response.Status));
            const Response record = Response::FromBytes(response.Status);
            if (callback) callback(record);
            event.Raise(record);
        },
        "");
}

// --- device users -------------------------------------------------------------------------------

void BLECommunicationManager::QueryRegistrationStatus(
    std::function<void(bool, Protocol::DeviceRegistrationStatus)> callback) {
    if (!CheckConnection()) return;
    SendFrame(
        MakeFrame(BLEConstants::CMD_QUERY_REGISTRATION, BLEConstants::RW_READ),
        [this, callback = std::move(callback)](BLEResponse response) {
            if (response.Status != BLEConstants::STATUS_SUCCESS || response.Data.empty()) {
                LogError(fmt::format("查询注册状态失败: 状态码={:02X}", response.Status));
                if (callback) callback(false, Protocol::DeviceRegistrationStatus{});
                return;
            }
            const auto record = Protocol::DeviceRegistrationStatus::FromBytes(response.Data);
            if (callback) callback(true, record);
            OnRegistrationStatusReceived.Raise(record);
        },
        "");
}

void BLECommunicationManager::RegisterDevice(const std::string& username, std::function<void(bool, std::string)> callback) {
    if (!CheckConnection()) return;
    if (!CheckUsername(username)) {
        if (callback) callback(false, fmt::format("用户名长度必须在1-{}之间", BLEConstants::MAX_USERNAME_LENGTH));
        return;
    }
    SendFrame(
        MakeFrame(BLEConstants::CMD_DEVICE_REGISTER, BLEConstants::RW_WRITE,
                  Protocol::DeviceRegisterRequest{username}.ToBytes()),
        [this, username, callback = std::move(callback)](BLEResponse response) {
            const bool ok = response.Status == BLEConstants::STATUS_SUCCESS;
            const std::string text = GetStatusMessage(response.Status);
            if (ok) {
                Log("设备注册成功: 用户=" + username);
                if (!response.Data.empty()) Log("注册响应数据: " + WireFormat::ToHex(response.Data, "-"));
            } else {
                LogError("设备注册失败: " + text);
            }
            if (callback) callback(ok, text);
            OnRegisterResult.Raise(ok, text);
        },
        "");
}

void BLECommunicationManager::UserLogin(const std::string& username, Callback<Protocol::UserLoginResponse> callback) {
    UserCommand(BLEConstants::CMD_USER_LOGIN, username, Protocol::UserLoginRequest{username}.ToBytes(),
                std::move(callback), OnUserLoginResult, "用户登录成功: " + username, "用户登录失败: " + username);
}

void BLECommunicationManager::SetFingerprintEnable(const std::string& username, bool enable,
                                                   Callback<Protocol::FingerprintEnableResponse> callback) {
    UserCommand(BLEConstants::CMD_FINGERPRINT_ENABLE, username,
                Protocol::FingerprintEnableRequest{username, enable}.ToBytes(), std::move(callback),
                OnFingerprintEnableResult,
                "指纹登录使能设置成功: " + username + ", 状态=" + (enable ? "使能" : "禁用"),
                "指纹登录使能设置失败: " + username);
}

void BLECommunicationManager::StartFingerprintRecord(const std::string& username,
                                                     Callback<Protocol::FingerprintRecordResponse> callback) {
    UserCommand(BLEConstants::CMD_FINGERPRINT_RECORD, username, Protocol::FingerprintRecordRequest{username}.ToBytes(),
                std::move(callback), OnFingerprintRecordResult, "指纹录制请求成功: " + username,
                "指纹录制请求失败: " + username);
}

void BLECommunicationManager::UnregisterUser(const std::string& username,
                                             Callback<Protocol::UnregisterUserResponse> callback) {
    UserCommand(BLEConstants::CMD_UNREGISTER_USER, username, Protocol::UnregisterUserRequest{username}.ToBytes(),
                std::move(callback), OnUnregisterUserResult, "用户注销成功: " + username,
                "用户注销失败: " + username);
}

void BLECommunicationManager::QueryUserList(Callback<Protocol::UserListResponse> callback) {
    if (!CheckConnection()) return;
    SendFrame(
        MakeFrame(BLEConstants::CMD_QUERY_USER_LIST, BLEConstants::RW_READ),
        [this, callback = std::move(callback)](BLEResponse response) {
            if (response.Status != BLEConstants::STATUS_SUCCESS || response.Data.empty()) {
                LogError(fmt::format("查询用户列表失败: 状态码={:02X}", response.Status));
                Protocol::UserListResponse failed;
                failed.Status = response.Status;
                if (callback) callback(failed);
                return;
            }
            const auto record = Protocol::UserListResponse::FromBytes(0, response.Data);
            if (callback) callback(record);
            OnUserListReceived.Raise(record);
        },
        "");
}

// --- system -------------------------------------------------------------------------------------

void BLECommunicationManager::ReadLanguageSetting(Callback<Protocol::LanguageSetting> callback) {
    ReadRecord(BLEConstants::CMD_LANGUAGE_SETTING, std::move(callback), &OnLanguageSettingReceived);
}

void BLECommunicationManager::WriteLanguageSetting(bool isChinese, BoolCallback callback) {
    Protocol::LanguageSetting setting;
    setting.Language = isChinese ? 1 : 0;
    WriteRecord(BLEConstants::CMD_LANGUAGE_SETTING, setting.ToBytes(), std::move(callback),
                std::string("语言设置成功: ") + (isChinese ? "中文" : "英文"), "语言设置失败");
}

void BLECommunicationManager::ReadTimeSetting(Callback<Protocol::TimeSetting> callback) {
    ReadRecord(BLEConstants::CMD_TIME_SETTING, std::move(callback), &OnTimeSettingReceived);
}

void BLECommunicationManager::WriteTimeSetting(Protocol::TimeSetting setting, BoolCallback callback) {
    WriteRecord(BLEConstants::CMD_TIME_SETTING, setting.ToBytes(), std::move(callback),
                "时间设置成功: " + setting.ToString(), "时间设置失败");
}

void BLECommunicationManager::ReadScheduleTasks(Callback<Protocol::ScheduleTaskListResponse> callback) {
    if (!CheckConnection()) return;
    SendFrame(
        MakeFrame(BLEConstants::CMD_SCHEDULE_TASK, BLEConstants::RW_READ),
        [this, callback = std::move(callback)](BLEResponse response) {
            const auto record = Protocol::ScheduleTaskListResponse::FromBytes(response.Status, response.Data);
            if (callback) callback(record);
            OnScheduleTaskListReceived.Raise(record);
        },
        "");
}

void BLECommunicationManager::WriteScheduleTasks(std::vector<Protocol::ScheduleTask> tasks, BoolCallback callback) {
    if (!CheckConnection()) return;
    if (tasks.empty()) {
        LogError("定时任务数组为空");
        if (callback) callback(false);
        return;
    }
    if (tasks.size() > MAX_SCHEDULE_COUNT) {
        LogError("定时任务数量不能超过5条");
        if (callback) callback(false);
        return;
    }
    Bytes payload;
    for (size_t i = 0; i < tasks.size(); ++i) {
        const auto& t = tasks[i];
        const Bytes wire = t.ToBytesWithoutTaskId();
        payload.insert(payload.end(), wire.begin(), wire.end());
        Log(fmt::format("[WriteScheduleTasks] Task[{}]: Enabled={} (0x{:02X}), ", i, TrueFalse(t.Enabled), wire[0]) +
            fmt::format("Time={:02}:{:02}-{:02}:{:02}, ", t.StartHour, t.StartMinute, t.EndHour, t.EndMinute) +
            fmt::format("Mode={}, Repeat=0x{:02X}", ScheduleModeName(t.Mode), t.Repeat));
    }
    Log("[WriteScheduleTasks] 发送数据: " + WireFormat::ToHex(payload, "-"));
    Log(fmt::format("定时任务: 共 {} 条, {} 字节", tasks.size(), payload.size()));
    SendFrame(
        MakeFrame(BLEConstants::CMD_SCHEDULE_TASK, BLEConstants::RW_WRITE, std::move(payload)),
        [this, tasks = std::move(tasks), callback = std::move(callback)](BLEResponse response) {
            const bool ok = response.Status == BLEConstants::STATUS_SUCCESS;
            if (!ok) LogError(StatusFailure("定时任务设置失败", response.Status));
            else if (tasks.size() == 1) Log("定时任务设置成功: " + tasks.front().ToString());
            else Log(fmt::format("定时任务批量设置成功，共 {} 条任务", tasks.size()));
            if (callback) callback(ok);
        },
        "");
}

void BLECommunicationManager::WriteScheduleTask(Protocol::ScheduleTask task, BoolCallback callback) {
    WriteScheduleTasks({task}, std::move(callback));
}

// --- peripherals --------------------------------------------------------------------------------

void BLECommunicationManager::ReadLCDSleepSetting(Callback<Protocol::LCDSleepSetting> callback) {
    ReadRecord(BLEConstants::CMD_LCD_SLEEP_SETTING, std::move(callback), &OnLCDSleepSettingReceived);
}

void BLECommunicationManager::WriteLCDSleepSetting(Protocol::LCDSleepSetting setting, BoolCallback callback) {
    WriteRecord(BLEConstants::CMD_LCD_SLEEP_SETTING, setting.ToBytes(), std::move(callback),
                "LCD休眠设置成功: 开关=" + ProtocolText::OnOff(setting.Enable) + ", 时间=" + setting.GetSleepTimeString(),
                "LCD休眠设置失败");
}

void BLECommunicationManager::ReadLCDBrightnessSetting(Callback<Protocol::LCDBrightnessSetting> callback) {
    ReadRecord(BLEConstants::CMD_LCD_BRIGHTNESS_SETTING, std::move(callback), &OnLCDBrightnessSettingReceived);
}

void BLECommunicationManager::WriteLCDBrightnessSetting(Protocol::LCDBrightnessSetting setting, BoolCallback callback) {
    if (!CheckConnection()) return;
    const std::string success = fmt::format("LCD亮度设置成功: 自适应={}, 亮度={}%", ProtocolText::OnOff(setting.AutoBrightness),
                                            setting.Brightness);
    SendFrame(
        MakeFrame(BLEConstants::CMD_LCD_BRIGHTNESS_SETTING, BLEConstants::RW_WRITE, setting.ToBytes()),
        [this, callback = std::move(callback), success](BLEResponse response) {
            // Every reply is logged first; the usual write lines follow.
            const bool ok = response.Status == BLEConstants::STATUS_SUCCESS;
            Log(fmt::format("LCD亮度设置响应: 状态码={:02X}, 成功={}", response.Status, TrueFalse(ok)));
            if (ok) Log(success);
            else LogError(StatusFailure("LCD亮度设置失败", response.Status));
            if (callback) callback(ok);
        },
        "");
}

void BLECommunicationManager::ReadRGBControl(Callback<Protocol::RGBControl> callback) {
    ReadRecord(BLEConstants::CMD_RGB_CONTROL, std::move(callback), &OnRGBControlReceived);
}

void BLECommunicationManager::WriteRGBControl(Protocol::RGBControl control, BoolCallback callback) {
    WriteRecord(BLEConstants::CMD_RGB_CONTROL, control.ToBytes(), std::move(callback),
                fmt::format("RGB控制设置成功: 开关={}, 颜色={},{},{}", TrueFalse(control.Enable), control.Red,
                            control.Green, control.Blue),
                "RGB控制设置失败");
}

void BLECommunicationManager::ReadWIFIControl(Callback<Protocol::WIFIControl> callback) {
    ReadRecord(BLEConstants::CMD_WIFI_CONTROL, std::move(callback), &OnWIFIControlReceived);
}

void BLECommunicationManager::WriteWIFIControl(Protocol::WIFIControl control, BoolCallback callback) {
    if (!CheckConnection()) return;
    if (!CarriedUnchanged(control.SSID) || !CarriedUnchanged(control.Password)) {
        // The record would cut or replace characters and the device would store other credentials.
        LogError("WIFI控制设置失败: SSID和密码须为不超过32字节的ASCII文本");
        if (callback) callback(false);
        return;
    }
    WriteRecord(BLEConstants::CMD_WIFI_CONTROL, control.ToBytes(), std::move(callback),
                "WIFI控制设置成功: 开关=" + ProtocolText::OnOff(control.Enable) + ", SSID=" + control.SSID,
                "WIFI控制设置失败");
}

void BLECommunicationManager::ReadBLEControl(Callback<Protocol::BLEControl> callback) {
    ReadRecord(BLEConstants::CMD_BLE_CONTROL, std::move(callback), &OnBLEControlReceived);
}

void BLECommunicationManager::WriteBLEControl(Protocol::BLEControl control, BoolCallback callback) {
    WriteRecord(BLEConstants::CMD_BLE_CONTROL, control.ToBytes(), std::move(callback),
                "BLE控制设置成功: 设备名称=" + control.DeviceName, "BLE控制设置失败");
}

void BLECommunicationManager::ReadMultimediaControl(Callback<Protocol::MultimediaControl> callback) {
    ReadRecord(BLEConstants::CMD_MULTIMEDIA_CONTROL, std::move(callback), &OnMultimediaControlReceived);
}

void BLECommunicationManager::WriteMultimediaControl(Protocol::MultimediaControl control, BoolCallback callback) {
    WriteRecord(BLEConstants::CMD_MULTIMEDIA_CONTROL, control.ToBytes(), std::move(callback),
                "多媒体控制设置成功: 视频录制=" + ProtocolText::OnOff(control.VideoRecordEnable) +
                    ", 音效=" + ProtocolText::OnOff(control.SoundEnable),
                "多媒体控制设置失败");
}

void BLECommunicationManager::ReadFillLightControl(Callback<Protocol::FillLightControl> callback) {
    // Deferred a frame: reads called after it in the same turn go out first.
    Core::Loom::QueueOnMainThread(Guard([this, callback = std::move(callback)]() mutable {
        ReadRecord(BLEConstants::CMD_FILL_LIGHT_CONTROL, std::move(callback), &OnFillLightControlReceived);
    }));
}

void BLECommunicationManager::WriteFillLightControl(Protocol::FillLightControl control, BoolCallback callback) {
    WriteRecord(BLEConstants::CMD_FILL_LIGHT_CONTROL, control.ToBytes(), std::move(callback),
                "补光灯控制设置成功: 开关=" + ProtocolText::OnOff(control.Enable) +
                    ", 类型=" + control.GetLightTypeString() + ", 强度=" + control.GetIntensityString(),
                "补光灯控制设置失败");
}

void BLECommunicationManager::ReadFillLightConnectionStatus(Callback<Protocol::FillLightConnectionStatus> callback) {
    ReadRecord(BLEConstants::CMD_FILL_LIGHT_CONNECTION_STATUS, std::move(callback), &OnFillLightConnectionStatusReceived);
}

void BLECommunicationManager::ReadVisibleLaserControl(Callback<Protocol::VisibleLaserControl> callback) {
    ReadRecord(BLEConstants::CMD_VISIBLE_LASER_CONTROL, std::move(callback), &OnVisibleLaserControlReceived);
}

void BLECommunicationManager::WriteVisibleLaserControl(Protocol::VisibleLaserControl control, BoolCallback callback) {
    WriteRecord(BLEConstants::CMD_VISIBLE_LASER_CONTROL, control.ToBytes(), std::move(callback),
                "可见光激光器控制设置成功: 开关=" + ProtocolText::OnOff(control.Enable), "可见光激光器控制设置失败");
}

void BLECommunicationManager::ReadDeviceLockControl(Callback<Protocol::DeviceLockControl> callback) {
    if (!CheckConnection()) return;
    SendFrame(
        MakeFrame(BLEConstants::CMD_DEVICE_LOCK, BLEConstants::RW_READ),
        [this, callback = std::move(callback)](BLEResponse response) {
            Log(fmt::format("[ReadDeviceLockControl] 收到响应: Status={:02X}, Data={}", response.Status,
                            WireFormat::ToHex(response.Data, "-")));
            const auto record = Protocol::DeviceLockControl::FromBytes(response.Data);
            Log(fmt::format("[ReadDeviceLockControl] 解析结果: IsLocked={}", TrueFalse(record.IsLocked)));
            if (callback) callback(record);
            OnDeviceLockControlReceived.Raise(record);
        },
        "");
}

void BLECommunicationManager::WriteDeviceLockControl(bool isLocked, BoolCallback callback) {
    if (!CheckConnection()) return;
    Protocol::DeviceLockControl control;
    control.IsLocked = isLocked;
    Bytes payload = control.ToBytes();
    Log(fmt::format("[WriteDeviceLockControl] 发送: IsLocked={}, Data={}", TrueFalse(isLocked),
                    WireFormat::ToHex(payload, "-")));
    SendFrame(
        MakeFrame(BLEConstants::CMD_DEVICE_LOCK, BLEConstants::RW_WRITE, std::move(payload)),
        [this, isLocked, callback = std::move(callback)](BLEResponse response) {
            Log(fmt::format("[WriteDeviceLockControl] 收到响应: Status={:02X}", response.Status));
            const char* word = isLocked ? "锁定" : "解锁";
            const bool ok = response.Status == BLEConstants::STATUS_SUCCESS;
            if (ok) Log(fmt::format("设备{}成功", word));
            else LogError(fmt::format("设备{}失败, 状态码={:02X}", word, response.Status));
            if (callback) callback(ok);
        },
        "");
}

// --- aiming and sensors -------------------------------------------------------------------------

void BLECommunicationManager::ReadAngleControl(Callback<Protocol::AngleControl> callback) {
    ReadRecord(BLEConstants::CMD_ANGLE_CONTROL, std::move(callback), &OnAngleControlReceived, "读取角度控制: ");
}

void BLECommunicationManager::WriteAngleControl(Protocol::AngleControl control, BoolCallback callback) {
    WriteRecord(BLEConstants::CMD_ANGLE_CONTROL, control.ToBytes(), std::move(callback),
                "角度控制设置成功: " + control.ToString(), "角度控制设置失败");
}

void BLECommunicationManager::ReadDistanceControl(Callback<Protocol::DistanceControl> callback) {
    ReadRecord(BLEConstants::CMD_DISTANCE_CONTROL, std::move(callback), &OnDistanceControlReceived, "读取距离控制: ");
}

void BLECommunicationManager::WriteDistanceControl(Protocol::DistanceControl control, BoolCallback callback) {
    WriteRecord(BLEConstants::CMD_DISTANCE_CONTROL, control.ToBytes(), std::move(callback),
                "距离控制设置成功: " + control.ToString(), "距离控制设置失败");
}

void BLECommunicationManager::ReadMillimeterWaveSetting(Callback<Protocol::MillimeterWaveSetting> callback) {
    ReadRecord(BLEConstants::CMD_MILLIMETER_WAVE_SETTING, std::move(callback), &OnMillimeterWaveSettingReceived,
               "读取毫米波雷达设置: ");
}

void BLECommunicationManager::WriteMillimeterWaveSetting(Protocol::MillimeterWaveSetting setting, BoolCallback callback) {
    WriteRecord(BLEConstants::CMD_MILLIMETER_WAVE_SETTING, setting.ToBytes(), std::move(callback),
                "毫米波雷达设置成功: " + setting.ToString(), "毫米波雷达设置失败");
}

void BLECommunicationManager::ReadVisualDetectionSetting(Callback<Protocol::VisualDetectionSetting> callback) {
    ReadRecord(BLEConstants::CMD_VISUAL_DETECTION_SETTING, std::move(callback), &OnVisualDetectionSettingReceived,
               "读取视觉检测设置: ");
}

void BLECommunicationManager::WriteVisualDetectionSetting(Protocol::VisualDetectionSetting setting,
                                                          BoolCallback callback) {
    WriteRecord(BLEConstants::CMD_VISUAL_DETECTION_SETTING, setting.ToBytes(), std::move(callback),
                "视觉检测设置成功: " + setting.ToString(), "视觉检测设置失败");
}

void BLECommunicationManager::ReadAccelerometerSetting(Callback<Protocol::AccelerometerSetting> callback) {
    ReadRecord(BLEConstants::CMD_ACCELEROMETER_SETTING, std::move(callback), &OnAccelerometerSettingReceived,
               "读取加速度传感器设置: ");
}

void BLECommunicationManager::WriteAccelerometerSetting(Protocol::AccelerometerSetting setting, BoolCallback callback) {
    WriteRecord(BLEConstants::CMD_ACCELEROMETER_SETTING, setting.ToBytes(), std::move(callback),
                "加速度传感器设置成功: " + setting.ToString(), "加速度传感器设置失败");
}

void BLECommunicationManager::ReadAccelerometerData(Callback<Protocol::AccelerometerData> callback) {
    ReadRecord(BLEConstants::CMD_ACCELEROMETER_DATA, std::move(callback), &OnAccelerometerDataReceived,
               "读取加速度传感器数据: ");
}

void BLECommunicationManager::ReadTemperatureMonitorSetting(Callback<Protocol::TemperatureMonitorSetting> callback) {
    ReadRecord(BLEConstants::CMD_TEMPERATURE_MONITOR_SETTING, std::move(callback), &OnTemperatureMonitorSettingReceived,
               "读取温度监控设置: ");
}

void BLECommunicationManager::WriteTemperatureMonitorSetting(Protocol::TemperatureMonitorSetting setting,
                                                             BoolCallback callback) {
    WriteRecord(BLEConstants::CMD_TEMPERATURE_MONITOR_SETTING, setting.ToBytes(), std::move(callback),
                "温度监控设置成功: " + setting.ToString(), "温度监控设置失败");
}

void BLECommunicationManager::ReadEnvironmentChangeStatus(Callback<Protocol::EnvironmentChangeTest> callback) {
    ReadRecord(BLEConstants::CMD_ENVIRONMENT_CHANGE_TEST, std::move(callback), &OnEnvironmentChangeStatusReceived,
               "读取环境变化状态: ");
}

void BLECommunicationManager::TriggerLaserTest(BoolCallback callback) {
    Protocol::EnvironmentChangeTest test;
    test.TriggerTest = true;
    WriteRecord(BLEConstants::CMD_ENVIRONMENT_CHANGE_TEST, test.ToBytes(), std::move(callback),
                "激光试射测试已触发：将进行3次试射，每次间隔1秒，每次持续10ms", "激光试射测试触发失败");
}

// --- maintenance, status and data ---------------------------------------------------------------

void BLECommunicationManager::FactoryReset(BoolCallback callback) {
    if (!CheckConnection()) return;
    SendFrame(
        MakeFrame(BLEConstants::CMD_FACTORY_RESET, BLEConstants::RW_WRITE, Bytes{0x01}),
        [this, callback = std::move(callback)](BLEResponse response) {
            const bool ok = response.Status == BLEConstants::STATUS_SUCCESS;
            if (response.Status == BLEConstants::STATUS_PERMISSION_ERROR) LogError("恢复出厂设置失败：需要管理员权限");
            else if (!ok) LogError(fmt::format("恢复出厂设置失败, 状态码=0x{:02X}", response.Status));
            else Log("恢复出厂设置命令发送成功，设备将恢复出厂设置");
            if (callback) callback(ok);
        },
        "");
}

void BLECommunicationManager::ReadWorkMode(Callback<Protocol::WorkModeSetting> callback) {
    ReadRecord(BLEConstants::CMD_WORK_MODE_SETTING, std::move(callback), &OnWorkModeSettingReceived, "读取工作模式: ");
}

void BLECommunicationManager::WriteWorkMode(Protocol::WorkModeSetting setting, BoolCallback callback) {
    WriteRecord(BLEConstants::CMD_WORK_MODE_SETTING, setting.ToBytes(), std::move(callback),
                "工作模式设置成功: " + setting.ToString(), "工作模式设置失败");
}

void BLECommunicationManager::ReadHardwareStatus(Callback<Protocol::HardwareStatus> callback) {
    ReadRecord(BLEConstants::CMD_HARDWARE_STATUS, std::move(callback), &OnHardwareStatusReceived, "查询硬件状态: ");
}

void BLECommunicationManager::ReadDeviceInfo(Callback<Protocol::DeviceInfo> callback) {
    ReadRecord(BLEConstants::CMD_DEVICE_INFO, std::move(callback), &OnDeviceInfoReceived, "查询设备信息: ");
}

void BLECommunicationManager::WriteDeviceInfo(Protocol::DeviceInfoWrite deviceInfo, BoolCallback callback) {
    WriteRecord(BLEConstants::CMD_DEVICE_INFO, deviceInfo.ToBytes(), std::move(callback),
                "设备信息写入成功: " + deviceInfo.ToString(), "设备信息写入失败");
}

void BLECommunicationManager::ReadSensorData(Callback<Protocol::SensorData> callback) {
    ReadRecord(BLEConstants::CMD_SENSOR_DATA, std::move(callback), &OnSensorDataReceived, "查询传感器数据: ");
}

// --- kill records -------------------------------------------------------------------------------

void BLECommunicationManager::ReadStatisticsData(Callback<Protocol::StatisticsData> callback) {
    ReadRecord(BLEConstants::CMD_STATISTICS_DATA, std::move(callback), &OnStatisticsDataReceived, "查询统计数据: ");
}

void BLECommunicationManager::ReadMosquitoDataCount(Callback<Protocol::MosquitoDataCount> callback) {
    ReadRecord<Protocol::MosquitoDataCount>(BLEConstants::CMD_MOSQUITO_DATA_QUERY, std::move(callback), nullptr,
                                            "查询蚊虫数据数量: ");
}

void BLECommunicationManager::QueryMosquitoData(Protocol::MosquitoDataQuery query, BoolCallback callback) {
    WriteRecord(BLEConstants::CMD_MOSQUITO_DATA_QUERY, query.ToBytes(), std::move(callback),
                "蚊虫数据查询成功: " + query.ToString(), "蚊虫数据查询失败");
}

void BLECommunicationManager::RequestMosquitoData(uint32_t count, BoolCallback callback) {
    if (!CheckConnection()) return;
    Bytes payload;
    WireFormat::PutU32(payload, count);
    SendFrame(
        MakeFrame(BLEConstants::CMD_MOSQUITO_DATA_QUERY, BLEConstants::RW_WRITE, std::move(payload)),
        [this, count, callback = std::move(callback)](BLEResponse response) {
            const bool ok = response.Status == BLEConstants::STATUS_SUCCESS;
            if (ok) {
                // A new request replaces what was left of the previous one.
                mosquitoDataCount = static_cast<int32_t>(count);
                Log(fmt::format("蚊虫数据请求成功，期望接收 {} 条数据", count));
            } else {
                LogError(StatusFailure("蚊虫数据请求失败", response.Status));
            }
            if (callback) callback(ok);
        },
        "");
}

void BLECommunicationManager::HandleMosquitoDataNotification(const Bytes& notifyData) {
    if (mosquitoDataCount <= 0) return;
    if (notifyData.size() < Protocol::MosquitoData::MIN_DATA_LENGTH) {
        LogError("蚊虫数据通知格式错误，数据长度不足20字节");
        return;
    }
    --mosquitoDataCount;
    const auto record = Protocol::MosquitoData::FromBytes(notifyData);
    Log(fmt::format("收到蚊虫数据通知: {} 剩余{}", record.ToString(), mosquitoDataCount));
    OnMosquitoDataReceived.Raise(record);
}

} // namespace Zove::Bluetooth
