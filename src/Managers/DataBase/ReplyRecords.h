#pragma once

#include "Managers/DataBase/JsonField.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Zove::Managers {

// One page of a paged list reply.
template <typename Item> struct PagedListData {
    int32_t total = 0;
    int32_t pages = 0;
    int32_t limit = 0;
    int32_t page = 0;
    std::optional<std::vector<Item>> list;

    ZOVE_JSON_FIELDS(PagedListData, total, pages, limit, page, list)
};

struct BoolData {
    bool registered = false;

    ZOVE_JSON_FIELDS(BoolData, registered)
};

} // namespace Zove::Managers

namespace Zove::Managers::ResponseModels {

// The envelope of every cloud reply: {code, message, data}; code 200 is success.
template <typename Data> struct DataResponse {
    int32_t code = 0;
    std::optional<std::string> message;
    std::optional<Data> data;

    ZOVE_JSON_FIELDS(DataResponse, code, message, data)
};

// The reply of calls that carry no data.
struct NoDataResponse {
    int32_t code = 0;
    std::optional<std::string> message;

    ZOVE_JSON_FIELDS(NoDataResponse, code, message)
};

using BoolResponse = DataResponse<BoolData>;
// data: the device is online at the cloud.
using DeviceOnlineResponse = DataResponse<bool>;

} // namespace Zove::Managers::ResponseModels
