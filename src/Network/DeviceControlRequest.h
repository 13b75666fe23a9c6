#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace Zove::Network {

// One device frame for the cloud to relay to a device, posted to the command endpoint.
struct DeviceControlRequest {
    // The device's BLE MAC address, as the session stores it.
    std::optional<std::string> device_sn;
    // One whole device frame as upper-case hexadecimal, two digits a byte, no separators.
    std::optional<std::string> command;
};

// Every field is written; an absent value as null.
inline void to_json(nlohmann::json& j, const DeviceControlRequest& r) {
    auto value = [](const std::optional<std::string>& v) {
        return v ? nlohmann::json(*v) : nlohmann::json();
    };
    j = nlohmann::json{{"device_sn", value(r.device_sn)}, {"command", value(r.command)}};
}

} // namespace Zove::Network
