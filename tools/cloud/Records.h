#pragma once

#include "cloud/CloudData.h"

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ZoveCloud {

// The JSON records the cloud writes, built from its data.
class Records {
public:
    static nlohmann::json UserInfo(const CloudData& data, const Account& account);
    static nlohmann::json LoginData(const CloudData& data, const Account& account, const std::string& token);
    static nlohmann::json DeviceInfo(const CloudData& data, const Device& device, std::string_view forUser);
    static nlohmann::json DefaultDeviceConfig(std::string_view mac);
    // {total, pages, limit, page, list} of one page of all; a size of 0 puts everything on page 1.
    static nlohmann::json PagedList(const nlohmann::json& all, int page = 1, int size = 0);
    static nlohmann::json OtaTransferInfo(const OtaTransfer& transfer, int percentage,
                                          const std::string& status);

    // Checks a partial DeviceConfig: every known key must carry its type (enum texts a known
    // name in any case, or a decimal number); null means "not sent". Gives the error text, or nothing.
    static std::optional<std::string> CheckConfigUpdate(const nlohmann::json& update);
    static bool IsConfigKey(std::string_view key);

    static std::string Md5Hex(std::string_view bytes);
};

} // namespace ZoveCloud
