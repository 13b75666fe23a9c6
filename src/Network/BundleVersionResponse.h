#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace Zove::Network {

// The cloud's current resource version and the folder that holds its bundles.
struct BundleVersionData {
    std::optional<std::string> bundle_version;
    std::optional<std::string> bundle_url;
};

// The reply of the resource-version request: {code, message, data}.
struct BundleVersionResponse {
    int32_t code = 0;
    std::optional<std::string> message;
    std::optional<BundleVersionData> data;
};

// Read field by field: a missing or mistyped field keeps its default.
inline void from_json(const nlohmann::json& j, BundleVersionData& d) {
    auto text = [&](const char* key) -> std::optional<std::string> {
        const auto it = j.find(key);
        return it != j.end() && it->is_string() ? std::optional(it->get<std::string>()) : std::nullopt;
    };
    d.bundle_version = text("bundle_version");
    d.bundle_url = text("bundle_url");
}

inline void from_json(const nlohmann::json& j, BundleVersionResponse& r) {
    if (!j.is_object())
        throw nlohmann::json::type_error::create(302, "the reply is not an object", &j);
    if (const auto it = j.find("code"); it != j.end() && it->is_number_integer())
        r.code = it->get<int32_t>();
    if (const auto it = j.find("message"); it != j.end() && it->is_string())
        r.message = it->get<std::string>();
    if (const auto it = j.find("data"); it != j.end() && it->is_object())
        r.data = it->get<BundleVersionData>();
}

} // namespace Zove::Network
