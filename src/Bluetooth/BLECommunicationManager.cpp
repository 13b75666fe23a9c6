/*
 * Carries commands to the device one at a time and turns the notification bytes that come back
 * into replies. A command goes from SendFrame through the queue to SendFrameDirect, which fills
 * the single reply slot: waiting flag, timer, command code and callback. A matching reply, a
 * timeout or a failed write empties the slot again, and the next command can go. Incoming chunks
 * are checked for their source, gathered in the receive buffer, cut into frames and handled one
 * frame later. The link must be connected before sending and subscribed before replies can arrive.
 */
#include "Bluetooth/BLECommunicationManager.h"

// BLECommunicationManager as the transport: frames, the command queue, the reply wait, the
// receive stream and the link. The typed commands and the kill records are in files of their own.
#include "Bluetooth/BluetoothManager.h"
#include "Bluetooth/Protocol/BLEConstants.h"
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
// Must stay at or below the threshold above: TrimReceiveBuffer erases up to this many bytes before
// the end and relies on the buffer being longer.
constexpr size_t BUFFER_KEEP_ON_TRIM = 100;
// Raw-frame events show no more than this of a WiFi frame (it carries the password).
constexpr size_t WIFI_VISIBLE_BYTES = 5;

// The cast to unsigned char is needed because std::tolower is undefined for negative char values
// other than EOF.
std::string Lower(std::string text) {
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Compares without regard to ASCII case, so an address or UUID reported in another case than the
// stored one still matches. The size test comes first because std::equal reads as many characters
// from b as a has.
bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Shows everything up to five bytes past wifiStart and replaces the rest by one "**", whatever its
// length. With wifiStart 0, a 12-byte frame gives its first five pairs and then "-**"; a frame of
// five bytes or fewer is shown whole.
std::string MaskedHex(std::span<const uint8_t> bytes, size_t wifiStart) {
    std::string visible =
        WireFormat::ToHex(bytes.first(std::min(bytes.size(), wifiStart + WIFI_VISIBLE_BYTES)), "-");
    return bytes.size() > wifiStart + WIFI_VISIBLE_BYTES ? visible + "-**" : visible;
}

// Offset of the first AA 55 23 in `bytes`, or npos.
size_t FindWifiFrame(std::span<const uint8_t> bytes) {
    // Written as i + 2 < size, not i < size - 2, since the unsigned subtraction would wrap for
    // fewer than two bytes.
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
    case BLEConstants::STATUS_SUCCESS:
        return "成功";
    case BLEConstants::STATUS_PARAM_ERROR:
        return "参数错误";
    case BLEConstants::STATUS_PERMISSION_ERROR:
        return "权限错误";
    case BLEConstants::STATUS_DEVICE_BUSY:
        return "设备忙";
    case BLEConstants::STATUS_CMD_NOT_SUPPORT:
        return "命令不支持";
    case BLEConstants::STATUS_DATA_CHECK_FAIL:
        return "数据校验失败";
    case BLEConstants::STATUS_TIMEOUT:
        return "超时";
    case BLEConstants::STATUS_DEVICE_ERROR:
        return "设备错误";
    default:
        // An unlisted code is shown as two hexadecimal digits, so 10 would read 0x0A.
        return fmt::format("未知错误 (0x{:02X})", status);
    }
}

BLEFrame BLECommunicationManager::MakeFrame(uint8_t command, uint8_t readWrite, Bytes data) {
    BLEFrame frame;
    frame.Header1 = BLEConstants::FRAME_HEADER_1;
    frame.Header2 = BLEConstants::FRAME_HEADER_2;
    frame.Command = command;
    frame.ReadWrite = readWrite;
    // Read before the move below empties data. Only the low byte of the size fits: 3 bytes give 3,
    // 256 would give 0, so an over-long payload shows in the size of Data and not in Length.
    frame.Length = static_cast<uint8_t>(data.size());
    frame.Data = std::move(data);
    return frame;
}

Bytes BLECommunicationManager::GetCommandBytes(uint8_t command, uint8_t readWrite,
                                               std::span<const uint8_t> data) {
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

Bytes BLECommunicationManager::GetFrameBytes(const BLEFrame& frame) {
    return frame.ToBytes();
}

// --- lifecycle ----------------------------------------------------------------------------------

void BLECommunicationManager::Awake() {
    // An instance that is refused destroys its own object and leaves _registered false, which
    // makes Start return before it subscribes to anything.
    if (!RegisterInstance(this)) {
        Runtime::Object::Destroy(&GetObject());
        return;
    }
    _registered = true;
}

void BLECommunicationManager::Start() {
    if (!_registered)
        return;
    Log("[BLECommunicationManager.Start] 开始执行...");
    auto* bm = _link.Get();
    if (!bm) {
        LogError("[BLECommunicationManager.Start] BluetoothManager.Instance 为 null！");
        return;
    }
    Log(fmt::format("[BLECommunicationManager.Start] BluetoothManager.Instance 存在，IsConnected={}",
                    bm->IsConnected() ? "True" : "False"));
    // Subscribing comes before the connection test below, so a link that comes up later is caught
    // by the event.
    Listen(bm->OnConnectedSuccess, [this] { OnBluetoothConnected(); });
    Listen(bm->OnDisconnected, [this](const std::string& address) { OnBluetoothDisconnected(address); });
    Listen(bm->OnError, [this](const std::string& text) { OnBluetoothError(text); });
    Log("[BLECommunicationManager.Start] 事件订阅完成");
    // A link that was up before the subscriptions were made has already raised its event, so the
    // notification subscription has to be started from here.
    if (bm->IsConnected()) {
        Log("[BLECommunicationManager.Start] 检测到蓝牙已连接，立即初始化通信...");
        if (AutoInitialize)
            InitializeCommunication();
    } else {
        Log("[BLECommunicationManager.Start] 蓝牙未连接，等待连接事件...");
    }
}

void BLECommunicationManager::Update() {
    if (!IsWaitingResponse)
        return;
    // Counts down from ResponseTimeout and fires on the frame that reaches zero or passes it. With
    // 3 seconds and frames of 0.5 seconds, that is the sixth frame.
    _responseTimer -= static_cast<float>(Runtime::Time::deltaTime());
    if (_responseTimer <= 0.0f)
        OnResponseTimeout();
}

void BLECommunicationManager::OnDestroy() {
    // Listen() subscriptions end with the component.
}

// --- logging ------------------------------------------------------------------------------------

void BLECommunicationManager::Log(std::string_view message) {
    _log.Info(message);
}
void BLECommunicationManager::LogWarning(std::string_view message) {
    _log.Warning(message);
}
// Besides writing the log line, this raises OnCommunicationError, so choosing it over LogWarning
// decides whether subscribers hear of the problem.
void BLECommunicationManager::LogError(std::string_view message) {
    _log.Error(message);
    OnCommunicationError.Raise(std::string(message));
}

// --- link gate ----------------------------------------------------------------------------------

bool BLECommunicationManager::CheckConnection() {
    auto* bm = _link.Get();
    if (!bm) {
        LogError("BluetoothManager.Instance 为 null");
        UI::Components::LoadingUI::Hide();
        return false;
    }
    if (!bm->IsInitialized()) {
        Log("蓝牙未初始化，尝试自动初始化...");
        // The answer is false even if this call succeeds, so the command that led here is refused
        // and has to be sent again later.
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
    return _commandQueue.size();
}

// With the link down, the callback runs before this method returns, with the device-error status
// and no data. The caller must therefore have its own state ready before calling.
void BLECommunicationManager::SendFrame(BLEFrame frame, ResponseCallback callback, std::string description) {
    if (CheckConnection()) {
        EnqueueCommand(std::move(frame), std::move(callback), std::move(description));
        return;
    }
    LogError("[BLE-DEBUG] 蓝牙未就绪，无法发送指令: " + description);
    Complete(callback, BLEResponse{BLEConstants::STATUS_DEVICE_ERROR, {}});
}

void BLECommunicationManager::EnqueueCommand(BLEFrame frame, ResponseCallback callback,
                                             std::string description) {
    size_t length = 0;
    {
        // The description is copied, not moved, because the log line below still needs it.
        _commandQueue.emplace_back(std::move(frame), std::move(callback), description);
        length = _commandQueue.size();
    }
    Log(fmt::format("指令已加入队列: {}, 当前队列长度: {}", description, length));
    // If the slot is free and the write fails at once, the callback has already run when this
    // returns.
    ProcessCommandQueue();
}

void BLECommunicationManager::ProcessCommandQueue() {
    {
        // A callback run from SendFrameDirect may queue another command and so arrive here again.
        // The inner call returns, and the outer loop picks the new command up, which keeps the
        // order and avoids nested sending.
        if (_isProcessingQueue)
            return;
        _isProcessingQueue = true;
    }
    // Keeps sending until a reply is awaited: a write that failed at once (status 7) does not
    // stall the commands behind it, nor those its callback queued.
    for (;;) {
        std::optional<CommandTask> task;
        size_t remaining = 0;
        bool waiting = false;
        {
            // A held queue stops before anything is taken out, so its commands and callbacks stay
            // in place for ReleaseQueue.
            if (_commandQueue.empty() || _queueHeld)
                break;
            if (IsWaitingResponse) {
                waiting = true;
            } else {
                // Taken out of the queue before sending, since a callback run by the send may add
                // to the queue or clear it. With A, B and C queued and A failing at once, B is
                // sent in the same loop; C stays until B is answered or times out.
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
    _isProcessingQueue = false;
}

void BLECommunicationManager::HoldQueue() {
    // Only stops further commands from being taken; one already in flight keeps its slot and its
    // timer.
    _queueHeld = true;
}

void BLECommunicationManager::ReleaseQueue() {
    if (!_queueHeld)
        return;
    // Cleared first, because ProcessCommandQueue would stop at once on a held queue.
    _queueHeld = false;
    ProcessCommandQueue();
}

void BLECommunicationManager::ClearCommandQueue() {
    // The swap empties the queue before any callback object is destroyed. The dropped callbacks
    // are never called; they end with this local when the method returns.
    std::deque<CommandTask> dropped;
    { dropped.swap(_commandQueue); }
    Log(fmt::format("指令队列已清空，清除了 {} 个指令", dropped.size()));
}

// --- sending ------------------------------------------------------------------------------------

void BLECommunicationManager::SendFrameInternal(BLEFrame frame, ResponseCallback callback) {
    if (IsWaitingResponse && _pendingCallback) {
        // Never drop the callback of a command still in flight.
        LogWarning(fmt::format("直接发送替换了等待中的指令: 命令={:02X}", LastCommand));
        // The slot is emptied before the displaced callback runs, so that callback sees no command
        // waiting and cannot be completed a second time.
        auto displaced = std::move(_pendingCallback);
        _pendingCallback = nullptr;
        IsWaitingResponse = false;
        Complete(displaced, BLEResponse{BLEConstants::STATUS_DEVICE_ERROR, {}});
    }
    SendFrameDirect(frame, std::move(callback));
}

void BLECommunicationManager::Complete(const ResponseCallback& callback, BLEResponse response) {
    if (callback)
        callback(std::move(response));
}

void BLECommunicationManager::SendFrameDirect(const BLEFrame& frame, ResponseCallback callback) {
    // Checked again although SendFrame has done so, because the link may have dropped while the
    // command stood in the queue.
    if (!CheckConnection()) {
        LogError("[BLE-DEBUG] CheckConnection failed, invoking callback with error");
        Complete(callback, BLEResponse{BLEConstants::STATUS_DEVICE_ERROR, {}});
        return;
    }
    const Bytes bytes = frame.ToBytes();
    // No bytes means the frame could not be built, for example with too much data. The slot has
    // not been touched yet, so only this callback needs an answer.
    if (bytes.empty()) {
        Complete(callback, BLEResponse{BLEConstants::STATUS_DEVICE_ERROR, {}});
        return;
    }
    if (frame.Command == BLEConstants::CMD_SCHEDULE_TASK)
        Runtime::Log::Info("[SendFrame] 完整帧数据: " + WireFormat::ToHex(bytes, "-"));

    // The slot is filled before the write because the catch block below takes the callback back
    // out of it. Clearing the receive buffer drops leftovers of earlier traffic, so they cannot be
    // joined to the new reply.
    IsWaitingResponse = true;
    _responseTimer = ResponseTimeout;
    _pendingCallback = std::move(callback);
    LastCommand = frame.Command;
    { _receiveBuffer.clear(); }
    RaiseRawSent(bytes);

    auto* bm = _link.Get();
    try {
        // No completion handler is passed: a finished write does not end the wait, only the
        // device's reply or the timeout does.
        bm->Central().Write(bm->ConnectedDeviceAddress(), Lower(ServiceUUID), Lower(WriteCharacteristicUUID),
                            bytes, true, nullptr);
    } catch (const std::exception& e) {
        LogError(std::string("发送帧异常: ") + e.what());
        // The slot is freed before the callback runs, so the callback may send again. The queue is
        // not run from here; when its loop made this call, it goes on to the next command by
        // itself.
        IsWaitingResponse = false;
        auto pending = std::move(_pendingCallback);
        _pendingCallback = nullptr;
        Complete(pending, BLEResponse{BLEConstants::STATUS_DEVICE_ERROR, {}});
    }
}

// Leaves the reply slot and the receive buffer alone, so a command in flight goes on waiting for
// its own answer. A failed check or write is not reported to the caller.
void BLECommunicationManager::SendFrameWithoutResponse(const BLEFrame& frame) {
    if (!CheckConnection())
        return;
    const Bytes bytes = frame.ToBytes();
    auto* bm = _link.Get();
    const std::string address = bm->ConnectedDeviceAddress();
    Log("[BLE-DEBUG] SendFrame: 地址=" + address + ", 数据=" + WireFormat::ToHex(bytes, "-") +
        ", withResponse=false");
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
        if (callback)
            callback(false);
        return;
    }
    const BLEFrame frame = MakeFrame(BLEConstants::CMD_DISCONNECT, BLEConstants::RW_WRITE);
    Log("[BLE-DEBUG] Disconnect: 发送0x70命令: " + WireFormat::ToHex(frame.ToBytes(), "-"));
    // Sent past the queue, so it does not wait for the commands in it. The true given below means
    // that the link was up when the command was tried, not that the device has answered.
    SendFrameWithoutResponse(frame);
    if (callback)
        callback(true);
}

void BLECommunicationManager::RaiseRawSent(const Bytes& bytes) {
    // Spares the hexadecimal text when nobody listens.
    if (OnRawDataSent.SubscriberCount() == 0)
        return;
    // The size test guards the read of the command byte, which stands at offset 2 after the two
    // header bytes.
    if (bytes.size() > 2 && bytes[2] == BLEConstants::CMD_WIFI_CONTROL)
        OnRawDataSent.Raise(MaskedHex(bytes, 0));
    else
        OnRawDataSent.Raise(WireFormat::ToHex(bytes, "-"));
}

// --- receiving ----------------------------------------------------------------------------------

bool BLECommunicationManager::ReceiveBufferHoldsWifiFrame() const {
    // Parsed frames are erased from the buffer after each chunk, so a hit normally means a WiFi
    // frame whose end has not come yet.
    return FindWifiFrame(_receiveBuffer) != std::string::npos;
}

void BLECommunicationManager::RaiseRawReceived(const std::vector<uint8_t>& chunk) {
    if (OnRawDataReceived.SubscriberCount() == 0)
        return;
    // The rest of a WiFi frame that began in an earlier chunk is hidden whole.
    if (ReceiveBufferHoldsWifiFrame()) {
        OnRawDataReceived.Raise("**");
        return;
    }
    // A frame start cut between chunks ("AA" | "55 23 ...") counts from the bytes before it.
    const size_t tail = std::min<size_t>(_receiveBuffer.size(), 2);
    std::vector<uint8_t> joined(_receiveBuffer.end() - static_cast<std::ptrdiff_t>(tail),
                                _receiveBuffer.end());
    joined.insert(joined.end(), chunk.begin(), chunk.end());
    const size_t wifi = FindWifiFrame(joined);
    if (wifi == std::string::npos) {
        OnRawDataReceived.Raise(WireFormat::ToHex(chunk, "-"));
        return;
    }
    // The first bytes of the frame (header, command, direction, length) stay visible.
    const size_t visible = wifi + WIFI_VISIBLE_BYTES - tail;
    const std::string shown =
        WireFormat::ToHex(std::span<const uint8_t>(chunk).first(std::min(chunk.size(), visible)), "-");
    OnRawDataReceived.Raise(chunk.size() > visible ? (shown.empty() ? "**" : shown + "-**") : shown);
}

void BLECommunicationManager::OnNotificationReceived(const std::string& address,
                                                     const std::string& characteristic,
                                                     const std::vector<uint8_t>& bytes) {
    if (bytes.empty())
        return;
    // Only the connected device's subscribed characteristic feeds the stream; a stale
    // subscription would mix another device's bytes into it.
    auto* bm = _link.Get();
    // The null and connection tests must come first, as the address is read from the link only
    // after they pass.
    if (!bm || !bm->IsConnected() || !SameText(address, bm->ConnectedDeviceAddress()) ||
        !SameText(characteristic, _subscribedCharacteristic)) {
        LogWarning(
            fmt::format("[BLE-DEBUG] 忽略非当前连接的通知: 地址={}, 特征={}", address, characteristic));
        return;
    }
    // Has to run before the chunk is appended, because the masking judges the chunk by what the
    // buffer held before it.
    RaiseRawReceived(bytes);
    std::vector<BLEFrame> frames;
    {
        _receiveBuffer.insert(_receiveBuffer.end(), bytes.begin(), bytes.end());
        frames = TryParseFrameInternal();
    }
    if (frames.empty())
        return;
    // One routine for a whole burst (a device sends thousands of records at once), not one a frame.
    const bool waiting = _frameRoutine.IsRunning();
    if (!waiting)
        _framesForNextFrame.clear(); // left by a routine that was stopped
    for (auto& frame : frames)
        _framesForNextFrame.push_back(std::move(frame));
    // The list is filled before the routine starts, since the routine's loop ends on an empty
    // list. A routine already running finds the added frames by itself.
    if (!waiting)
        _frameRoutine = StartRoutine(HandleFramesNextFrame());
}

// Cuts complete frames out of the buffer in order and leaves the rest for later chunks. Each pass
// tries the headers from p onwards; a frame that parses moves p to its end, which also discards
// any bytes in front of it. The first pass without a frame ends the search.
std::vector<BLEFrame> BLECommunicationManager::TryParseFrameInternal() {
    std::vector<BLEFrame> frames;
    const auto& buf = _receiveBuffer;
    size_t p = 0;
    while (p < buf.size()) {
        bool found = false;
        for (size_t i = p; i + 1 < buf.size(); ++i) {
            if (buf[i] != BLEConstants::FRAME_HEADER_1 || buf[i + 1] != BLEConstants::FRAME_HEADER_2)
                continue;
            // The length byte stands at offset 4 and must have arrived before it can be read.
            if (i + 4 >= buf.size())
                continue;
            const size_t length = buf[i + 4];
            // A header at index 2 with length 3 ends at 2 + 3 + 7 = 12, so a buffer of 10 bytes
            // has to wait for two more.
            const size_t end = i + length + BLEFrame::OVERHEAD;
            // The scan goes on instead of stopping, because a chance header in stray bytes may
            // claim a long length and would otherwise block a whole frame behind it.
            if (end > buf.size())
                continue; // still incomplete
            BLEFrame frame;
            // After a failed parse the scan resumes one byte further, so a frame that starts
            // inside the rejected bytes can still be found.
            if (BLEFrame::TryParse(std::span(buf).subspan(i, end - i), frame)) {
                frames.push_back(std::move(frame));
                p = end;
                found = true;
                break;
            }
            LogWarning("帧解析失败 (CRC校验可能失败)");
        }
        if (!found)
            break;
    }
    // Erased once after the loop, so the indices stay valid while it runs.
    if (p > 0)
        _receiveBuffer.erase(_receiveBuffer.begin(), _receiveBuffer.begin() + static_cast<std::ptrdiff_t>(p));
    TrimReceiveBuffer();
    return frames;
}

// Limits what unparsed bytes can pile up. With 300 bytes, from is 300 - 262 = 38: a frame starting
// earlier would already be complete, so only headers from 38 on can still be waiting. A header at
// 50 drops the first 50 bytes and leaves 250, so the buffer may stay above the threshold.
void BLECommunicationManager::TrimReceiveBuffer() {
    auto& buf = _receiveBuffer;
    if (buf.size() <= BUFFER_TRIM_THRESHOLD)
        return;
    // Keep a frame that may still be arriving: the earliest header within the last frame's length.
    const size_t from = buf.size() > MAX_FRAME_LENGTH ? buf.size() - MAX_FRAME_LENGTH : 0;
    for (size_t i = from; i + 1 < buf.size(); ++i) {
        if (buf[i] == BLEConstants::FRAME_HEADER_1 && buf[i + 1] == BLEConstants::FRAME_HEADER_2) {
            buf.erase(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
    // No header in reach: only the tail is kept, which also saves a first header byte standing at
    // the very end.
    buf.erase(buf.begin(), buf.end() - static_cast<std::ptrdiff_t>(BUFFER_KEEP_ON_TRIM));
}

Runtime::Task<> BLECommunicationManager::HandleFramesNextFrame() {
    // Tested again after each batch, so frames added while handlers ran get their own wait and are
    // not left behind.
    while (!_framesForNextFrame.empty()) {
        co_await Runtime::NextFrame();
        // Taken first: a frame that arrives while these are handled waits for the frame after.
        const auto frames = std::move(_framesForNextFrame);
        _framesForNextFrame.clear();
        // Walks the local list, so a handler that leads to new entries in the member list cannot
        // disturb the iteration.
        for (const auto& frame : frames)
            HandleReceivedFrame(frame);
    }
}

void BLECommunicationManager::HandleReceivedFrame(const BLEFrame& frame) {
    // Device notifications are told apart by direction before the slot is looked at, so they can
    // arrive in the middle of a wait without ending it.
    if (frame.ReadWrite == BLEConstants::RW_NOTIFY) {
        HandleNotification(frame.Data);
        return;
    }
    // With nothing awaited, as after a timeout, a reply is dropped silently.
    if (!IsWaitingResponse)
        return;
    // A mismatch leaves the slot and the timer as they are: waiting for 23, a reply to 70 is
    // ignored and the countdown goes on.
    if (frame.Command != LastCommand) {
        // A late or stray reply must not be taken as the answer to the command now in flight.
        LogWarning(fmt::format("忽略不匹配的应答: 命令={:02X}, 等待={:02X}", frame.Command, LastCommand));
        return;
    }
    // The slot is emptied before the callback runs, so the callback may send a follow-up at once.
    // If it does, ProcessCommandQueue below finds a command waiting and leaves the queue alone.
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
    // The first data byte is the notification code. The kill-record handler receives the data with
    // this byte still in front; other codes are only logged.
    const uint8_t code = data[0];
    if (code == BLEConstants::NOTIFY_MOSQUITO_DATA) {
        HandleMosquitoDataNotification(data);
        return;
    }
    Log(fmt::format("未处理的设备通知 0x{:02X}", code));
}

// Ends the wait in the same way as a reply, but with the timeout status and no data, and then lets
// the queue go on. LastCommand is kept, though a late reply is still ignored while nothing is
// awaited.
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
    auto* bm = _link.Get();
    // SubscribeToNotifications uses the link without a test of its own, so this check has to come
    // before it.
    if (bm && bm->IsConnected())
        SubscribeToNotifications();
}

void BLECommunicationManager::SubscribeToNotifications() {
    // The public settings themselves are rewritten in lower case, so they may read differently
    // after connecting.
    ServiceUUID = Lower(ServiceUUID);
    WriteCharacteristicUUID = Lower(WriteCharacteristicUUID);
    NotifyCharacteristicUUID = Lower(NotifyCharacteristicUUID);
    auto* bm = _link.Get();
    const std::string address = bm->ConnectedDeviceAddress();
    Log("[BLE-DEBUG] 订阅通知: 地址=" + address);
    // Set before Subscribe, so that the first notification already passes the source check. It is
    // a copy: changing the setting later does not affect the running subscription's check.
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
    // With AutoInitialize off, a new connection subscribes to nothing here.
    if (AutoInitialize)
        InitializeCommunication();
}

// Frames already cut from the stream stay listed for the next frame. With no wait open, a reply
// among them is ignored, while a notification is still handled.
void BLECommunicationManager::ForgetPendingWork() {
    IsWaitingResponse = false;
    _responseTimer = 0.0f;
    _pendingCallback = nullptr;
    { _receiveBuffer.clear(); }
    ClearCommandQueue();
    // Once this is empty, a notification naming a characteristic no longer matches, so late ones
    // are dropped until the next subscription.
    _subscribedCharacteristic.clear();
}

void BLECommunicationManager::OnBluetoothDisconnected(const std::string& address) {
    Log("蓝牙已断开: " + address);
    ForgetPendingWork();
}

void BLECommunicationManager::OnBluetoothError(const std::string& text) {
    // Recognised by its wording, with case counting. It goes to the plain log so that
    // OnCommunicationError is not raised for it.
    if (text.find("Service not found") != std::string::npos) {
        Log("蓝牙服务未找到（正常：尚未连接设备）");
        return;
    }
    LogError("蓝牙错误: " + text);
}

} // namespace Zove::Bluetooth
