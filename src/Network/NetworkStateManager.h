#pragma once

#include "Network/NetworkConnectivityState.h"
#include "Network/NetworkStateChangedEventArgs.h"
#include "Runtime/Component.h"
#include "Runtime/Event.h"
#include "Runtime/SingleInstance.h"
#include "Runtime/Task.h"

namespace Zove::Network {

// Keeps the host's network reachability as a small state, polled every checkInterval seconds
// on the frame loop, and tells subscribers when it changes.
class NetworkStateManager : public Runtime::Component, public Runtime::SingleInstance<NetworkStateManager> {
public:
    // Reads the current state without raising anything, then starts the poll.
    Runtime::Task<> Init();
    void StartMonitoring();
    void StopMonitoring();

    NetworkConnectivityState GetCurrentNetworkState() const;
    // One poll step: raises the events when the state differs from the last one.
    void CheckNetworkState();

    bool CanUseNetwork(bool allowCellular) const;
    bool IsWifiConnected() const { return CurrentState == NetworkConnectivityState::Wifi; }
    bool IsCellularConnected() const { return CurrentState == NetworkConnectivityState::Cellular; }
    // Unknown counts as connected.
    bool IsConnected() const { return CurrentState != NetworkConnectivityState::Disconnected; }
    bool IsMonitoring() const { return _isMonitoring; }

    NetworkConnectivityState CurrentState = NetworkConnectivityState::Disconnected;
    float checkInterval = 3.0f;

    Runtime::Event<NetworkStateManager&, const NetworkStateChangedEventArgs&> OnNetworkStateChanged;
    Runtime::Event<NetworkStateManager&> OnNetworkConnected;
    Runtime::Event<NetworkStateManager&> OnNetworkDisconnected;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    Runtime::Task<> PollRoutine();

    NetworkConnectivityState _lastState = NetworkConnectivityState::Disconnected;
    bool _isMonitoring = false;
    bool _registered = false;
};

} // namespace Zove::Network
