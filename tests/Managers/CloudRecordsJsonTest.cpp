/*
 * Pins down the JSON text exchanged with the cloud, for reading and for writing. A table of
 * samples is read into each record type and written back, and the result must equal the sample
 * byte for byte. The other tests cover what a round trip cannot show: absent and null values,
 * unknown keys, lenient conversions, rejected values, number formats and appending to a longer
 * body. JsonRecord does the work throughout, and a failed read must leave the target record as it
 * was.
 */
#include "Managers/DataBase/DataBase.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Zove::Managers;
using namespace Zove::Managers::ResponseModels;

namespace {

// Reads the sample into T and writes it back; every key, its order and its value must survive.
template <typename T> std::string RoundTrip(const std::string& sample) {
    // A key missed while reading would come back as null or a default, so comparing the text
    // checks both directions at once.
    T record;
    std::string error;
    if (!JsonRecord::Parse(sample, record, &error)) {
        // Returned in place of the JSON, so the comparison in the test fails and prints the
        // reason.
        return "read failed: " + error;
    }
    return JsonRecord::Serialize(record);
}

// One row per record type. The std::function hides the type argument of RoundTrip, which lets rows
// for different types share one table.
struct RecordCase {
    const char* record;
    std::function<std::string(const std::string&)> roundTrip;
    std::string json;
};

// The samples are compared as text, so they must be compact and list their keys in the order the
// record writes them. A new field in a record needs its key added here at the same position.
const std::string kUser =
    R"({"id":"u1","email":"a@b.cn","avatar":"http://x/a.png","username":"Ann","role":"user",)"
    R"("country_code":"CN","exam_completed":true,"device_count":2,"total_kill_count":31,)"
    R"("unit_system":1,"has_simple_password":true,"has_complex_password":true})";
// 12.5 has an exact binary form, so it comes back with the same digits.
const std::string kDevice =
    R"({"device_sn":"SN1","ble_mac":"AA:BB:CC:DD:EE:01","wifi_mac":"11:22","device_name":"Kitchen",)"
    R"("product_id":"P1","status":"online","bind_time":"2024-01-01","device_model":"M1",)"
    R"("firmware_version":"1.2.3","total_work_hours":12.5,"total_mosquitoes_killed":40,"location":"home",)"
    R"("last_online_time":"2024-01-02","owner_id":"u1","owner_name":"Ann","owner_username":"ann",)"
    R"("share_time":"2024-01-03","is_top":true})";
// The colour values include 0 and 255, both ends of a byte.
const std::string kDeviceConfig =
    R"({"device_sn":"AA:BB","language":1,"is_locked":true,"fov_angle":900,"detection_distance":50,)"
    R"("aim_distance":30,"work_mode":"SCAN","fill_light_enable":true,"fill_light_type":"WHITE",)"
    R"("fill_light_intensity":"HIGH","laser_visible_enable":false,"visual_detect_enable":true,)"
    R"("visual_sensitivity":"LOW","radar_enable":true,"radar_sensitivity":"MEDIUM","radar_safe_distance":15,)"
    R"("rgb_enable":true,"rgb_red":255,"rgb_green":128,"rgb_blue":0,"rgb_effect":"BLINKING",)"
    R"("lcd_auto_brightness":false,"lcd_brightness":80,"lcd_sleep_enable":true,"lcd_sleep_time":5,)"
    R"("wifi_enable":true,"wifi_ssid":"Home","wifi_password":"pw","video_record_enable":true,)"
    R"("record_duration":10,"sound_enable":true,"sound_type":"HARDLIGHT","volume":70})";
const std::string kFingerprint = R"({"username":"ann","fingerprint_id":3,"has_fingerprint":true})";
const std::string kTask = R"({"task_id":1,"enabled":true,"start_hour":8,"start_minute":5,"end_hour":20,)"
                          R"("end_minute":30,"mode":"STERILIZE","repeat_mask":127})";
const std::string kRank =
    R"({"rank":1,"nickname":"Ann","avatar":"a.png","kill_count":99,"country_code":"CN"})";
const std::string kOption = R"({"id":7,"optionLabel":"A","optionContent":"是","optionContentEn":"Yes",)"
                            R"("isCorrect":true,"explanation":"因为","explanationEn":"Because"})";
// Built from kOption, so it must stay below it: globals in one source file are initialized from
// top to bottom. The same holds for kRecords, which uses all the samples above it.
const std::string kQuestion =
    R"({"id":3,"questionNumber":"Q3","questionContent":"问","questionContentEn":"Ask",)"
    R"("correctAnswer":"A","videoUrl":"v.mp4","videoUrlEn":"v_en.mp4","options":[)" +
    kOption + "]}";
// The file size, 5000000000, is beyond 32 bits (at most 4294967295), so the field has to be 64
// bits wide.
const std::string kTransfer =
    R"({"transfer_id":"t1","device_id":"d1","filename":"fw.bin","file_size":5000000000,)"
    R"("percentage":40,"completed_chunks":4,"total_chunks":10,"chunk_index":4,)"
    R"("direction":"cloud_to_device","status":"running"})";

// The data is inserted as raw JSON, without quotes: Reply("true") ends in "data":true. Text values
// need their own quotes.
std::string Reply(const std::string& data) {
    return R"({"code":200,"message":"操作成功","data":)" + data + "}";
}

// Some values are chosen for their limits. The kill count of 4000000000 does not fit a signed
// 32-bit integer, whose maximum is 2147483647. A distance of 2.0 must keep its ".0", and a time
// with ".250Z" must keep its milliseconds while one without them must not gain any.
const RecordCase kRecords[] = {
    {"NoDataResponse", RoundTrip<NoDataResponse>, R"({"code":603,"message":"参数错误"})"},
    {"BoolResponse", RoundTrip<BoolResponse>, Reply(R"({"registered":true})")},
    {"DeviceOnlineResponse", RoundTrip<DeviceOnlineResponse>, Reply("true")},
    {"LoginRequest", RoundTrip<LoginRequest>, R"({"email":"a@b.cn","password":"123456"})"},
    {"RegisterRequest", RoundTrip<RegisterRequest>,
     R"({"email":"a@b.cn","password":"Ab1!xy","password_type":1})"},
    {"ResetPasswordRequest", RoundTrip<ResetPasswordRequest>,
     R"({"email":"a@b.cn","password":"135790","password_type":0})"},
    {"EmailCodeRequest", RoundTrip<EmailCodeRequest>, R"({"email":"a@b.cn"})"},
    {"VerifyCodeRequest", RoundTrip<VerifyCodeRequest>, R"({"email":"a@b.cn","code":"123456"})"},
    {"PasswordRequest", RoundTrip<PasswordRequest>, R"({"password":"135790"})"},
    {"FireBaseLoginRequest", RoundTrip<FireBaseLoginRequest>, R"({"firebase_token":"ft"})"},
    {"BindFireBaseRequest", RoundTrip<BindFireBaseRequest>,
     R"({"email":"a@b.cn","temp_token":"tt","password":"135790","password_type":0})"},
    {"FirebaseBindResponse", RoundTrip<FirebaseBindResponse>, Reply(R"({"firebase_bind":true})")},
    {"LoginResponse", RoundTrip<LoginResponse>, Reply(R"({"token":"tok","user":)" + kUser + "}")},
    {"UserInfo", RoundTrip<UserInfo>, kUser},
    {"CountryCodeRequest", RoundTrip<CountryCodeRequest>, R"({"country_code":"US"})"},
    {"UnitRequest", RoundTrip<UnitRequest>, R"({"unit_system":1})"},
    {"BandDeviceRequest", RoundTrip<BandDeviceRequest>, R"({"device_sn":"SN1","user_id":"u1"})"},
    {"ResetDeviceRequest", RoundTrip<ResetDeviceRequest>, R"({"device_sn":"SN1"})"},
    {"ShareDeviceRequest", RoundTrip<ShareDeviceRequest>,
     R"({"device_sn":"SN1","target_user_id":"u2","owner_id":"u1"})"},
    {"DeviceListResponse", RoundTrip<DeviceListResponse>,
     Reply(R"({"owned_devices":[)" + kDevice +
           R"(],"shared_devices":[],"online_count":1,"offline_count":0,)"
           R"("fault_count":0,"total":1,"page":1,"size":20,"pages":1})")},
    {"DeviceInfo", RoundTrip<DeviceInfo>, kDevice},
    {"ShareUserListResponse", RoundTrip<ShareUserListResponse>,
     Reply(
         R"({"list":[{"user_id":"u2","user_name":"Bob","avatar":"b.png","share_time":"2024-03-05T09:07:00Z"}]})")},
    {"DeviceConfigResponse", RoundTrip<DeviceConfigResponse>, Reply(kDeviceConfig)},
    {"DeviceConfig", RoundTrip<DeviceConfig>, kDeviceConfig},
    {"FingerprintListResponse", RoundTrip<FingerprintListResponse>,
     Reply(R"({"total":1,"pages":1,"limit":10,"page":1,"list":[)" + kFingerprint + "]}")},
    {"FingerprintsUploadRequest", RoundTrip<FingerprintsUploadRequest>,
     R"({"device_sn":"SN1","fingerprints":[)" + kFingerprint + "]}"},
    {"ScheduleTaskListDataResponse", RoundTrip<ScheduleTaskListDataResponse>,
     Reply(R"({"total":1,"pages":1,"limit":5,"page":1,"list":[)" + kTask + "]}")},
    {"ScheduleTasksUploadRequest", RoundTrip<ScheduleTasksUploadRequest>,
     R"({"device_sn":"SN1","tasks":[)" + kTask + "]}"},
    {"PostStatisticsData", RoundTrip<PostStatisticsData>,
     R"({"device_sn":"SN1","kill_count":4000000000,"total_work_time":3600})"},
    {"PostRecordData", RoundTrip<PostRecordData>,
     R"({"device_sn":"SN1","record_time":"2024-03-05 09:07:01","angle":45.5,"distance":1.25})"},
    {"RecordDataListResponse", RoundTrip<RecordDataListResponse>,
     Reply(
         R"({"total":1,"records":[{"id":"r1","time":"2024-03-05T09:07:01Z","angle":-12.5,"distance":2.0}]})")},
    {"DeviceVideoDataListResponse", RoundTrip<DeviceVideoDataListResponse>,
     Reply(R"({"total":1,"list":[{"id":"v1","video_url":"v.mp4","cover_url":"c.jpg",)"
           R"("record_time":"2024-03-05T09:07:01.250Z"}]})")},
    {"KillCountDataResponse", RoundTrip<KillCountDataResponse>,
     Reply(R"({"total_count":9,"stats":[{"time_point":"08:00","count":9}]})")},
    {"HeatmapDataListResponse", RoundTrip<HeatmapDataListResponse>,
     Reply(R"({"points":[{"angle":90.0,"distance":0.5,"count":3}]})")},
    {"RankDataListResponse", RoundTrip<RankDataListResponse>,
     Reply(R"({"top_list":[)" + kRank + R"(],"my_rank":)" + kRank + "}")},
    {"OTAResponse", RoundTrip<OTAResponse>,
     Reply(R"({"version":"1.3.0","download_url":"http://x/fw.bin","md5":"abc","release_notes":"fixes"})")},
    {"OTAPushRequest", RoundTrip<OTAPushRequest>, R"({"ble_mac":"AA:BB","version":"1.3.0"})"},
    {"OTAPushResponse", RoundTrip<OTAPushResponse>, Reply(kTransfer)},
    {"OTATransferInfo", RoundTrip<OTATransferInfo>, kTransfer},
    {"MessageTypeDataListResponse", RoundTrip<MessageTypeDataListResponse>,
     Reply(R"({"device":1,"warning":2,"announcement":3})")},
    {"MessageData", RoundTrip<MessageData>,
     R"({"id":"m1","title":"T","type":"device","content":"C","create_at":"2024-03-05T09:07:00Z",)"
     R"("publish_time":"2024-03-05T10:00:00Z","is_read":true})"},
    {"AnnouncementData", RoundTrip<AnnouncementData>,
     R"({"id":"a1","title":"T","type":"announcement","content":"C","publish_time":"2024-03-05T10:00:00Z",)"
     R"("is_read":false})"},
    {"QuestionListResponse", RoundTrip<QuestionListResponse>,
     Reply(R"({"total":1,"pages":1,"limit":10,"page":1,"list":[)" + kQuestion + "]}")},
    {"BundleDataResponse", RoundTrip<BundleDataResponse>,
     Reply(R"({"bundle_version":"1.0.2","bundle_url":"http://x/list.json"})")},
    {"AssetBundleInfoList", RoundTrip<AssetBundleInfoList>,
     R"({"version":"1.0.2","assetbundles":[{"name":"home.ab","size":123456,"md5":"d41d8cd98f00b204e9800998ecf8427e"}]})"},
};

} // namespace

TEST(CloudRecords, EveryRecordReadsAndWritesItsKeysInOrder) {
    for (const auto& c : kRecords) {
        // Names the record in a failure, since the rows share one assertion.
        SCOPED_TRACE(c.record);
        EXPECT_EQ(c.roundTrip(c.json), c.json);
    }
}

// A field without a value is written as null and not left out, so the keys of a request do not
// depend on what was filled in.
TEST(CloudRecords, RequestsWriteEveryFieldWithAbsentValuesAsNull) {
    LoginRequest login;
    login.email = "a@b.cn";
    EXPECT_EQ(JsonRecord::Serialize(login), R"({"email":"a@b.cn","password":null})");
    // A list that was never set is null, which is different from an empty list written as [].
    EXPECT_EQ(JsonRecord::Serialize(FingerprintsUploadRequest{}),
              R"({"device_sn":null,"fingerprints":null})");
    // Plain numbers have no absent state and are written as 0, next to the optional text that
    // becomes null.
    EXPECT_EQ(JsonRecord::Serialize(PostStatisticsData{}),
              R"({"device_sn":null,"kill_count":0,"total_work_time":0})");
    EXPECT_EQ(JsonRecord::Serialize(NoDataResponse{}), R"({"code":0,"message":null})");
}

TEST(CloudRecords, ReadingIgnoresUnknownKeysAndKeepsDefaultsForMissingOnes) {
    LoginResponse reply;
    // Unknown keys appear at two depths, one of them holding a nested object and array, and the
    // reader must skip them whole without losing its place.
    ASSERT_TRUE(JsonRecord::Parse(
        R"({"code":200,"extra":{"deep":[1,2]},"data":{"token":"tok","user":{"id":"u1","future_key":5}}})",
        reply));
    EXPECT_EQ(reply.code, 200);
    EXPECT_FALSE(reply.message.has_value());
    // Both levels are optional, so both are checked before anything below is dereferenced.
    ASSERT_TRUE(reply.data && reply.data->user);
    EXPECT_EQ(reply.data->token, "tok");
    EXPECT_EQ(reply.data->user->id, "u1");
    EXPECT_FALSE(reply.data->user->email.has_value());
    // Fields that are not optional keep their initial value when the key is missing, so a reader
    // cannot tell a missing count from a real 0.
    EXPECT_EQ(reply.data->user->device_count, 0);
    EXPECT_FALSE(reply.data->user->exam_completed);
}

TEST(CloudRecords, NullMeansNoValueOrTheDefault) {
    DeviceListResponse reply;
    // Null is accepted for a text and for a nested record alike, and leaves both without a value.
    ASSERT_TRUE(JsonRecord::Parse(R"({"code":200,"message":null,"data":null})", reply));
    EXPECT_FALSE(reply.message.has_value());
    EXPECT_FALSE(reply.data.has_value());

    DeviceInfo device;
    // Null has two outcomes, depending on the field: optional ones end up empty, while the plain
    // flag is_top takes its default, false.
    ASSERT_TRUE(JsonRecord::Parse(R"({"device_sn":null,"total_work_hours":null,"is_top":null,"ble_mac":"m"})",
                                  device));
    EXPECT_FALSE(device.device_sn.has_value());
    EXPECT_FALSE(device.total_work_hours.has_value());
    EXPECT_FALSE(device.is_top);
    EXPECT_EQ(device.ble_mac, "m");

    DeviceListData lists;
    ASSERT_TRUE(
        JsonRecord::Parse(R"({"owned_devices":null,"shared_devices":[null,{"ble_mac":"x"}]})", lists));
    EXPECT_FALSE(lists.owned_devices.has_value());
    ASSERT_TRUE(lists.shared_devices.has_value());
    // A null element becomes a record with default values and is not dropped, so the second
    // element stays at index 1.
    ASSERT_EQ(lists.shared_devices->size(), 2u);
    EXPECT_FALSE((*lists.shared_devices)[0].ble_mac.has_value());
    EXPECT_EQ((*lists.shared_devices)[1].ble_mac, "x");
}

TEST(CloudRecords, TransferInfoReadsOnlyTheCloudsSnakeCaseKeys) {
    OTATransferInfo info;
    // The C++ members are camelCase but their JSON keys are snake_case. Both spellings are given
    // with different values: fileSize 1 is ignored and file_size 2 is taken.
    ASSERT_TRUE(JsonRecord::Parse(R"({"transferId":"camel","transfer_id":"snake","fileSize":1,"file_size":2,)"
                                  R"("completed_chunks":3,"total_chunks":4,"chunk_index":5,"device_id":"d"})",
                                  info));
    EXPECT_EQ(info.transferId, "snake");
    EXPECT_EQ(info.fileSize, 2);
    EXPECT_EQ(info.completedChunks, 3);
    EXPECT_EQ(info.totalChunks, 4);
    EXPECT_EQ(info.chunkIndex, 5);
    EXPECT_EQ(info.deviceId, "d");

    OTATransferInfo camelOnly;
    // The camelCase key counts as unknown, so the read succeeds and the field stays empty.
    ASSERT_TRUE(JsonRecord::Parse(R"({"transferId":"camel"})", camelOnly));
    EXPECT_FALSE(camelOnly.transferId.has_value());
}

TEST(CloudRecords, LenientConversionsTheCloudIsKnownToSend) {
    NoDataResponse textCode;
    // An integer may arrive as text: "601" is read as 601.
    ASSERT_TRUE(JsonRecord::Parse(R"({"code":"601","message":"expired"})", textCode));
    EXPECT_EQ(textCode.code, 601);

    DeviceInfo numbers;
    // Three more conversions: the number 12345 becomes the text "12345", 7.0 fits an integer
    // because it has no fraction, and the text "1.5" becomes a float. A real fraction such as
    // 200.5 is refused for an integer, as the rejected cases show.
    ASSERT_TRUE(JsonRecord::Parse(
        R"({"device_sn":12345,"total_mosquitoes_killed":7.0,"total_work_hours":"1.5"})", numbers));
    EXPECT_EQ(numbers.device_sn, "12345");
    EXPECT_EQ(numbers.total_mosquitoes_killed, 7);
    EXPECT_EQ(numbers.total_work_hours, 1.5f);
}

// The last field is a piece of text the error must contain, in most rows the path to the offending
// value.
struct RejectCase {
    const char* what;
    const char* json;
    const char* errorNames;
};

// All rows are read as a DeviceListResponse, so paths start at its top level and list elements
// appear by index, as in owned_devices[0]. 2147483648 is one above the largest signed 32-bit
// value. 1e300 has to be caught before conversion, because casting an out-of-range floating value
// to an integer is undefined.
const RejectCase kRejected[] = {
    {"not JSON", R"({"code":)", "not JSON"},
    {"not an object", R"([1,2])", "object"},
    {"text where a number belongs", R"({"code":"abc"})", ".code"},
    {"fraction for an integer", R"({"code":200.5})", ".code"},
    {"object for a text", R"({"code":200,"message":{"a":1}})", ".message"},
    {"number for a bool", R"({"code":200,"data":{"owned_devices":[{"is_top":1}]}})",
     ".data.owned_devices[0].is_top"},
    {"list that is no list", R"({"code":200,"data":{"shared_devices":{}}})", ".data.shared_devices"},
    {"value beyond 32 bits", R"({"code":2147483648})", ".code"},
    {"huge float for an integer", R"({"code":1e300})", ".code"},
};

TEST(CloudRecords, ValuesOfTheWrongKindFailTheReadWithoutTouchingTheRecord) {
    for (const auto& c : kRejected) {
        SCOPED_TRACE(c.what);
        DeviceListResponse reply;
        // A marker that no sample contains. In several rows a valid code of 200 comes before the
        // bad value, so 42 survives only if nothing is stored until the whole text has been read.
        reply.code = 42;
        std::string error;
        EXPECT_FALSE(JsonRecord::Parse(c.json, reply, &error));
        // Checks for a part of the message only, so its wording can change as long as it still
        // names the place.
        EXPECT_NE(error.find(c.errorNames), std::string::npos) << error;
        EXPECT_EQ(reply.code, 42);
    }
}

TEST(CloudRecords, ByteFieldsRefuseNumbersBeyondAByte) {
    // Covers too large, negative, and too large given as text: the range check must also apply
    // after "300" has been turned into a number.
    for (const char* json : {R"({"rgb_red":256})", R"({"volume":-1})", R"({"rgb_green":"300"})"}) {
        SCOPED_TRACE(json);
        DeviceConfig config;
        EXPECT_FALSE(JsonRecord::Parse(json, config));
    }
    // Both ends of the range, 0 and 255, must still be accepted.
    DeviceConfig edge;
    ASSERT_TRUE(JsonRecord::Parse(R"({"rgb_red":255,"volume":0})", edge));
    EXPECT_EQ(edge.rgb_red, 255);
    EXPECT_EQ(edge.volume, 0);
}

TEST(CloudRecords, ManifestBuiltFromAListHasNoVersionUntilSet) {
    // Building from a list fills only the entries; the version stays empty and is written as null
    // until someone assigns it.
    AssetBundleInfoList manifest({AssetBundleInfo{"home.ab", 10, "abc"}});
    EXPECT_FALSE(manifest.version.has_value());
    // The second argument is the indent width. This form puts each key on its own line with a
    // space after the colon, unlike the compact form used elsewhere.
    EXPECT_EQ(JsonRecord::Serialize(manifest, 2),
              "{\n  \"version\": null,\n  \"assetbundles\": [\n    {\n      \"name\": \"home.ab\",\n"
              "      \"size\": 10,\n      \"md5\": \"abc\"\n    }\n  ]\n}");
}

TEST(CloudRecords, FloatsAreWrittenInTheirShortestForm) {
    PostRecordData record;
    // Widened to double, 0.1f would print as 0.10000000149011612. The writer must use the fewest
    // digits that read back as the same float, which gives 0.1 here and 0.33333334 for a third.
    record.angle = 0.1f;
    record.distance = 1.0f / 3.0f;
    EXPECT_EQ(JsonRecord::Serialize(record),
              R"({"device_sn":null,"record_time":null,"angle":0.1,"distance":0.33333334})");
}

namespace {

// Long bodies are written record by record; each must be the very text of the whole record.
template <typename T> std::string Appended(const std::string& sample) {
    // Same reading step as RoundTrip, but the record is written through AppendTo.
    T record;
    std::string error;
    if (!JsonRecord::Parse(sample, record, &error))
        return "read failed: " + error;
    // Starting with a bracket shows that AppendTo adds to the string and keeps what is already
    // there.
    std::string out = "[";
    JsonRecord::AppendTo(out, record);
    out += ']';
    return out;
}

} // namespace

TEST(CloudRecords, AppendedRecordsAreTheBytesOfTheWholeRecord) {
    PostRecordData record;
    // The byte FF cannot occur in valid UTF-8, so this also checks that both ways of writing treat
    // malformed text alike.
    record.device_sn = "A\"B\\C\n\xE4\xB8\xAD\xFF"; // quote, backslash, control, CJK, a stray byte
    record.angle = -0.1f;
    record.distance = 45.0f;
    std::string out;
    JsonRecord::AppendTo(out, record);
    // AppendTo writes no separator, so commas between records are up to the caller.
    out += ',';
    JsonRecord::AppendTo(out, PostRecordData{});
    // Compared with Serialize and not with a literal, so the two ways of writing are held to each
    // other whatever the escaping looks like.
    EXPECT_EQ(out, JsonRecord::Serialize(record) + "," + JsonRecord::Serialize(PostRecordData{}));

    // Every kind of field: numbers, flags, times, lists and records inside records.
    EXPECT_EQ(Appended<DeviceInfo>(kDevice), "[" + kDevice + "]");
    EXPECT_EQ(Appended<ScheduleTasksUploadRequest>(R"({"device_sn":"SN1","tasks":[)" + kTask + "]}"),
              R"([{"device_sn":"SN1","tasks":[)" + kTask + "]}]");
    // An empty list must stay [] and a null text null; the two must not be merged into one form.
    EXPECT_EQ(Appended<FingerprintsUploadRequest>(R"({"device_sn":null,"fingerprints":[]})"),
              R"([{"device_sn":null,"fingerprints":[]}])");
}

TEST(CloudRecords, MessageTypesTravelByMemberName) {
    EXPECT_EQ(ToString(MessageType::device), "device");
    EXPECT_EQ(ToString(MessageType::warning), "warning");
    EXPECT_EQ(ToString(MessageType::announcement), "announcement");
    // Parsing is the reverse of ToString and matches names exactly: a capital letter or a numeric
    // value gives no result instead of a default type.
    EXPECT_EQ(ParseMessageType("warning"), MessageType::warning);
    EXPECT_FALSE(ParseMessageType("Warning").has_value());
    EXPECT_FALSE(ParseMessageType("1").has_value());
}
