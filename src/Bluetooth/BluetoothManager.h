/*
 * Holds the state behind the BLE link and the interface for driving it. The app calls the public
 * methods and learns the outcome from the events, as scanning, connecting and disconnecting can
 * finish later than the call. Callbacks from the central and delayed calls move the private flags
 * on, while the component hooks start the adapter watch and count down the connection time-out.
 * Scanning and connecting need initialisation first; early requests wait in the pending fields.
 */
#pragma once

#include "Bluetooth/BluetoothDevice.h"
#include "Platform/Ble/BleCentral.h"
#include "Platform/Ble/BluetoothAdapter.h"
#include "Runtime/Component.h"
#include "Runtime/Event.h"
#include "Runtime/Log.h"
#include "Runtime/SingleInstance.h"
#include "Runtime/Task.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Zove::Bluetooth {

// The phone's BLE central role for the app: adapter watch, initialisation, scanning with the
// list of devices seen, one link at a time with its time-out, MTU and priority, the disconnect
// notice, the automatic reconnection scan for the aimed device and the return home on link loss.
// Addresses it stores are upper-cased; empty means absent.
class BluetoothManager : public Runtime::Component, public Runtime::SingleInstance<BluetoothManager> {
public:
    static constexpr float DEFAULT_CONNECTION_TIMEOUT = 10.0f;
    static constexpr int REQUESTED_MTU = 512;

    BluetoothManager(std::shared_ptr<Platform::IBleCentral> central,
                     std::shared_ptr<Platform::IBluetoothAdapter> adapter);

    // True when the central is ready; false on a failed start and when the adapter is found
    // switched off.
    Runtime::Event<bool> OnInitialized;
    Runtime::Event<BluetoothDevice> OnDeviceFound;
    Runtime::Event<std::string> OnConnected;
    // Raised on a time-out too, after which OnConnected can still follow.
    Runtime::Event<std::string> OnConnectFailed;
    Runtime::Event<std::string> OnDisconnected;
    Runtime::Event<std::string> OnError;
    Runtime::Event<std::string> OnLog;
    // Raised half a second after OnConnected if that link is still up; communication can start
    // from here.
    Runtime::Event<> OnConnectedSuccess;
    Runtime::Event<> OnStopScan;
    Runtime::Event<> OnStartScan;

    bool IsInitialized() const { return _isInitialized; }
    bool IsScanning() const { return _isScanning; }
    bool IsConnected() const { return _isConnected; }
    const std::string& ConnectedDeviceAddress() const { return _connectedDeviceAddress; }
    const std::string& ConnectedDeviceMacAddress() const { return _connectedDeviceMacAddress; }
    const std::vector<BluetoothDevice>& DiscoveredDevices() const { return _discoveredDevices; }

    // The device to find and stay connected to, as a MAC in upper or lower case; while it is set,
    // a disconnect leads to a new scan.
    std::string aimMac;
    bool isSwitchingDevice = false;
    // In seconds, read when an attempt starts; a change does not affect one in progress.
    float ConnectionTimeout = DEFAULT_CONNECTION_TIMEOUT;
    bool needBackHome = true;

    void Initialize();
    void ForceInitialize() { Initialize(); }
    void StartScan(float timeout);
    void StopScan();
    void Connect(const std::string& deviceAddress);
    void Disconnect(bool backHome);
    bool ChangeAimMac(const std::string& mac);
    void ResetBluetooth();
    void Log(std::string_view message);

    Platform::IBleCentral& Central() const { return *_central; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    Runtime::Task<> AdapterWatch();
    Runtime::Task<> DelayedCall(double seconds, std::function<void()> action);
    void Schedule(Runtime::Task<>& slot, double seconds, std::function<void()> action);
    void Cancel(Runtime::Task<>& slot);
    void CancelAllScheduled();

    Platform::AdapterState QueryAdapter();
    void CheckAdapter();
    void OnPluginInitialized(bool logSuccess);
    void OnPluginError(const std::string& text);
    void BeginScan();
    void OnScanReport(const Platform::BleScanReport& report);
    void OnAttemptCharacteristic(uint64_t attempt, const std::string& address);
    void OnAttemptDisconnected(uint64_t attempt, const std::string& address);
    void CompleteConnection(uint64_t attempt, const std::string& address);
    void AbandonAttempt();
    void PerformBLEDisconnect(const std::string& address);
    void ClearLink();
    void CleanupAfterDisconnect();
    void OwnDisconnectedHandler();
    void Reinitialize();
    void ForgetPending();

    static std::string Upper(std::string_view text);

    std::shared_ptr<Platform::IBleCentral> _central;
    std::shared_ptr<Platform::IBluetoothAdapter> _adapter;
    Runtime::Logger _log{"BluetoothManager"};

    bool _isInitialized = false;
    bool _isFullyInitialized = false;
    bool _isScanning = false;
    bool _isConnected = false;
    std::string _connectedDeviceAddress;
    std::string _connectedDeviceMacAddress;
    // ClearLink leaves this one filled, so use _isConnected to test for a link.
    std::string _connectedPluginAddress; // as the central spelled it
    std::vector<BluetoothDevice> _discoveredDevices;

    // The attempt in progress. Each attempt has an id so that callbacks of an abandoned one are
    // ignored; a timed-out attempt stays pending (a late completion still counts).
    float _connectionTimer = 0.0f;
    bool _isConnecting = false;
    std::string _connectingAddress;
    // Only counts up, so a later attempt does not reuse an earlier id.
    uint64_t _attemptSeq = 0;
    uint64_t _pendingAttempt = 0;
    std::string _pendingAttemptAddress;
    // Id of the attempt that became the current link; 0 without one.
    uint64_t _linkAttempt = 0;

    // Requests made before initialisation, run by OnPluginInitialized; an empty address means no
    // connection is wanted.
    bool _pendingStartScan = false;
    float _pendingScanTimeout = 0.0f;
    std::string _pendingConnectAddress;
    // Adapter state at the last check by the watch.
    bool _wasBtOn = false;
    bool _registered = false;

    // Apart from the adapter watch, these are slots for Schedule and Cancel, one per purpose.
    Runtime::Task<> _adapterWatch;
    Runtime::Task<> _stopScanCall;
    Runtime::Task<> _delayedScanCall;
    Runtime::Task<> _cleanupCall;
    Runtime::Task<> _readyCall;
    Runtime::Task<> _pendingConnectCall;
    Runtime::Task<> _goHomeCall;
    Runtime::Task<> _reinitCall;
    // Keeps OwnDisconnectedHandler subscribed from Awake until OnDestroy resets it.
    Runtime::Subscription _ownDisconnected;
};

} // namespace Zove::Bluetooth
