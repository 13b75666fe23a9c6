#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace Zove::Network {

// One configured global header, as the installation settings list them.
struct HeaderConfig {
    std::string key;
    std::string value;

    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(HeaderConfig, key, value)
};

} // namespace Zove::Network
