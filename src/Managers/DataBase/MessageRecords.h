#pragma once

#include "Managers/DataBase/DateTime.h"
#include "Managers/DataBase/JsonField.h"
#include "Managers/DataBase/ReplyRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Zove::Managers {

// Kinds of messages; they travel as their member names ("device", "warning", "announcement").
enum class MessageType : int32_t { device = 0, warning = 1, announcement = 2 };

std::string_view ToString(MessageType type);
// The member of that exact name; none for anything else.
std::optional<MessageType> ParseMessageType(std::string_view name);

// Unread counts per kind.
struct MessageTypeData {
    int32_t device = 0;
    int32_t warning = 0;
    int32_t announcement = 0;

    ZOVE_JSON_FIELDS(MessageTypeData, device, warning, announcement)
};

struct MessageData {
    std::optional<std::string> id;
    std::optional<std::string> title;
    std::optional<std::string> type;
    std::optional<std::string> content;
    std::optional<DateTime> create_at;
    std::optional<DateTime> publish_time;
    bool is_read = false;

    ZOVE_JSON_FIELDS(MessageData, id, title, type, content, create_at, publish_time, is_read)
};

struct AnnouncementData {
    std::optional<std::string> id;
    std::optional<std::string> title;
    std::optional<std::string> type;
    std::optional<std::string> content;
    std::optional<DateTime> publish_time;
    bool is_read = false;

    ZOVE_JSON_FIELDS(AnnouncementData, id, title, type, content, publish_time, is_read)
};

} // namespace Zove::Managers

namespace Zove::Managers::ResponseModels {

using MessageTypeDataListResponse = DataResponse<MessageTypeData>;

} // namespace Zove::Managers::ResponseModels
