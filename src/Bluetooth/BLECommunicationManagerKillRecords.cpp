// BLECommunicationManager's kill records: the statistics, the count and range queries, and the
// records the device then sends as notifications.
#include "Bluetooth/BLECommunicationManager.h"
#include "Bluetooth/Protocol/BLEConstants.h"

#include <fmt/format.h>

namespace Zove::Bluetooth {

using Protocol::BLEConstants;
using Protocol::BLEResponse;
using Protocol::Bytes;
using Protocol::WireFormat;

// --- kill records -------------------------------------------------------------------------------

void BLECommunicationManager::ReadStatisticsData(ReadCallback<Protocol::StatisticsData> callback) {
    ReadRecord(BLEConstants::CMD_STATISTICS_DATA, std::move(callback), &OnStatisticsDataReceived,
               "查询统计数据: ");
}

void BLECommunicationManager::ReadMosquitoDataCount(ReadCallback<Protocol::MosquitoDataCount> callback) {
    // No event goes with this read, and since nullptr gives no type to deduce, the record type is
    // spelled out.
    ReadRecord<Protocol::MosquitoDataCount>(BLEConstants::CMD_MOSQUITO_DATA_QUERY, std::move(callback),
                                            nullptr, "查询蚊虫数据数量: ");
}

void BLECommunicationManager::QueryMosquitoData(Protocol::MosquitoDataQuery query, BoolCallback callback) {
    WriteRecord(BLEConstants::CMD_MOSQUITO_DATA_QUERY, query.ToBytes(), std::move(callback),
                "蚊虫数据查询成功: " + query.ToString(), "蚊虫数据查询失败");
}

// Uses the same command code as the count read and the range query, here with a single 32-bit
// count as payload. Success sets mosquitoDataCount, which HandleMosquitoDataNotification then uses
// up one record at a time.
void BLECommunicationManager::RequestMosquitoData(uint32_t count, BoolCallback callback) {
    if (!CheckConnection())
        return;
    Bytes payload;
    WireFormat::PutU32(payload, count);
    SendFrame(
        MakeFrame(BLEConstants::CMD_MOSQUITO_DATA_QUERY, BLEConstants::RW_WRITE, std::move(payload)),
        [this, count, callback = std::move(callback)](BLEResponse response) {
            const bool ok = response.Status == BLEConstants::STATUS_SUCCESS;
            // The count changes only once the device accepts, so a refused request leaves what
            // remained of the earlier one in force.
            if (ok) {
                // A new request replaces what was left of the previous one.
                mosquitoDataCount = static_cast<int32_t>(count);
                Log(fmt::format("蚊虫数据请求成功，期望接收 {} 条数据", count));
            } else {
                LogError(StatusFailure("蚊虫数据请求失败", response.Status));
            }
            if (callback)
                callback(ok);
        },
        "");
}

void BLECommunicationManager::HandleMosquitoDataNotification(const Bytes& notifyData) {
    // Zero means no records are awaited, so a notification beyond the requested number is dropped
    // without a log entry or event.
    if (mosquitoDataCount <= 0)
        return;
    // Checked before the count goes down, so a short notification does not use up one of the
    // expected records.
    if (notifyData.size() < Protocol::MosquitoData::MIN_DATA_LENGTH) {
        LogError("蚊虫数据通知格式错误，数据长度不足20字节");
        return;
    }
    // Lowered before logging and raising, so both see what is still to come: after a request for
    // 3, the first record logs 2 and the third logs 0.
    --mosquitoDataCount;
    const auto record = Protocol::MosquitoData::FromBytes(notifyData);
    Log(fmt::format("收到蚊虫数据通知: {} 剩余{}", record.ToString(), mosquitoDataCount));
    OnMosquitoDataReceived.Raise(record);
}

} // namespace Zove::Bluetooth
