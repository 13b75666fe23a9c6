#pragma once

#include "Managers/DataBase/DeviceRecords.h"
#include "Managers/DataBase/JsonField.h"

#include <optional>
#include <utility>
#include <vector>

namespace Zove::Managers {

// The stored form of a device-list cache: {"items": [DeviceInfo, ...]}.
struct DeviceInfoListWrapper {
    std::optional<std::vector<DeviceInfo>> items;

    DeviceInfoListWrapper() = default;
    explicit DeviceInfoListWrapper(std::optional<std::vector<DeviceInfo>> list)
        : items(list ? std::move(list) : std::vector<DeviceInfo>{}) {}

    // A new list; empty when the wrapper holds none.
    std::vector<DeviceInfo> ToList() const { return items.value_or(std::vector<DeviceInfo>{}); }

    ZOVE_JSON_FIELDS(DeviceInfoListWrapper, items)
};

} // namespace Zove::Managers
