/*
 * Declares the JSON bodies for tying a device to a user, resetting and sharing it, listing
 * devices, and exchanging their fingerprints, schedules and statistics with the cloud. Most
 * requests name the device by device_sn; list answers come as a DataResponse around a list type,
 * some of them a PagedListData. The records only hold values: JsonRecord reads and writes them
 * through the key list that ZOVE_JSON_FIELDS derives from the member names.
 */
#pragma once

#include "Managers/DataBase/DateTime.h"
#include "Managers/DataBase/DeviceConfig.h"
#include "Managers/DataBase/JsonField.h"
#include "Managers/DataBase/ReplyRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Zove::Managers {

struct BandDeviceRequest {
    std::optional<std::string> device_sn;
    std::optional<std::string> user_id;

    ZOVE_JSON_FIELDS(BandDeviceRequest, device_sn, user_id)
};

struct ResetDeviceRequest {
    std::optional<std::string> device_sn;

    ZOVE_JSON_FIELDS(ResetDeviceRequest, device_sn)
};

// Both user ids are plain text of the same type, so the compiler cannot catch a swap of
// target_user_id and owner_id.
struct ShareDeviceRequest {
    std::optional<std::string> device_sn;
    std::optional<std::string> target_user_id;
    std::optional<std::string> owner_id;

    ZOVE_JSON_FIELDS(ShareDeviceRequest, device_sn, target_user_id, owner_id)
};

// One device of the account as the cloud lists it.
struct DeviceInfo {
    std::optional<std::string> device_sn;
    std::optional<std::string> ble_mac;
    std::optional<std::string> wifi_mac;
    std::optional<std::string> device_name;
    std::optional<std::string> product_id;
    std::optional<std::string> status;
    // Times in this record stay as the cloud's text and are not checked as dates;
    // SharedUserInfo::share_time, by contrast, is a DateTime. Code that compares instants needs
    // DateTime::Parse first, since the texts may carry different offsets.
    std::optional<std::string> bind_time;
    std::optional<std::string> device_model;
    std::optional<std::string> firmware_version;
    // Hours here, but PostStatisticsData::total_work_time is in seconds: 5400 seconds there are
    // 1.5 hours here.
    std::optional<float> total_work_hours;
    std::optional<int32_t> total_mosquitoes_killed;
    std::optional<std::string> location;
    std::optional<std::string> last_online_time;
    std::optional<std::string> owner_id;
    std::optional<std::string> owner_name;
    std::optional<std::string> owner_username;
    std::optional<std::string> share_time;
    bool is_top = false; // pinned to the top of the list

    ZOVE_JSON_FIELDS(DeviceInfo, device_sn, ble_mac, wifi_mac, device_name, product_id, status, bind_time,
                     device_model, firmware_version, total_work_hours, total_mosquitoes_killed, location,
                     last_online_time, owner_id, owner_name, owner_username, share_time, is_top)
};

// Every field is optional, so an absent count or list stays distinct from 0 or an empty list.
struct DeviceListData {
    std::optional<std::vector<DeviceInfo>> owned_devices;
    std::optional<std::vector<DeviceInfo>> shared_devices;
    std::optional<int32_t> online_count;
    std::optional<int32_t> offline_count;
    std::optional<int32_t> fault_count;
    std::optional<int32_t> total;
    std::optional<int32_t> page;
    std::optional<int32_t> size;
    std::optional<int32_t> pages;

    ZOVE_JSON_FIELDS(DeviceListData, owned_devices, shared_devices, online_count, offline_count, fault_count,
                     total, page, size, pages)
};

struct SharedUserInfo {
    std::optional<std::string> user_id;
    std::optional<std::string> user_name;
    std::optional<std::string> avatar;
    std::optional<DateTime> share_time;

    ZOVE_JSON_FIELDS(SharedUserInfo, user_id, user_name, avatar, share_time)
};

struct SharedUserInfoListData {
    std::optional<std::vector<SharedUserInfo>> list;

    ZOVE_JSON_FIELDS(SharedUserInfoListData, list)
};

struct FingerprintUserData {
    std::optional<std::string> username; // the user name registered on the device
    // 0 is the default as well, so the id alone cannot show that a fingerprint exists;
    // has_fingerprint says that.
    int32_t fingerprint_id = 0;
    bool has_fingerprint = false;

    ZOVE_JSON_FIELDS(FingerprintUserData, username, fingerprint_id, has_fingerprint)
};

using FingerprintListResponseData = PagedListData<FingerprintUserData>;

// Uses the same entry type as the list answer, so a change to FingerprintUserData alters both the
// upload and the download.
struct FingerprintsUploadRequest {
    std::optional<std::string> device_sn;
    std::optional<std::vector<FingerprintUserData>> fingerprints;

    ZOVE_JSON_FIELDS(FingerprintsUploadRequest, device_sn, fingerprints)
};

struct ScheduleTaskData {
    uint8_t task_id = 0;
    bool enabled = false;
    // Hours and minutes are separate numbers: a task from 22:30 to 06:00 holds 22, 30, 6 and 0.
    uint8_t start_hour = 0;
    uint8_t start_minute = 0;
    uint8_t end_hour = 0;
    uint8_t end_minute = 0;
    // ScheduleTaskMode member name in capitals: "STANDBY", "SCAN", "STERILIZE" (read ignoring case).
    std::optional<std::string> mode;
    // Monday to Friday sets the five lowest bits, 0x1F, which is 31 in decimal; the weekend is
    // 0x60.
    uint8_t repeat_mask = 0; // weekday bits, Monday 0x01 to Sunday 0x40

    ZOVE_JSON_FIELDS(ScheduleTaskData, task_id, enabled, start_hour, start_minute, end_hour, end_minute, mode,
                     repeat_mask)
};

using ScheduleTaskListData = PagedListData<ScheduleTaskData>;

struct ScheduleTasksUploadRequest {
    std::optional<std::string> device_sn;
    std::optional<std::vector<ScheduleTaskData>> tasks;

    ZOVE_JSON_FIELDS(ScheduleTasksUploadRequest, device_sn, tasks)
};

struct PostStatisticsData {
    std::optional<std::string> device_sn;
    uint32_t kill_count = 0;
    uint32_t total_work_time = 0; // seconds

    ZOVE_JSON_FIELDS(PostStatisticsData, device_sn, kill_count, total_work_time)
};

} // namespace Zove::Managers

namespace Zove::Managers::ResponseModels {

using DeviceListResponse = DataResponse<DeviceListData>;
using ShareUserListResponse = DataResponse<SharedUserInfoListData>;
using DeviceConfigResponse = DataResponse<DeviceConfig>;
using FingerprintListResponse = DataResponse<FingerprintListResponseData>;
using ScheduleTaskListDataResponse = DataResponse<ScheduleTaskListData>;

} // namespace Zove::Managers::ResponseModels
