/*
 * Builds the API paths that carry values, and also the options of the online poll and the names of
 * feedback pictures. The paths start with '/' and hold no host; HttpRequestManager::GetFullUrl
 * puts the base URL in front. Since values are not escaped, a caller must pass text already fit
 * for a URL: a '&' inside one would start another parameter.
 */
#include "Network/CloudApi.h"

#include <fmt/format.h>

namespace Zove::Network {

std::string CloudApi::AppVersionBundle(std::string_view appVersion, std::string_view platform) {
    return fmt::format("/api/v1/app/version/bundle?version={}&platform={}", appVersion, platform);
}

std::string CloudApi::DeviceSharedUsers(std::string_view mac) {
    return fmt::format("/api/v1/device/shared-users?mac={}", mac);
}

std::string CloudApi::DeviceUserList(std::string_view userId) {
    return fmt::format("/api/v1/device/user/list?user_id={}", userId);
}

HttpRequestConfig CloudApi::DeviceOnlineOptions() {
    HttpRequestConfig config;
    config.Timeout = 5;
    // One retry means at most two attempts, so the poll gives up after about 5 + 0.5 + 5 = 10.5 s.
    config.MaxRetries = 1;
    config.RetryDelayMs = 500;
    config.UseExponentialBackoff = false;
    return config;
}

std::string CloudApi::LastKillRecord(std::string_view mac) {
    // The query of KillRecords with a page of one, so which record comes back depends on the
    // server's order.
    return fmt::format("/api/v1/stats/device/records?device_sn={}&type=1&page=1&page_size=1", mac);
}

std::string CloudApi::KillRecords(std::string_view mac, int page) {
    return fmt::format("/api/v1/stats/device/records?device_sn={}&type=1&page={}&page_size={}", mac, page,
                       RECORDS_PAGE_SIZE);
}

std::string CloudApi::DeviceVideos(std::string_view mac, int page) {
    return fmt::format("/api/v1/stats/device/videos?device_sn={}&page={}&page_size={}", mac, page,
                       RECORDS_PAGE_SIZE);
}

std::string CloudApi::Heatmap(std::string_view mac, std::string_view startTime, std::string_view endTime) {
    return fmt::format("/api/v1/stats/device/heatmap?device_sn={}&start_time={}&end_time={}", mac, startTime,
                       endTime);
}

std::string CloudApi::KillCount(std::string_view mac, std::string_view timeType, std::string_view date) {
    return fmt::format("/api/v1/stats/device/kill-count?device_sn={}&time_type={}&date={}", mac, timeType,
                       date);
}

std::string CloudApi::Leaderboard(std::string_view timeType) {
    return fmt::format("/api/v1/stats/device/leaderboard?time_type={}", timeType);
}

std::string CloudApi::OtaTransferProgress(std::string_view transferId) {
    // The id is a path segment here, so a '/' in it would change the route.
    return fmt::format("/api/v1/ota/transfer/{}/progress", transferId);
}

std::string CloudApi::NotificationsList(int page, int pageSize, std::string_view type) {
    return fmt::format("/api/v1/notifications/list?page={}&page_size={}&type={}", page, pageSize, type);
}

std::string CloudApi::AnnouncementList(int page, int limit) {
    return fmt::format("/api/v1/announcement/list?page={}&limit={}", page, limit);
}

std::string CloudApi::FeedbackImageName(int index) {
    return fmt::format("image_{}.jpg", index);
}

} // namespace Zove::Network
