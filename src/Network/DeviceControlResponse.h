#pragma once

#include "Network/HttpResponse.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace Zove::Network {

// The relay's result for one command.
struct DeviceControlResponseData {
    // Set by the cloud; not read by the app.
    int32_t seq = 0;
    // The device accepted the command.
    bool success = false;
    std::optional<std::string> message;
};

// The reply of the command relay: {code, message, data}.
struct DeviceControlResponse {
    int32_t code = 0;
    std::optional<std::string> message;
    std::optional<DeviceControlResponseData> data;

    // The command counts as done only when the exchange succeeded and the relay says the device took it.
    static bool Accepted(const HttpResponse<DeviceControlResponse>& response) {
        return response.IsSuccess && response.Data && response.Data->data && response.Data->data->success;
    }
};

// Read field by field: a missing or mistyped field keeps its default.
inline void from_json(const nlohmann::json& j, DeviceControlResponseData& d) {
    if (!j.is_object())
        throw nlohmann::json::type_error::create(302, "the relay result is not an object", &j);
    if (const auto it = j.find("seq"); it != j.end() && it->is_number_integer())
        d.seq = it->get<int32_t>();
    if (const auto it = j.find("success"); it != j.end() && it->is_boolean())
        d.success = it->get<bool>();
    if (const auto it = j.find("message"); it != j.end() && it->is_string())
        d.message = it->get<std::string>();
}

inline void from_json(const nlohmann::json& j, DeviceControlResponse& r) {
    if (!j.is_object())
        throw nlohmann::json::type_error::create(302, "the reply is not an object", &j);
    if (const auto it = j.find("code"); it != j.end() && it->is_number_integer())
        r.code = it->get<int32_t>();
    if (const auto it = j.find("message"); it != j.end() && it->is_string())
        r.message = it->get<std::string>();
    if (const auto it = j.find("data"); it != j.end() && it->is_object())
        r.data = it->get<DeviceControlResponseData>();
}

} // namespace Zove::Network
