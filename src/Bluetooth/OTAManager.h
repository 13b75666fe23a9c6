#pragma once

#include "Bluetooth/OTAState.h"
#include "Bluetooth/OTAVersionInfo.h"
#include "Bluetooth/Protocol/BLEFrame.h"
#include "Bluetooth/Protocol/BLEResponse.h"
#include "Runtime/Component.h"
#include "Runtime/Event.h"
#include "Runtime/Log.h"
#include "Runtime/SingleInstance.h"
#include "Runtime/Task.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace Zove::Bluetooth {

// Writes a firmware image into the linked device: cancel, version query, start record, packets
// of 253 bytes with a 16-bit index (each tried up to 5 times), end record. Its frames bypass the
// command queue; while a full upgrade runs the queue is held (queued commands wait, none is
// lost) and the transport's answer time-out is 10 s. Every wait ends when the link goes.
class OTAManager : public Runtime::Component, public Runtime::SingleInstance<OTAManager> {
public:
    using BoolCallback = std::function<void(bool)>;

    static constexpr size_t PACKET_DATA_SIZE = 253;
    static constexpr size_t MAX_PACKETS = 65536; // the index is 16 bits wide
    static constexpr size_t MAX_IMAGE_SIZE = MAX_PACKETS * PACKET_DATA_SIZE;
    static constexpr int MAX_RETRIES = 5;
    static constexpr float UPGRADE_RESPONSE_TIMEOUT = 10.0f;

    Runtime::Event<OTAVersionInfo> OnVersionInfoReceived;
    Runtime::Event<bool> OnStartUpgradeResult;
    Runtime::Event<int, int, int, int> OnTransferProgress; // current, total, retry, max retries
    Runtime::Event<bool> OnTransferComplete;
    Runtime::Event<bool> OnCancelResult;
    Runtime::Event<std::string> OnError;
    Runtime::Event<OTAState> OnStateChanged;

    OTAState CurrentState() const { return _state; }
    bool IsUpgradeRunning() const { return _upgradeRunning; }

    // The whole sequence as a routine for the caller to run on its own component; calls back
    // once. A second sequence while one runs, and an image over MAX_IMAGE_SIZE, are refused
    // before anything is sent.
    Runtime::Task<> PerformFullUpgrade(std::vector<uint8_t> firmwareData, uint32_t firmwareVersion,
                                       BoolCallback callback);
    // No callback at all when the link is down.
    void QueryVersionInfo(std::function<void(std::optional<OTAVersionInfo>)> callback);
    void CancelUpgrade(BoolCallback callback);
    void StartUpgrade(std::vector<uint8_t> firmwareData, uint32_t firmwareVersion, BoolCallback callback);
    Runtime::Task<> TransferFirmware(BoolCallback callback);
    void EndTransfer(BoolCallback callback);

    // CRC-16/CCITT-FALSE of the image; empty gives 0xFFFF.
    static uint16_t CalculateCRC16(std::span<const uint8_t> data);

protected:
    void Awake() override;
    void Update() override;

private:
    // Sets the 10 s time-out and holds the queue for one sequence; puts both back when it ends,
    // however it ends (also when its routine is destroyed).
    class UpgradeScope {
    public:
        explicit UpgradeScope(OTAManager& owner);
        ~UpgradeScope();
        UpgradeScope(const UpgradeScope&) = delete;
        UpgradeScope& operator=(const UpgradeScope&) = delete;

    private:
        Runtime::WeakRef<OTAManager> _owner;
        float _savedTimeout = UPGRADE_RESPONSE_TIMEOUT;
    };

    bool CheckConnection() const;
    void SendFrame(Protocol::BLEFrame frame, std::function<void(Protocol::BLEResponse)> callback);
    void SetState(OTAState state);
    void LogError(std::string_view message);
    bool RefuseOversized(size_t size);
    Runtime::Task<> FinishStart(BoolCallback callback);

    // Waiting forms: each ends with the step's result, or with `onLinkLoss` once the link is gone.
    Runtime::Task<Protocol::BLEResponse> SendAndWait(Protocol::BLEFrame frame);
    Runtime::Task<bool> WaitBool(std::function<void(BoolCallback)> step);
    Runtime::Task<std::optional<OTAVersionInfo>> WaitVersion();

    Runtime::Logger _log{"OTAManager"};
    OTAState _state = OTAState::Idle;
    std::vector<uint8_t> _firmwareData;
    uint32_t _firmwareVersion = 0;
    int _currentPacketIndex = 0;
    int _totalPackets = 0;
    bool _upgradeRunning = false;
    bool _registered = false;
    // Ends the wait in progress when the link drops.
    std::function<void()> _abortWait;
};

} // namespace Zove::Bluetooth
