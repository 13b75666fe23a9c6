#pragma once

#include "Managers/DataBase/JsonField.h"
#include "Managers/DataBase/MessageRecords.h"
#include "Managers/DataBase/ReplyRecords.h"

#include <optional>
#include <string>

namespace Zove::Managers {

// Records that belong to one page each; pages refer to them by these names.

// PUT device/name (rename page), sent straight through the HTTP manager.
struct DeviceNameRequest {
    std::optional<std::string> device_name;
    std::optional<std::string> user_id;
    std::optional<std::string> device_sn;

    ZOVE_JSON_FIELDS(DeviceNameRequest, device_name, user_id, device_sn)
};

// PUT user/username (rename page).
struct UserNameRequest {
    std::optional<std::string> username;

    ZOVE_JSON_FIELDS(UserNameRequest, username)
};

// PUT device/top (home page's device picker): pins a device to the top of the list.
struct DeviceTopRequest {
    std::optional<std::string> ble_mac;
    bool is_top = false;

    ZOVE_JSON_FIELDS(DeviceTopRequest, ble_mac, is_top)
};

// POST notifications/read-by-type: the MessageType name, "device" or "warning".
struct ReadByTypeRequest {
    std::optional<std::string> type;

    ZOVE_JSON_FIELDS(ReadByTypeRequest, type)
};

// PUT notifications/email-setting.
struct EmailEnabledRequest {
    bool enabled = false;

    ZOVE_JSON_FIELDS(EmailEnabledRequest, enabled)
};

struct EmailEnabledData {
    bool enabled = false;

    ZOVE_JSON_FIELDS(EmailEnabledData, enabled)
};

// The next three read their code as text; the reply judge still takes a text holding a number
// as that number, so their error replies are not taken for success.

// GET notifications/email-setting.
struct EmailEnabledResponse {
    std::optional<std::string> code;
    std::optional<std::string> message;
    std::optional<EmailEnabledData> data;

    ZOVE_JSON_FIELDS(EmailEnabledResponse, code, message, data)
};

// PUT user/avatar: `message` carries the new avatar's address.
struct ImageResponse {
    std::optional<std::string> code;
    std::optional<std::string> message;

    ZOVE_JSON_FIELDS(ImageResponse, code, message)
};

// POST feedback/submit.
struct FeedbackResponse {
    std::optional<std::string> code;
    std::optional<std::string> message;

    ZOVE_JSON_FIELDS(FeedbackResponse, code, message)
};

// Notifications and announcements share one page shape; announcement entries fill id, title,
// content, publish_time and is_read.
using MessageListData = PagedListData<MessageData>;

} // namespace Zove::Managers

namespace Zove::Managers::ResponseModels {

using MessageListResponse = DataResponse<MessageListData>;
using AnnouncementListResponse = DataResponse<MessageListData>;

} // namespace Zove::Managers::ResponseModels
