// Feeds arbitrary bytes to the cloud record readers: they must never crash or throw, and what
// they accept must write back to JSON that reads again.
#include "Managers/DataBase/DataBase.h"
#include "Network/ReplyEnvelope.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace Zove::Managers;
using namespace Zove::Managers::ResponseModels;

namespace {

// Text the reader refuses ends the exercise without failing it. For accepted text the first
// written form becomes the reference: reading it back and writing again must give the same string.
// The input itself is not compared, since its spacing or key order may differ from what the writer
// produces.
template <typename T> void Exercise(std::string_view text) {
    T record;
    if (!JsonRecord::Parse(text, record)) {
        return;
    }
    (void)Zove::Network::ReplyEnvelope::Code(record);
    (void)Zove::Network::ReplyEnvelope::Message(record);
    const std::string written = JsonRecord::Serialize(record);
    T again;
    if (!JsonRecord::Parse(written, again) || JsonRecord::Serialize(again) != written) {
        std::abort();
    }
}

} // namespace

// Every record type gets the same text, whichever type it was shaped for. An exception that leaves
// this function ends the run, so the results can be dropped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Exercise<NoDataResponse>(text);
    Exercise<LoginResponse>(text);
    Exercise<DeviceListResponse>(text);
    Exercise<DeviceConfigResponse>(text);
    Exercise<ShareUserListResponse>(text);
    Exercise<ScheduleTaskListDataResponse>(text);
    Exercise<FingerprintListResponse>(text);
    Exercise<RecordDataListResponse>(text);
    Exercise<DeviceVideoDataListResponse>(text);
    Exercise<RankDataListResponse>(text);
    Exercise<OTAPushResponse>(text);
    Exercise<MessageData>(text);
    Exercise<QuestionListResponse>(text);
    Exercise<AssetBundleInfoList>(text);
    Exercise<DeviceOnlineResponse>(text);

    // The changed fields are taken once without an earlier configuration and once against a
    // default one, and both results are written out as text.
    DeviceConfig config;
    if (JsonRecord::Parse(text, config)) {
        (void)config.GetChangedFields(std::nullopt).dump();
        (void)config.GetChangedFields(DeviceConfig{}).dump();
    }
    if (size > 0) {
        (void)DateTime::Parse(text);
    }
    return 0;
}
