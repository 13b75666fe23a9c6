#pragma once

#include "Network/HttpRequestConfig.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace Zove::Network {

// Every path of the cloud API the app calls. The builders write their values into the path as
// they are (the pipeline escapes only dictionary queries); enumerations travel as their member
// names ("device", "daily", ...).
class CloudApi {
public:
    static constexpr std::string_view PLATFORM = "ANDROID";

    // ---- resources ----
    static std::string AppVersionBundle(std::string_view appVersion, std::string_view platform = PLATFORM);

    // ---- account ----
    static constexpr std::string_view AUTH_LOGIN = "/api/v1/auth/login";
    static constexpr std::string_view AUTH_REGISTER = "/api/v1/auth/register";
    static constexpr std::string_view AUTH_EMAIL_CHECK = "/api/v1/auth/email/check";
    static constexpr std::string_view AUTH_EMAIL_CODE = "/api/v1/auth/email/code";
    static constexpr std::string_view AUTH_EMAIL_VERIFY = "/api/v1/auth/email/verify";
    static constexpr std::string_view AUTH_PASSWORD_RESET = "/api/v1/auth/password/reset";
    static constexpr std::string_view AUTH_PASSWORD_VERIFY = "/api/v1/auth/password/verify";
    static constexpr std::string_view AUTH_FIREBASE_LOGIN = "/api/v1/auth/firebase/login";
    static constexpr std::string_view AUTH_FIREBASE_CHECK = "/api/v1/auth/firebase/check";
    static constexpr std::string_view AUTH_FIREBASE_BIND = "/api/v1/auth/firebase/bind";
    // No body: the session rides in the "token" header.
    static constexpr std::string_view AUTH_TOKEN_LOGIN = "/api/v1/auth/token-login";

    // ---- devices ----
    static constexpr std::string_view DEVICE_BIND = "/api/v1/device/bind";
    static constexpr std::string_view DEVICE_COMMAND = "/api/v1/device/command";
    // GET with the dictionary query device_sn; PUT with the changed fields.
    static constexpr std::string_view DEVICE_CONFIG = "/api/v1/device/config";
    static constexpr std::string_view DEVICE_FINGERPRINTS = "/api/v1/device/fingerprints";
    static constexpr std::string_view DEVICE_SCHEDULE_TASKS = "/api/v1/device/schedule-tasks";
    // GET with the dictionary query mac, under DeviceOnlineOptions().
    static constexpr std::string_view DEVICE_ONLINE = "/api/v1/device/online";
    static constexpr std::string_view DEVICE_NAME = "/api/v1/device/name";
    static constexpr std::string_view DEVICE_RESET = "/api/v1/device/reset";
    static constexpr std::string_view DEVICE_SHARE = "/api/v1/device/share";
    static constexpr std::string_view DEVICE_UNSHARE = "/api/v1/device/unshare";
    static constexpr std::string_view DEVICE_STATS = "/api/v1/device/stats";
    static constexpr std::string_view DEVICE_TOP = "/api/v1/device/top";
    static std::string DeviceSharedUsers(std::string_view mac);
    static std::string DeviceUserList(std::string_view userId);
    // The online poll: 5 s, one retry after 500 ms, no back-off.
    static HttpRequestConfig DeviceOnlineOptions();

    // ---- statistics ----
    // POST of a JSON array of kill records, at most MAX_RECORDS_PER_UPLOAD a request.
    static constexpr std::string_view STATS_DEVICE_RECORDS = "/api/v1/stats/device/records";
    static constexpr size_t MAX_RECORDS_PER_UPLOAD = 500;
    static constexpr int RECORDS_PAGE_SIZE = 30;
    static std::string LastKillRecord(std::string_view mac);
    static std::string KillRecords(std::string_view mac, int page);
    static std::string DeviceVideos(std::string_view mac, int page);
    // start and end as "yyyy-MM-dd HH:mm:ss".
    static std::string Heatmap(std::string_view mac, std::string_view startTime, std::string_view endTime);
    // timeType: daily, weekly, monthly or annual; date as "yyyy-MM-dd".
    static std::string KillCount(std::string_view mac, std::string_view timeType, std::string_view date);
    // timeType: daily, weekly, monthly or cumulative.
    static std::string Leaderboard(std::string_view timeType);

    // ---- firmware ----
    static constexpr std::string_view OTA_LATEST = "/api/v1/ota/latest";
    static constexpr std::string_view OTA_PUSH = "/api/v1/ota/push";
    // The event stream; the session token goes in the query under this key.
    static std::string OtaTransferProgress(std::string_view transferId);
    static constexpr std::string_view OTA_PROGRESS_TOKEN_KEY = "token";

    // ---- messages ----
    static constexpr std::string_view NOTIFICATIONS_UNREAD_COUNT = "/api/v1/notifications/unread-count";
    static constexpr std::string_view NOTIFICATIONS_READ_BY_TYPE = "/api/v1/notifications/read-by-type";
    static constexpr std::string_view NOTIFICATIONS_EMAIL_SETTING = "/api/v1/notifications/email-setting";
    static constexpr std::string_view ANNOUNCEMENT_READ_ALL = "/api/v1/announcement/read-all";
    // page from 1; type: device or warning.
    static std::string NotificationsList(int page, int pageSize, std::string_view type);
    static std::string AnnouncementList(int page, int limit);

    // ---- exam ----
    static constexpr std::string_view EXAM_QUESTIONS = "/api/v1/exam/questions";
    static constexpr std::string_view EXAM_COMPLETION = "/api/v1/exam/completion";

    // ---- user ----
    static constexpr std::string_view USER_COUNTRY_CODE = "/api/v1/user/country-code";
    static constexpr std::string_view USER_UNIT_SYSTEM = "/api/v1/user/unit-system";
    static constexpr std::string_view USER_USERNAME = "/api/v1/user/username";
    // A form with one file field.
    static constexpr std::string_view USER_AVATAR = "/api/v1/user/avatar";
    static constexpr std::string_view AVATAR_FIELD = "file";
    static constexpr std::string_view AVATAR_FILE_NAME = "avatar.jpg";
    static constexpr std::string_view AVATAR_CONTENT_TYPE = "image/jpeg";

    // ---- feedback ----
    // Multipart: the text fields, then one FEEDBACK_IMAGES_FIELD part per picture.
    static constexpr std::string_view FEEDBACK_SUBMIT = "/api/v1/feedback/submit";
    static constexpr std::string_view FEEDBACK_IMAGES_FIELD = "images";
    // "image_{index}.jpg", index from 0.
    static std::string FeedbackImageName(int index);
};

} // namespace Zove::Network
