#pragma once

#include "cloud/RequestLog.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace ZoveCloud {

// One routed request as an endpoint sees it.
struct ApiCall {
    const LoggedRequest& request;
    std::vector<std::string> groups; // captures of the route's pattern
    std::string userId;              // the signed-in user, for endpoints behind the token
    std::string baseUrl;             // "http://127.0.0.1:<port>", for the absolute addresses in replies

    std::string Param(std::string_view name) const { return request.Param(name); }
    // "page" (from 1) and the page size under sizeKey; nothing when either is not a positive number.
    struct Paging {
        int page = 1;
        int size = 0;
    };
    std::optional<Paging> PagingOf(std::string_view sizeKey, int defaultSize) const;
    // The body as JSON; nothing when it is not JSON.
    std::optional<nlohmann::json> Json() const;
    // The body as a JSON object; nothing when it is not one.
    std::optional<nlohmann::json> JsonObject() const;

    // Typed members of a JSON object; nothing when missing, null or of another type.
    static std::optional<std::string> Text(const nlohmann::json& object, std::string_view key);
    static std::optional<long long> Integer(const nlohmann::json& object, std::string_view key);
    static std::optional<double> Number(const nlohmann::json& object, std::string_view key);
    static std::optional<bool> Bool(const nlohmann::json& object, std::string_view key);
};

} // namespace ZoveCloud
