/*
 * Describes a kill record for upload and the statistics the cloud replies with: records, videos,
 * counts, heatmap points and ranking. The list records travel as the data of a DataResponse, and
 * the field list of a record drives both reading and writing. One bad entry refuses the whole
 * reply: an unreadable time in the third record gives ".data.records[2].time: unreadable date and
 * time".
 */
#pragma once

#include "Managers/DataBase/DateTime.h"
#include "Managers/DataBase/JsonField.h"
#include "Managers/DataBase/ReplyRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Zove::Managers {

// One kill record as uploaded; record_time is the record's own time as text.
struct PostRecordData {
    std::optional<std::string> device_sn;
    std::optional<std::string> record_time;
    float angle = 0;
    float distance = 0;

    ZOVE_JSON_FIELDS(PostRecordData, device_sn, record_time, angle, distance)
};

struct RecordData {
    std::optional<std::string> id;
    // Parsed on reading, unlike the plain text in PostRecordData, so text that is no date refuses
    // the entry.
    std::optional<DateTime> time;
    float angle = 0;
    float distance = 0;

    ZOVE_JSON_FIELDS(RecordData, id, time, angle, distance)
};

struct RecordDataList {
    int32_t total = 0;
    // Null or a missing key leaves this absent, while [] gives an empty list, so test for a value
    // before iterating.
    std::optional<std::vector<RecordData>> records;

    ZOVE_JSON_FIELDS(RecordDataList, total, records)
};

struct DeviceVideoData {
    std::optional<std::string> id;
    std::optional<std::string> video_url;
    std::optional<std::string> cover_url;
    std::optional<DateTime> record_time;

    ZOVE_JSON_FIELDS(DeviceVideoData, id, video_url, cover_url, record_time)
};

struct DeviceVideoDataList {
    int32_t total = 0;
    std::optional<std::vector<DeviceVideoData>> list;

    ZOVE_JSON_FIELDS(DeviceVideoDataList, total, list)
};

struct KillCountData {
    // Kept as text, so its format is not checked on reading.
    std::optional<std::string> time_point;
    int32_t count = 0;

    ZOVE_JSON_FIELDS(KillCountData, time_point, count)
};

struct KillCountDataList {
    int32_t total_count = 0;
    std::optional<std::vector<KillCountData>> stats;

    ZOVE_JSON_FIELDS(KillCountDataList, total_count, stats)
};

struct HeatmapData {
    float angle = 0;
    float distance = 0;
    int32_t count = 0;

    ZOVE_JSON_FIELDS(HeatmapData, angle, distance, count)
};

struct HeatmapDataList {
    std::optional<std::vector<HeatmapData>> points;

    ZOVE_JSON_FIELDS(HeatmapDataList, points)
};

struct RankData {
    int32_t rank = 0;
    std::optional<std::string> nickname;
    std::optional<std::string> avatar;
    int32_t kill_count = 0;
    std::optional<std::string> country_code;

    ZOVE_JSON_FIELDS(RankData, rank, nickname, avatar, kill_count, country_code)
};

struct RankDataList {
    std::optional<std::vector<RankData>> top_list;
    // Absent on null or a missing key, and read independently of top_list.
    std::optional<RankData> my_rank;

    ZOVE_JSON_FIELDS(RankDataList, top_list, my_rank)
};

} // namespace Zove::Managers

namespace Zove::Managers::ResponseModels {

using RecordDataListResponse = DataResponse<RecordDataList>;
using DeviceVideoDataListResponse = DataResponse<DeviceVideoDataList>;
using KillCountDataResponse = DataResponse<KillCountDataList>;
using HeatmapDataListResponse = DataResponse<HeatmapDataList>;
using RankDataListResponse = DataResponse<RankDataList>;

} // namespace Zove::Managers::ResponseModels
