/*
 * Defines the connection kinds as fixed 32-bit values and maps each to a name whose view points at
 * a string literal, so it never dangles.
 */
#pragma once

#include <cstdint>
#include <string_view>

namespace Zove::Network {

enum class NetworkConnectivityState : int32_t {
    Disconnected = 0,
    Wifi = 1,
    Cellular = 2,
    Unknown = 3,
};

constexpr std::string_view NetworkConnectivityStateName(NetworkConnectivityState state) {
    switch (state) {
    case NetworkConnectivityState::Disconnected:
        return "Disconnected";
    case NetworkConnectivityState::Wifi:
        return "Wifi";
    case NetworkConnectivityState::Cellular:
        return "Cellular";
    case NetworkConnectivityState::Unknown:
        return "Unknown";
    }
    // Reached only by a value outside 0 to 3, such as 7 cast to the enum, which then reads like
    // Unknown.
    return "Unknown";
}

} // namespace Zove::Network
