/*
 * Turns the platform's reachability into a NetworkConnectivityState and reports changes. Init
 * takes the first reading as the baseline and starts PollRoutine, which calls CheckNetworkState
 * between waits until StopMonitoring clears the flag and ends the routines.
 */
#include "Network/NetworkStateManager.h"

#include "Platform/Reachability/Reachability.h"
#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/Scheduler.h"

namespace Zove::Network {

namespace {
const Runtime::Logger log("NetworkStateManager");
} // namespace

// A second instance destroys its own object and leaves _registered false, so its OnDestroy skips
// StopMonitoring.
void NetworkStateManager::Awake() {
    if (!RegisterInstance(this)) {
        Runtime::Object::Destroy(&GetObject());
        return;
    }
    _registered = true;
}

void NetworkStateManager::OnDestroy() {
    if (_registered)
        StopMonitoring();
}

Runtime::Task<> NetworkStateManager::Init() {
    CurrentState = GetCurrentNetworkState();
    _lastState = CurrentState;
    StartMonitoring();
    co_return;
}

void NetworkStateManager::StartMonitoring() {
    if (_isMonitoring)
        return;
    // Set before the routine starts, because PollRoutine tests it before its first check.
    _isMonitoring = true;
    StartRoutine(PollRoutine());
    log.Info("开始监控网络状态");
}

void NetworkStateManager::StopMonitoring() {
    _isMonitoring = false;
    StopAllRoutines();
    log.Info("停止监控网络状态");
}

Runtime::Task<> NetworkStateManager::PollRoutine() {
    while (_isMonitoring) {
        CheckNetworkState();
        co_await Runtime::WaitSeconds(checkInterval);
    }
}

NetworkConnectivityState NetworkStateManager::GetCurrentNetworkState() const {
    using Status = Platform::Reachability::Status;
    switch (Platform::Reachability::Query()) {
    case Status::NotReachable:
        return NetworkConnectivityState::Disconnected;
    case Status::ReachableViaLocalAreaNetwork:
        return NetworkConnectivityState::Wifi;
    case Status::ReachableViaCarrierDataNetwork:
        return NetworkConnectivityState::Cellular;
    }
    return NetworkConnectivityState::Unknown;
}

void NetworkStateManager::CheckNetworkState() {
    const NetworkConnectivityState now = GetCurrentNetworkState();
    if (now == _lastState)
        return;
    NetworkStateChangedEventArgs args;
    args.PreviousState = _lastState;
    args.CurrentState = now;
    args.IsConnected = now != NetworkConnectivityState::Disconnected;
    args.ChangeTime = std::chrono::system_clock::now();
    // Updated before the events are raised, so a handler that asks CanUseNetwork gets the answer
    // for the new state.
    CurrentState = now;
    _lastState = now;
    OnNetworkStateChanged.Raise(*this, args);
    if (now == NetworkConnectivityState::Disconnected) {
        OnNetworkDisconnected.Raise(*this);
        log.Info("网络已断开");
    } else {
        // Also raised on a move between two connected states, such as Wifi to Cellular.
        OnNetworkConnected.Raise(*this);
        log.Info("网络已连接: {}", NetworkConnectivityStateName(now));
    }
}

bool NetworkStateManager::CanUseNetwork(bool allowCellular) const {
    if (CurrentState == NetworkConnectivityState::Disconnected)
        return false;
    // allowCellular matters only on Cellular; Wifi and Unknown pass either way.
    return CurrentState != NetworkConnectivityState::Cellular || allowCellular;
}

} // namespace Zove::Network
