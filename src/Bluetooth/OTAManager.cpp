/*
 * Drives a firmware transfer to the connected device as a coroutine: PerformFullUpgrade waits for
 * a command in flight, then runs cancel, version query, start, packet transfer and end in that
 * order. The steps report through callbacks, which WaitBool, WaitVersion and SendAndWait turn into
 * awaitable results. These three share _abortWait, which Update fires when the link is lost, so
 * the design assumes one wait at a time. The start step stores the image in _firmwareData, the
 * transfer and end steps read it, and a successful cancel clears it, so a cancel has to come
 * before the start.
 */
#include "Bluetooth/OTAManager.h"

#include "Bluetooth/BLECommunicationManager.h"
#include "Bluetooth/BluetoothManager.h"
#include "Bluetooth/Protocol/BLEConstants.h"
#include "Bluetooth/Protocol/CRC16.h"
#include "Bluetooth/Protocol/WireFormat.h"
#include "Runtime/Object.h"
#include "Runtime/Scheduler.h"

#include <fmt/format.h>

#include <algorithm>

namespace Zove::Bluetooth {

using Protocol::BLEConstants;
using Protocol::BLEFrame;
using Protocol::BLEResponse;
using Protocol::Bytes;
using Protocol::WireFormat;

namespace {
// Waited after a cancel the device accepted; a failed cancel skips it.
constexpr double CANCEL_SETTLE_SECONDS = 1.0;
// Waited between the device accepting the start record and the first packet.
constexpr double START_SETTLE_SECONDS = 3.0;
// Waited before a packet is resent. With five tries there are at most four such pauses, 2 s in all
// for one packet.
constexpr double RETRY_WAIT_SECONDS = 0.5;
} // namespace

// --- scope of one sequence ----------------------------------------------------------------------

OTAManager::UpgradeScope::UpgradeScope(OTAManager& owner) : _owner(owner.WeakAs<OTAManager>()) {
    // From here on PerformFullUpgrade refuses a second sequence.
    owner._upgradeRunning = true;
    if (auto* comm = BLECommunicationManager::Instance()) {
        // The old time-out has to be read before it is overwritten, because the destructor puts
        // this value back.
        _savedTimeout = comm->ResponseTimeout;
        comm->ResponseTimeout = UPGRADE_RESPONSE_TIMEOUT;
        comm->HoldQueue();
    }
}

// The routine that holds the scope may run on another component and outlive the manager, so the
// owner is reached through a weak reference. The communication manager is looked up again for the
// same reason: it may have gone since the constructor ran.
OTAManager::UpgradeScope::~UpgradeScope() {
    if (auto* owner = _owner.Get())
        owner->_upgradeRunning = false;
    if (auto* comm = BLECommunicationManager::Instance()) {
        comm->ResponseTimeout = _savedTimeout;
        comm->ReleaseQueue(); // commands that waited for the transfer go out now, with the usual time-out
    }
}

// --- basics -------------------------------------------------------------------------------------

void OTAManager::Awake() {
    if (!RegisterInstance(this)) {
        Runtime::Object::Destroy(&GetObject());
        return;
    }
    _registered = true;
}

// Link loss is found by polling here, and the link is checked just while a wait is pending.
void OTAManager::Update() {
    if (_abortWait && !CheckConnection()) {
        // The function is moved out and the member cleared before the call, because ending one
        // wait can let the sequence go on and install the next one. Clearing afterwards could wipe
        // that new entry.
        auto abort = std::move(_abortWait);
        _abortWait = nullptr;
        abort();
    }
}

bool OTAManager::CheckConnection() const {
    auto* bm = BluetoothManager::Instance();
    return BLECommunicationManager::Instance() && bm && bm->IsConnected();
}

// Without a communication manager the callback runs before this method returns. Callers therefore
// need their state and _abortWait in place before they call it.
void OTAManager::SendFrame(BLEFrame frame, std::function<void(BLEResponse)> callback) {
    auto* comm = BLECommunicationManager::Instance();
    if (!comm) {
        if (callback)
            callback(BLEResponse{BLEConstants::STATUS_DEVICE_ERROR, {}});
        return;
    }
    comm->SendFrameInternal(std::move(frame), Guard(std::move(callback)));
}

void OTAManager::SetState(OTAState state) {
    // Setting the current state again raises no event, so steps may set a state that an earlier
    // step has already reached.
    if (state == _state)
        return;
    // Stored before the event is raised, so a listener that reads CurrentState sees the new value.
    _state = state;
    OnStateChanged.Raise(state);
}

void OTAManager::LogError(std::string_view message) {
    _log.Error(message);
}

uint16_t OTAManager::CalculateCRC16(std::span<const uint8_t> data) {
    // 0xFFFF is the start value of this CRC, so an empty image gets the CRC of no bytes.
    return data.empty() ? 0xFFFF : Protocol::CRC16::Calculate(data);
}

bool OTAManager::RefuseOversized(size_t size) {
    // The limit is 65536 * 253 = 16580608 bytes; an image of exactly that size passes, as its last
    // packet has index 65535.
    if (size <= MAX_IMAGE_SIZE)
        return false;
    // More packets than the 16-bit index can number would wrap into a corrupt image.
    LogError(fmt::format("固件过大: {} 字节, 最多 {} 字节", size, MAX_IMAGE_SIZE));
    return true;
}

// --- steps --------------------------------------------------------------------------------------

void OTAManager::CancelUpgrade(BoolCallback callback) {
    if (!CheckConnection()) {
        if (callback)
            callback(false);
        return;
    }
    SetState(OTAState::Cancelling);
    SendFrame(
        BLECommunicationManager::MakeFrame(BLEConstants::CMD_OTA_CANCEL, BLEConstants::RW_WRITE, Bytes{0x01}),
        [this, callback = std::move(callback)](BLEResponse response) {
            // Success drops the stored image, so TransferFirmware and EndTransfer fail with a "no
            // data" log until a new start supplies one. A refused cancel keeps the image and
            // leaves the state at Error.
            const bool ok = response.Status == BLEConstants::STATUS_SUCCESS;
            if (ok) {
                SetState(OTAState::Idle);
                _firmwareData.clear();
            } else {
                SetState(OTAState::Error);
            }
            OnCancelResult.Raise(ok);
            if (callback)
                callback(ok);
        });
}

void OTAManager::QueryVersionInfo(std::function<void(std::optional<OTAVersionInfo>)> callback) {
    if (!CheckConnection())
        return;
    // WaitVersion reads this state to tell a query that went out from one that returned at the
    // link check.
    SetState(OTAState::QueryingVersion);
    SendFrame(BLECommunicationManager::MakeFrame(BLEConstants::CMD_OTA_QUERY_VERSION, BLEConstants::RW_READ),
              [this, callback = std::move(callback)](BLEResponse response) {
                  // A success status with fewer than 12 bytes counts as a failure too; otherwise
                  // FromBytes would return zeros that look like a real answer.
                  if (response.Status != BLEConstants::STATUS_SUCCESS ||
                      response.Data.size() < OTAVersionInfo::WIRE_LENGTH) {
                      SetState(OTAState::Error);
                      OnError.Raise("查询OTA版本信息失败");
                      if (callback)
                          callback(std::nullopt);
                      return;
                  }
                  const auto info = OTAVersionInfo::FromBytes(response.Data);
                  SetState(OTAState::Idle);
                  OnVersionInfoReceived.Raise(info);
                  if (callback)
                      callback(info);
              });
}

void OTAManager::StartUpgrade(std::vector<uint8_t> firmwareData, uint32_t firmwareVersion,
                              BoolCallback callback) {
    // All checks come before any member changes, so a refused call leaves the stored image, its
    // version and the state as they were.
    if (!CheckConnection()) {
        if (callback)
            callback(false);
        return;
    }
    if (firmwareData.empty()) {
        LogError("固件数据为空");
        if (callback)
            callback(false);
        return;
    }
    if (RefuseOversized(firmwareData.size())) {
        if (callback)
            callback(false);
        return;
    }
    _firmwareData = std::move(firmwareData);
    _firmwareVersion = firmwareVersion;
    _currentPacketIndex = 0;
    SetState(OTAState::Starting);
    // The start record has 10 bytes: version (4), image size (4) and CRC of the whole image (2).
    Bytes record;
    WireFormat::PutU32(record, firmwareVersion);
    WireFormat::PutU32(record, static_cast<uint32_t>(_firmwareData.size()));
    WireFormat::PutU16(record, CalculateCRC16(_firmwareData));
    SendFrame(BLECommunicationManager::MakeFrame(BLEConstants::CMD_OTA_START, BLEConstants::RW_WRITE,
                                                 std::move(record)),
              [this, callback = std::move(callback)](BLEResponse response) {
                  if (response.Status == BLEConstants::STATUS_SUCCESS) {
                      // The callback is not answered yet: FinishStart does that after the settling
                      // pause, and a WaitBool around this step keeps waiting until then.
                      // FinishStart takes the callback by value, so its coroutine keeps its own
                      // copy once this lambda is gone.
                      StartRoutine(FinishStart(callback));
                      return;
                  }
                  SetState(OTAState::Error);
                  OnStartUpgradeResult.Raise(false);
                  if (callback)
                      callback(false);
              });
}

Runtime::Task<> OTAManager::FinishStart(BoolCallback callback) {
    co_await Runtime::WaitSeconds(START_SETTLE_SECONDS);
    const bool ok = CheckConnection(); // the link may have gone during the pause
    SetState(ok ? OTAState::Transferring : OTAState::Error);
    OnStartUpgradeResult.Raise(ok);
    if (callback)
        callback(ok);
}

// Sends the stored image packet by packet, each one only after the device has acknowledged the one
// before. The image must stay unchanged meanwhile, because length is read once and every packet is
// cut from _firmwareData by offset.
Runtime::Task<> OTAManager::TransferFirmware(BoolCallback callback) {
    if (_firmwareData.empty()) {
        LogError("没有固件数据");
        if (callback)
            callback(false);
        co_return;
    }
    SetState(OTAState::Transferring);
    const size_t length = _firmwareData.size();
    // Rounds up so that a partial last packet counts. An image of 1000 bytes gives (1000 + 252) /
    // 253 = 4 packets: three of 253 bytes and a last one of 1000 - 759 = 241.
    _totalPackets = static_cast<int>((length + PACKET_DATA_SIZE - 1) / PACKET_DATA_SIZE);
    for (int i = 0; i < _totalPackets; ++i) {
        _currentPacketIndex = i;
        const size_t offset = static_cast<size_t>(i) * PACKET_DATA_SIZE;
        const size_t n = std::min(PACKET_DATA_SIZE, length - offset);
        Bytes data;
        // Two index bytes and 253 image bytes make 255, the most the frame's one-byte length field
        // can express. A larger PACKET_DATA_SIZE would not fit.
        data.reserve(n + 2);
        WireFormat::PutU16(data, static_cast<uint16_t>(i));
        data.insert(data.end(), _firmwareData.begin() + static_cast<std::ptrdiff_t>(offset),
                    _firmwareData.begin() + static_cast<std::ptrdiff_t>(offset + n));
        // Built once per packet and passed by value to SendAndWait, so a resend carries the same
        // index and the same bytes.
        const BLEFrame frame = BLECommunicationManager::MakeFrame(BLEConstants::CMD_OTA_TRANSFER_DATA,
                                                                  BLEConstants::RW_WRITE, std::move(data));
        for (int retry = 0;;) {
            const BLEResponse response = co_await SendAndWait(frame);
            if (response.Status == BLEConstants::STATUS_SUCCESS) {
                // The count is one-based here, while the packet index on the wire and in the error
                // texts starts at 0.
                OnTransferProgress.Raise(i + 1, _totalPackets, 0, 0);
                break;
            }
            // A lost link is no refusal: a resend would only meet the transport's not-connected
            // handling (its toast, the overlay hidden) five times over, so the transfer ends here.
            if (!CheckConnection()) {
                LogError(fmt::format("传输包 {} 时蓝牙连接断开", _currentPacketIndex));
                SetState(OTAState::Error);
                if (callback)
                    callback(false);
                co_return;
            }
            // Failures 1 to 4 report progress, pause and resend; the fifth ends the transfer. A
            // time-out counts like a refusal by the device.
            if (++retry >= MAX_RETRIES) {
                SetState(OTAState::Error);
                OnError.Raise(fmt::format("传输包 {} 失败", _currentPacketIndex));
                if (callback)
                    callback(false);
                co_return;
            }
            OnTransferProgress.Raise(i + 1, _totalPackets, retry, MAX_RETRIES);
            co_await Runtime::WaitSeconds(RETRY_WAIT_SECONDS);
        }
    }
    // EndTransfer sets this state again, which SetState ignores.
    SetState(OTAState::Ending);
    // Tells listeners that every packet was acknowledged. The end record is still to be sent, so
    // the upgrade as a whole can yet fail.
    OnTransferComplete.Raise(true);
    if (callback)
        callback(true);
}

void OTAManager::EndTransfer(BoolCallback callback) {
    if (!CheckConnection()) {
        if (callback)
            callback(false);
        return;
    }
    if (_firmwareData.empty()) {
        // Nothing to end: no start was made, or a cancel dropped the image.
        LogError("没有固件数据");
        if (callback)
            callback(false);
        return;
    }
    SetState(OTAState::Ending);
    // The end record repeats the size and CRC of the start record, 6 bytes in all. Both are
    // computed from the same stored image and agree as long as no other start has replaced it.
    Bytes record;
    WireFormat::PutU32(record, static_cast<uint32_t>(_firmwareData.size()));
    WireFormat::PutU16(record, CalculateCRC16(_firmwareData));
    SendFrame(BLECommunicationManager::MakeFrame(BLEConstants::CMD_OTA_END_TRANSFER, BLEConstants::RW_WRITE,
                                                 std::move(record)),
              [this, callback = std::move(callback)](BLEResponse response) {
                  const bool ok = response.Status == BLEConstants::STATUS_SUCCESS;
                  SetState(ok ? OTAState::Completed : OTAState::Error);
                  if (callback)
                      callback(ok);
              });
}

// --- waiting forms ------------------------------------------------------------------------------

Runtime::Task<BLEResponse> OTAManager::SendAndWait(BLEFrame frame) {
    Runtime::TaskSource<BLEResponse> source;
    // Installed before the frame is sent, since the answer may arrive during the send. When the
    // link drops, Update completes the wait with a device error; TransferFirmware then sees that
    // the connection is gone and stops instead of retrying.
    _abortWait = [source]() mutable { source.SetResult(BLEResponse{BLEConstants::STATUS_DEVICE_ERROR, {}}); };
    SendFrame(std::move(frame), [source](BLEResponse r) mutable { source.SetResult(std::move(r)); });
    BLEResponse response = co_await source.GetTask();
    // Cleared once the answer is in, so that a later link loss does not fire the abort of a
    // finished wait.
    _abortWait = nullptr;
    co_return response;
}

Runtime::Task<bool> OTAManager::WaitBool(std::function<void(BoolCallback)> step) {
    Runtime::TaskSource<bool> source;
    // Covers steps whose reply never arrives: the wait then ends with false, the same result as a
    // step that failed.
    _abortWait = [source]() mutable { source.SetResult(false); };
    step([source](bool ok) mutable { source.SetResult(ok); });
    const bool result = co_await source.GetTask();
    _abortWait = nullptr;
    co_return result;
}

Runtime::Task<std::optional<OTAVersionInfo>> OTAManager::WaitVersion() {
    Runtime::TaskSource<std::optional<OTAVersionInfo>> source;
    _abortWait = [source]() mutable { source.SetResult(std::nullopt); };
    // The check below needs both conditions. A reply given during the call has already completed
    // the source, and a query still under way leaves the state at QueryingVersion; if neither
    // holds, nothing was sent.
    QueryVersionInfo([source](std::optional<OTAVersionInfo> info) mutable { source.SetResult(info); });
    // With no link the query sends nothing and never calls back.
    if (!source.IsDone() && _state != OTAState::QueryingVersion)
        source.SetResult(std::nullopt);
    auto info = co_await source.GetTask();
    _abortWait = nullptr;
    co_return info;
}

// --- the whole sequence -------------------------------------------------------------------------

Runtime::Task<> OTAManager::PerformFullUpgrade(std::vector<uint8_t> firmwareData, uint32_t firmwareVersion,
                                               BoolCallback callback) {
    // Must come before the UpgradeScope is created: the scope of a refused call would clear the
    // running flag and release the queue under the sequence still in progress.
    if (_upgradeRunning) {
        LogError("固件升级已在进行中");
        if (callback)
            callback(false);
        co_return;
    }
    // An empty image passes here and is refused later by StartUpgrade, after the cancel and the
    // version query have been sent.
    if (!CheckConnection() || RefuseOversized(firmwareData.size())) {
        if (callback)
            callback(false);
        co_return;
    }
    UpgradeScope scope(*this); // restores the time-out after the callback, however this ends
    // Capturing by reference works because the callback is a parameter kept in the coroutine
    // frame, which lives across all the waits below.
    auto finish = [&callback](bool ok) {
        if (callback)
            callback(ok);
    };

    // A queued command already in flight finishes before the first transfer frame.
    auto* comm = BLECommunicationManager::Instance();
    if (comm && comm->IsWaitingResponse) {
        // The instance is looked up on each check, as it may disappear during the wait; a missing
        // one counts as idle so the wait can end.
        const std::function<bool()> idle = [] {
            auto* c = BLECommunicationManager::Instance();
            return !c || !c->IsWaitingResponse;
        };
        co_await Runtime::WaitUntil(idle);
    }

    // Steps are named locals: g++ 12 mishandles lambda temporaries inside co_await expressions.
    std::vector<uint8_t> image = std::move(firmwareData);
    const std::function<void(BoolCallback)> cancelStep = [this](BoolCallback cb) {
        CancelUpgrade(std::move(cb));
    };
    // Moves the image out of the local, so this step can run only once.
    const std::function<void(BoolCallback)> startStep = [this, &image, firmwareVersion](BoolCallback cb) {
        StartUpgrade(std::move(image), firmwareVersion, std::move(cb));
    };
    const std::function<void(BoolCallback)> endStep = [this](BoolCallback cb) { EndTransfer(std::move(cb)); };

    // A failed cancel does not end the sequence; it just skips the pause.
    const bool cancelled = co_await WaitBool(cancelStep);
    if (cancelled)
        co_await Runtime::WaitSeconds(CANCEL_SETTLE_SECONDS);
    // The reply serves as proof that the device answers: its versions are not compared with
    // firmwareVersion, so the same or an older version is sent as well.
    const auto info = co_await WaitVersion();
    if (!info) {
        finish(false);
        co_return;
    }
    const bool started = co_await WaitBool(startStep);
    if (!started) {
        finish(false);
        co_return;
    }
    // TransferFirmware reports through its callback, not through its task, so the result is
    // collected in this local. It starts as false, so an end without a report would count as a
    // failure.
    bool transferred = false;
    const BoolCallback transferDone = [&transferred](bool ok) { transferred = ok; };
    co_await TransferFirmware(transferDone);
    if (!transferred) {
        finish(false);
        co_return;
    }
    const bool ended = co_await WaitBool(endStep);
    finish(ended);
}

} // namespace Zove::Bluetooth
