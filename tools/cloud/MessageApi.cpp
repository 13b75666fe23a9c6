/*
 * Serves a user's notifications, the announcements and the e-mail switch over HTTP. Register binds
 * each route to a handler, which checks any input first and then reads or changes CloudData inside
 * _state.With, on behalf of call.userId. A message carries its own isRead flag, while an
 * announcement is shared by all users and keeps the ids of its readers in readBy. ReadByType and
 * ReadAll set those marks, and the count and the lists report them on later calls.
 */
#include "cloud/MessageApi.h"

#include "cloud/Records.h"

#include <algorithm>

namespace ZoveCloud {

namespace {

// The two types a client may name; with anything else, the empty string included, List and
// ReadByType answer BadParam before they touch the data.
bool IsMessageType(const std::string& type) {
    return type == "device" || type == "warning";
}

} // namespace

void MessageApi::Register(Router& router) {
    router.Add("GET", "/api/v1/notifications/unread-count", Access::Token,
               Router::Method(this, &MessageApi::UnreadCount));
    router.Add("GET", "/api/v1/notifications/list", Access::Token, Router::Method(this, &MessageApi::List));
    router.Add("GET", "/api/v1/announcement/list", Access::Token,
               Router::Method(this, &MessageApi::Announcements));
    router.Add("POST", "/api/v1/notifications/read-by-type", Access::Token,
               Router::Method(this, &MessageApi::ReadByType));
    router.Add("POST", "/api/v1/announcement/read-all", Access::Token,
               Router::Method(this, &MessageApi::ReadAll));
    router.Add("GET", "/api/v1/notifications/email-setting", Access::Token,
               Router::Method(this, &MessageApi::GetEmailSetting));
    router.Add("PUT", "/api/v1/notifications/email-setting", Access::Token,
               Router::Method(this, &MessageApi::PutEmailSetting));
}

ApiReply MessageApi::UnreadCount(const ApiCall& call) {
    return _state.With([&](CloudData& d) {
        int device = 0, warning = 0, announcement = 0;
        for (const auto& m : d.messages) {
            // Each unread message goes into one of two counters: "warning" into its own, any other
            // type into device. Unread messages of type warning, device, device give device 2 and
            // warning 1.
            if (m.userId == call.userId && !m.isRead) {
                (m.type == "warning" ? warning : device) += 1;
            }
        }
        for (const auto& a : d.announcements) {
            // Unread as long as readBy lacks the caller, so one reader's mark leaves the count of
            // the others unchanged.
            announcement += a.readBy.count(call.userId) ? 0 : 1;
        }
        return ApiReply::Ok({{"device", device}, {"warning", warning}, {"announcement", announcement}});
    });
}

ApiReply MessageApi::List(const ApiCall& call) {
    std::string type = call.Param("type");
    auto paging = call.PagingOf("page_size", 20);
    if (!IsMessageType(type) || !paging) {
        return ApiReply::BadParam();
    }
    return _state.With([&](CloudData& d) {
        nlohmann::json all = nlohmann::json::array();
        // Newest first.
        for (auto it = d.messages.rbegin(); it != d.messages.rend(); ++it) {
            if (it->userId == call.userId && it->type == type) {
                all.push_back({{"id", it->id},
                               {"title", it->title},
                               {"type", it->type},
                               {"content", it->content},
                               {"create_at", it->createAt},
                               {"publish_time", it->createAt},
                               {"is_read", it->isRead}});
            }
        }
        return ApiReply::Ok(Records::PagedList(all, paging->page, paging->size));
    });
}

ApiReply MessageApi::Announcements(const ApiCall& call) {
    // The page size is read from "limit" here, whereas List reads it from "page_size".
    auto paging = call.PagingOf("limit", 20);
    if (!paging) {
        return ApiReply::BadParam();
    }
    return _state.With([&](CloudData& d) {
        nlohmann::json all = nlohmann::json::array();
        // Walks backwards so that the last one stored comes first, and takes them all: only
        // is_read depends on the caller.
        for (auto it = d.announcements.rbegin(); it != d.announcements.rend(); ++it) {
            all.push_back({{"id", it->id},
                           {"title", it->title},
                           {"type", "announcement"},
                           {"content", it->content},
                           {"publish_time", it->publishTime},
                           {"is_read", it->readBy.count(call.userId) > 0}});
        }
        return ApiReply::Ok(Records::PagedList(all, paging->page, paging->size));
    });
}

ApiReply MessageApi::ReadByType(const ApiCall& call) {
    auto body = call.JsonObject();
    // A missing body and a missing type both end as "", so the single check below turns them away
    // together with unknown types.
    std::string type = body ? ApiCall::Text(*body, "type").value_or("") : "";
    if (!IsMessageType(type)) {
        return ApiReply::BadParam();
    }
    _state.With([&](CloudData& d) {
        for (auto& m : d.messages) {
            if (m.userId == call.userId && m.type == type) {
                m.isRead = true;
            }
        }
    });
    return ApiReply::Ok();
}

ApiReply MessageApi::ReadAll(const ApiCall& call) {
    _state.With([&](CloudData& d) {
        // Marks only what is stored now; an announcement that comes later starts without this
        // reader.
        for (auto& a : d.announcements) {
            a.readBy.insert(call.userId);
        }
    });
    return ApiReply::Ok();
}

ApiReply MessageApi::GetEmailSetting(const ApiCall& call) {
    bool enabled = _state.With([&](CloudData& d) {
        const Account* account = d.FindAccount(call.userId);
        // A user without an account record reads as switched off; the pointer test must come
        // first.
        return account && account->emailNotifications;
    });
    return ApiReply::TextCodeEnvelope(200, "操作成功", {{"enabled", enabled}});
}

ApiReply MessageApi::PutEmailSetting(const ApiCall& call) {
    auto body = call.JsonObject();
    auto enabled = body ? ApiCall::Bool(*body, "enabled") : std::nullopt;
    // Tests whether a value was sent, not what it is: {"enabled": false} passes and turns the
    // switch off, while a missing body or field gives BadParam.
    if (!enabled) {
        return ApiReply::BadParam();
    }
    _state.With([&](CloudData& d) {
        if (Account* account = d.FindAccount(call.userId)) {
            account->emailNotifications = *enabled;
        }
    });
    return ApiReply::Ok();
}

} // namespace ZoveCloud
