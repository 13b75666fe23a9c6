#pragma once

#include "Network/NetworkConnectivityState.h"

#include <chrono>

namespace Zove::Network {

struct NetworkStateChangedEventArgs {
    NetworkConnectivityState PreviousState = NetworkConnectivityState::Disconnected;
    NetworkConnectivityState CurrentState = NetworkConnectivityState::Disconnected;
    bool IsConnected = false;
    // When the change was seen (wall clock).
    std::chrono::system_clock::time_point ChangeTime;
};

} // namespace Zove::Network
