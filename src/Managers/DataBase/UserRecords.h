/*
 * Request bodies for user settings; an unset country_code is written as null, while unit_system is
 * sent as a number.
 */
#pragma once

#include "Managers/DataBase/JsonField.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Zove::Managers {

struct CountryCodeRequest {
    std::optional<std::string> country_code;

    ZOVE_JSON_FIELDS(CountryCodeRequest, country_code)
};

struct UnitRequest {
    int32_t unit_system = 0; // 0 metric, 1 imperial

    ZOVE_JSON_FIELDS(UnitRequest, unit_system)
};

} // namespace Zove::Managers
