/*
 * Moves statistics and kill records from the device to the cloud and shows the time of the last
 * kill. A pull first reads the record count, then requests that many; the records arrive one by
 * one and are uploaded when the announced number is reached or when none has come for a while.
 * Bluetooth replies are passed to the main thread before they touch the page. The record list, the
 * target count and the posted count belong together: the list must exist before records arrive,
 * and the posted count marks where the next upload starts.
 */
#include "Bluetooth/BLECommunicationManager.h"
#include "Core/Loom.h"
#include "Managers/DataBase/JsonRecord.h"
#include "Managers/DataBase/ReplyRecords.h"
#include "Managers/DataBase/StatisticsRecords.h"
#include "Managers/LanguageManager.h"
#include "Network/CloudApi.h"
#include "Network/JsonCodec.h"
#include "Network/NetworkCtrl.h"
#include "Network/ResponseCodeHandler.h"
#include "Platform/Http/UrlText.h"
#include "Runtime/Scheduler.h"
#include "Runtime/Time.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/ToastUI.h"
#include "UI/Pages/HomePage/HomePageCtrl.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace Zove::UI::Pages {

namespace {

using Bluetooth::BLECommunicationManager;
using Components::ToastUI;
using namespace Bluetooth::Protocol;

// Quiet time after the latest record before an incomplete pull is uploaded as it stands.
constexpr double POST_DELAY_SECONDS = 2.0;

// Without a language manager the key itself is shown.
std::string Text(std::string_view key) {
    auto* language = Managers::LanguageManager::Instance();
    return language ? language->GetLanguage(key) : std::string(key);
}

// Fills in the first placeholder only; a text that has none comes back unchanged.
std::string WithCount(std::string_view key, size_t count) {
    std::string text = Text(key);
    if (const auto at = text.find("{0}"); at != std::string::npos)
        text.replace(at, 3, std::to_string(count));
    return text;
}

} // namespace

// ---------------------------------------------------------------- statistics

void HomePageCtrl::UploadStatisticsData() {
    if (!hasBluetooth || !selectedDevice)
        return;
    auto* comm = BLECommunicationManager::Instance();
    if (!comm)
        return;
    comm->ReadStatisticsData(Guard([this](const ReadReply<StatisticsData>& reply) {
        // A read that failed or timed out carries zeros: sent, they would wipe the cloud's totals.
        if (!reply.IsSuccess()) {
            _log.Warning("读取统计数据失败，状态={}，不上传", reply.Status);
            return;
        }
        const StatisticsData statistics = reply.Record;
        // The record is captured by value because the reply is only a reference handed to the
        // callback, and the queued call runs later.
        Core::Loom::QueueOnMainThread(Guard([this, statistics] { PostStatistics(statistics); }));
    }));
}

Runtime::Task<> HomePageCtrl::PostStatistics(StatisticsData statistics) {
    auto* network = Network::NetworkCtrl::Instance();
    // The device is checked again, since the selection may have been cleared while the Bluetooth
    // read was under way.
    if (!network || !selectedDevice)
        co_return;
    Managers::PostStatisticsData body;
    body.device_sn = selectedDevice->ble_mac.value_or("");
    body.kill_count = statistics.EliminateCount;
    body.total_work_time = statistics.TotalWorkTime;
    using Reply = Managers::ResponseModels::NoDataResponse;
    const auto response = co_await network->Post<Reply>(Network::CloudApi::DEVICE_STATS, body);
    Network::ResponseCodeHandler::HandleResponse<Reply>(response, nullptr);
    _log.Info("上传统计数据: 灭虫={}, 总工时={}s", statistics.EliminateCount, statistics.TotalWorkTime);
}

// ---------------------------------------------------------------- kill records from the device

void HomePageCtrl::OnGetAllMosquitoDataClick() {
    auto* comm = BLECommunicationManager::Instance();
    if (!comm)
        return;
    // A pull holds one busy count however often it is started before it ends, because
    // EndRecordPull gives back just one.
    if (!_pullHoldsBusy) {
        _pullHoldsBusy = true;
        ShowBusy(Busy::General);
    }
    comm->ReadMosquitoDataCount(Guard([this](const ReadReply<MosquitoDataCount>& reply) {
        // A failed read counts as zero, so it ends the pull in the same way as a device with no
        // records.
        const uint32_t count = reply.IsSuccess() ? reply.Record.Count : 0;
        Core::Loom::QueueOnMainThread(Guard([this, count] {
            if (count == 0) {
                _log.Info("设备中没有蚊虫数据");
                EndRecordPull();
                return;
            }
            _log.Info("设备中有 {} 条蚊虫数据", count);
            ToastUI::ShowText(WithCount("100303", count));
            // The new list and both counters must be in place before the request goes out:
            // OnMosquitoDataReceived drops records while there is no list.
            mosquitoDatas.emplace();
            postedMosquitoDataCount = 0;
            aimMosquitoDataCount = static_cast<int>(count);
            auto* c = BLECommunicationManager::Instance();
            if (!c) {
                EndRecordPull();
                return;
            }
            c->RequestMosquitoData(count, Guard([this](bool ok) {
                                       Core::Loom::QueueOnMainThread(Guard([this, ok] {
                                           if (!ok) {
                                               _log.Error("蚊虫数据请求失败");
                                               // With the list gone, records that still arrive
                                               // after a refused request are ignored.
                                               mosquitoDatas.reset();
                                               aimMosquitoDataCount = 0;
                                               EndRecordPull();
                                               return;
                                           }
                                           _log.Info("已请求 {} 条蚊虫数据，等待接收...",
                                                     aimMosquitoDataCount);
                                       }));
                                   }));
        }));
    }));
}

// Several paths can end the same pull, so the flag lets only the first of them release the busy
// count.
void HomePageCtrl::EndRecordPull() {
    if (!_pullHoldsBusy)
        return;
    _pullHoldsBusy = false;
    HideBusy(Busy::General);
}

void HomePageCtrl::OnMosquitoDataReceived(const MosquitoData& record) {
    if (!mosquitoDatas)
        return;
    mosquitoDatas->push_back(record);
    // Each record moves the deadline that WaitToPostMosquitoDatas works from.
    _lastMosquitoDataAt = Runtime::Time::time();
    const size_t held = mosquitoDatas->size();
    // The pull is complete on the exact match: with 30 announced, the 30th record stops the wait
    // and uploads at once.
    if (aimMosquitoDataCount > 0 && held == static_cast<size_t>(aimMosquitoDataCount)) {
        _waitToPostMosquitoDatas.Stop();
        // Clearing the flag also silences a progress toast that is already queued, so it cannot
        // replace the final one.
        _pullProgressQueued = false;
        ToastUI::ShowText(fmt::format("{} {}/{}", Text("100309"), held, aimMosquitoDataCount));
        EndRecordPull();
        PostMosquitoDatas();
        // Cleared last because the toast above still reads it. If a 31st record follows a target
        // of 30, it shows no progress, starts a new wait and is uploaded alone.
        aimMosquitoDataCount = 0;
        return;
    }
    // The sign is tested first, because a negative target cast to size_t would become a huge
    // number and pass the comparison.
    if (aimMosquitoDataCount >= 0 && static_cast<size_t>(aimMosquitoDataCount) >= held) {
        // A device sends its records in bursts: only the last count of a frame could be seen.
        if (!_pullProgressQueued) {
            _pullProgressQueued = true;
            Core::Loom::QueueOnMainThread(Guard([this] {
                if (!_pullProgressQueued)
                    return;
                _pullProgressQueued = false;
                // Counted when the toast is shown, not when it was queued, so it includes records
                // that came in between.
                const size_t now = mosquitoDatas ? mosquitoDatas->size() : 0;
                ToastUI::ShowText(fmt::format("{} {}/{}", Text("100309"), now, aimMosquitoDataCount));
            }));
        }
    }
    // One wait for the whole pull: it moves its own end as records keep coming.
    if (!_waitToPostMosquitoDatas.IsRunning())
        _waitToPostMosquitoDatas = StartRoutine(WaitToPostMosquitoDatas());
}

Runtime::Task<> HomePageCtrl::WaitToPostMosquitoDatas() {
    for (;;) {
        // With a last record at 10.0 s the wait aims at 12.0 s. If another came at 11.5 s, waking
        // at 12.0 s leaves 1.5 s, and the loop sleeps again.
        const double left = _lastMosquitoDataAt + POST_DELAY_SECONDS - Runtime::Time::time();
        if (left <= Runtime::Time::EPSILON)
            break;
        co_await Runtime::WaitSeconds(left);
    }
    // The busy count is released before the upload starts, as it is when a pull completes.
    EndRecordPull();
    PostMosquitoDatas();
}

Runtime::Task<> HomePageCtrl::PostMosquitoDatas() {
    auto* network = Network::NetworkCtrl::Instance();
    if (!network || !mosquitoDatas || !selectedDevice)
        co_return;
    // Only what has not been sent yet: a record that arrives after an upload is sent alone.
    const size_t from = std::min(postedMosquitoDataCount, mosquitoDatas->size());
    const size_t to = mosquitoDatas->size();
    // Moved forward before the first await, so a second call during the upload starts after these
    // records instead of sending them again.
    postedMosquitoDataCount = to;
    if (from == to)
        co_return;
    // Every body is written before the first is sent: the list may grow or be replaced meanwhile.
    struct Batch {
        Network::JsonText body;
        size_t count;
    };
    std::vector<Batch> batches;
    const size_t batchSize = Network::CloudApi::MAX_RECORDS_PER_UPLOAD;
    // One item serves all records: the device stays the same, and the three other fields are
    // overwritten on each pass.
    Managers::PostRecordData item;
    item.device_sn = selectedDevice->ble_mac.value_or("");
    // The last batch takes what is left: with a limit of 100, 250 new records make batches of 100,
    // 100 and 50.
    for (size_t start = from; start < to; start += batchSize) {
        const size_t end = std::min(to, start + batchSize);
        std::string body = "[";
        for (size_t i = start; i < end; ++i) {
            const MosquitoData& record = (*mosquitoDatas)[i];
            item.record_time = record.GetTimeString();
            item.angle = record.GetActualAngle();
            item.distance = record.GetActualDis();
            if (i > start)
                body += ',';
            Managers::JsonRecord::AppendTo(body, item);
        }
        body += ']';
        batches.push_back({{std::move(body)}, end - start});
    }

    using Reply = Managers::ResponseModels::NoDataResponse;
    size_t uploadedCount = 0;
    // Batches go out one after another, each waiting for the reply to the one before.
    for (const Batch& batch : batches) {
        const auto response =
            co_await network->Post<Reply>(Network::CloudApi::STATS_DEVICE_RECORDS, batch.body);
        // Only what the cloud accepted counts; a refused batch has had its toast.
        Network::ResponseCodeHandler::HandleResponse<Reply>(
            response, [&uploadedCount, n = batch.count](const Reply&) { uploadedCount += n; });
    }
    // Replaced rather than added to, so it holds the result of the latest upload and not a running
    // total.
    acceptedMosquitoDataCount = uploadedCount;
    _log.Info("灭蚊数据上传完成，共 {} 条", uploadedCount);
    ToastUI::ShowText(WithCount("100310", uploadedCount));
}

// ---------------------------------------------------------------- the last kill

std::string HomePageCtrl::LastKillText(const Managers::DateTime& time) {
    // Splits the UTC time into a date and a time of day without converting to local time. Seconds
    // are not shown: 07:08:59 on 5 March 2024 gives 07:08 and 2024/03/05. Rounding down keeps the
    // time of day from going negative for dates before 1970.
    const auto day = std::chrono::floor<std::chrono::days>(time.utc);
    const std::chrono::year_month_day date{day};
    const std::chrono::hh_mm_ss clock{std::chrono::floor<std::chrono::seconds>(time.utc - day)};
    return fmt::format("<b>{:02}:{:02}</b>   <size=30>{:04}/{:02}/{:02}</size>", clock.hours().count(),
                       clock.minutes().count(), static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
}

Runtime::Task<> HomePageCtrl::GetLastRecords() {
    auto* network = Network::NetworkCtrl::Instance();
    if (!network || !selectedDevice)
        co_return;
    ShowBusy(Busy::General);
    using Reply = Managers::ResponseModels::RecordDataListResponse;
    // The address becomes part of a request URL, so characters with a meaning there have to be
    // escaped.
    const std::string path = Network::CloudApi::LastKillRecord(
        Platform::UrlText::EscapeComponent(selectedDevice->ble_mac.value_or("")));
    const auto response = co_await network->Get<Reply>(path);
    HideBusy(Busy::General);
    Network::ResponseCodeHandler::HandleResponse<Reply>(response, [this](const Reply& reply) {
        auto* text = lastRecordTimeTexts.Get();
        if (!text)
            return;
        // Folds two optional levels into one pointer: null stands for a reply without data as well
        // as for data without records.
        const auto* records = reply.data && reply.data->records ? &*reply.data->records : nullptr;
        // An empty list or a first record without a time shows dashes, so the text of an earlier
        // device does not stay.
        if (!records || records->empty() || !records->front().time) {
            text->text = "--";
            return;
        }
        text->text = LastKillText(*records->front().time);
    });
}

} // namespace Zove::UI::Pages
