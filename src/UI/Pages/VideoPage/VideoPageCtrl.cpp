/*
 * Shows the device's kill records or its videos as a paged list, and plays a chosen video or
 * downloads it into the gallery. `ChangeType` clears the rows, resets the paging state and asks
 * for page 1; after that the scroll loader asks for further pages. Both tabs load through
 * `GetPage`, which hands the reply to a tab-specific function that builds rows by cloning the
 * template. `_tabGeneration` ties a reply to the tab that asked for it. A click on a video row
 * opens the player and sets the download button to that address.
 */
#include "UI/Pages/VideoPage/VideoPageCtrl.h"

#include "Managers/DataBase/JsonRecord.h"
#include "Network/CloudApi.h"
#include "Network/NetworkCtrl.h"
#include "Network/ResponseCodeHandler.h"
#include "Platform/Folders.h"
#include "Platform/Gallery/Gallery.h"
#include "Platform/Http/UrlText.h"
#include "Runtime/Object.h"
#include "Runtime/Templates/ObjectCloner.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Text.h"
#include "Session/DataManager.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Components/ToastUI.h"
#include "UI/Components/UpdateLoadingUI.h"
#include "UI/Components/VerticalScrollLoader.h"
#include "UI/Components/VideoCtrl.h"
#include "UI/Pages/VideoPage/VideoFileName.h"
#include "UI/UIManager.h"
#include "Utils/NumberText.h"

#include <chrono>
#include <fmt/format.h>
#include <system_error>

namespace Zove::UI::Pages {

namespace {

using Components::LoadingUI;
using Components::ToastUI;
using Managers::ResponseModels::DeviceVideoDataListResponse;
using Managers::ResponseModels::RecordDataListResponse;

constexpr double FEET_PER_METRE = 3.28084;

} // namespace

// ---------------------------------------------------------------- row

std::string VideoUIItem::TimeText(const std::optional<Managers::DateTime>& time) {
    if (!time)
        return {};
    // Splits the time into whole days and the rest: 90061 seconds after the epoch give 1970-01-02
    // and 01:01:01. Flooring keeps the rest non-negative for times before 1970. The text stays in
    // UTC.
    const auto days = std::chrono::floor<std::chrono::days>(time->utc);
    const std::chrono::year_month_day date{days};
    const std::chrono::hh_mm_ss clock{std::chrono::floor<std::chrono::seconds>(time->utc - days)};
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                       clock.hours().count(), clock.minutes().count(), clock.seconds().count());
}

// Ten metres give "33ft" (10 * 3.28084 = 32.8084, rounded to a whole number) or "10.0m" in metric.
std::string VideoUIItem::KillText(float angle, float dis, bool imperial) {
    const std::string distance =
        imperial
            ? std::to_string(Utils::NumberText::RoundHalfEven(static_cast<double>(dis) * FEET_PER_METRE)) +
                  "ft"
            : Utils::NumberText::Fixed(dis, 1) + "m";
    return Utils::NumberText::Shortest(angle) + "°    " + distance;
}

void VideoUIItem::Init(const std::optional<Managers::DateTime>& time, const std::string& coverUrl,
                       float angle, float dis) {
    if (auto* t = timeText.Get())
        t->text = TimeText(time);
    // The cover address alone decides the kind of row: with one it is a clickable video, without
    // one a kill record showing angle and distance.
    const bool isVideo = !coverUrl.empty();
    if (auto* mark = videoImage.Get())
        mark->SetActive(isVideo);
    if (auto* b = button.Get())
        b->interactable = isVideo;
    if (auto* t = data.Get()) {
        auto* session = Managers::DataManager::Instance();
        const bool imperial = session && session->userInfo.unit_system != 0;
        t->text = isVideo ? std::string() : KillText(angle, dis, imperial);
    }
}

// ---------------------------------------------------------------- page

std::filesystem::path VideoPageCtrl::VideoFolder() {
    return Platform::Folders::DataFolder() / VideoFileName::FOLDER;
}

void VideoPageCtrl::Start() {
    if (auto* b = backBtn.Get()) {
        // Listeners are cleared first, so one click leads to a single `Back`.
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(Guard([this] { Back(); }));
    }
    if (auto* ui = UIManager::Instance())
        ui->RegisterBackAction({Guard([this] { Back(); }), "VideoPageCtrl.Back"});
    ChangeType(0);
}

void VideoPageCtrl::Back() {
    if (auto* ui = UIManager::Instance())
        ui->OpenMainPage(UIManager::PageName::homePage);
}

std::optional<std::string> VideoPageCtrl::DeviceMac() {
    auto* session = Managers::DataManager::Instance();
    const std::string mac = session ? session->selectedDevice.ble_mac.value_or("") : std::string();
    if (mac.empty()) {
        _log.Info("未选择设备");
        return std::nullopt;
    }
    // The address becomes part of a request path, so anything but hex digits and colons stops
    // here.
    if (!IsPlainMac(mac)) {
        _log.Error("设备地址无效");
        return std::nullopt;
    }
    return mac;
}

void VideoPageCtrl::ShowNoTip(bool shown) {
    if (auto* tip = noTip.Get())
        tip->SetActive(shown);
}

void VideoPageCtrl::ChangeType(int newType) {
    if (newType != 0 && newType != 1)
        return;
    type = newType;
    // `videoList` holds weak references, so the row objects have to be destroyed before the list
    // is cleared; clearing alone would leave them on the page.
    for (auto& row : videoList)
        if (auto* r = row.Get())
            Runtime::Object::Destroy(&r->GetObject());
    videoList.clear();
    for (int i = 0; i < static_cast<int>(changeTypeButtons.size()); ++i) {
        auto* tab = changeTypeButtons[i].Get();
        if (!tab)
            continue;
        // The selected tab's own button is disabled, so a tap on it cannot reload the list.
        tab->interactable = i != type;
        if (auto* mark = tab->GetObject().Find("选中"))
            mark->SetActive(i == type);
    }
    if (auto* loader = scrollLoader.Get()) {
        loader->onLoadTriggered.RemoveAllListeners();
        loader->onLoadTriggered.AddListener(Guard([this] {
            if (type == 0)
                OnScrollToLoadKill();
            else
                OnScrollToLoadVideo();
        }));
        loader->ResetLoader();
    }
    // Raised before the new request, so a reply still on its way for the earlier tab no longer
    // matches and is dropped in `GetPage`.
    ++_tabGeneration;
    currentPage = 1;
    hasMoreData = true;
    totalCount = 0;
    if (type == 0)
        GetKillDataList();
    else
        GetVideoList();
}

void VideoPageCtrl::OnScrollToLoadKill() {
    // One request at a time: while a page is loading, a further scroll event neither skips a page
    // number nor starts a second load.
    if (isLoading || !hasMoreData || type != 0)
        return;
    ++currentPage;
    GetKillDataList();
}

void VideoPageCtrl::OnScrollToLoadVideo() {
    if (isLoading || !hasMoreData || type != 1)
        return;
    ++currentPage;
    GetVideoList();
}

void VideoPageCtrl::EndOfList() {
    auto* loader = scrollLoader.Get();
    if (!loader)
        return;
    loader->OnLoadComplete();
    if (!hasMoreData)
        loader->SetAllDataLoaded();
}

// One page of the current tab; `rows` builds the page's rows and gives how many it built.
template <typename Reply>
Runtime::Task<> VideoPageCtrl::GetPage(std::string (*path)(std::string_view, int),
                                       std::function<int(const Reply&)> rows) {
    auto* network = Network::NetworkCtrl::Instance();
    const auto mac = DeviceMac();
    // Without a network or a usable device address the list counts as complete, so scrolling asks
    // for nothing more. The empty tip appears only if no rows are up.
    if (!network || !mac) {
        hasMoreData = false;
        ShowNoTip(videoList.empty());
        if (auto* loader = scrollLoader.Get())
            loader->SetAllDataLoaded();
        co_return;
    }
    isLoading = true;
    // Taken before the wait, since `ChangeType` may run while the request is out.
    const uint64_t generation = _tabGeneration;
    LoadingUI::Show();
    const auto response = co_await network->Get<Reply>(path(*mac, currentPage));
    // Hidden before the generation check, so a dropped reply also takes down the overlay its
    // request put up.
    LoadingUI::Hide();
    // A reply for the tab that was left adds nothing to this one.
    if (generation != _tabGeneration)
        co_return;
    Network::ResponseCodeHandler::HandleResponse<Reply>(response, [this, &rows](const Reply& reply) {
        const int total = reply.data ? reply.data->total : 0;
        ShowNoTip(total <= 0);
        isLoading = false;
        const int built = rows(reply);
        if (built == 0)
            return;
        // `totalCount` adds up over the pages while `total` covers the whole list. With a total of
        // 45 and pages of 20, 20 and 5 the sums are 20, 40 and 45, so `hasMoreData` turns false
        // after the third.
        totalCount += built;
        hasMoreData = totalCount < total;
        EndOfList();
    });
}

Runtime::Task<> VideoPageCtrl::GetKillDataList() {
    return GetPage<RecordDataListResponse>(
        &Network::CloudApi::KillRecords, [this](const RecordDataListResponse& r) {
            const auto records = r.data ? r.data->records.value_or(std::vector<Managers::RecordData>{})
                                        : std::vector<Managers::RecordData>{};
            for (const auto& record : records)
                CreateKillItem({record.time, record.angle, record.distance});
            // Counts the entries received, even if a row could not be made, so the sum stays
            // comparable with the server's total.
            return static_cast<int>(records.size());
        });
}

Runtime::Task<> VideoPageCtrl::GetVideoList() {
    return GetPage<
        DeviceVideoDataListResponse>(&Network::CloudApi::DeviceVideos, [this](
                                                                           const DeviceVideoDataListResponse&
                                                                               r) {
        const auto videos = r.data ? r.data->list.value_or(std::vector<Managers::DeviceVideoData>{})
                                   : std::vector<Managers::DeviceVideoData>{};
        for (const auto& video : videos)
            CreateVideoItem({video.video_url.value_or(""), video.cover_url.value_or(""), video.record_time});
        return static_cast<int>(videos.size());
    });
}

// Clones the template under `content`. Null means that the template, the parent, the clone or its
// row component is missing, and callers skip the entry.
VideoUIItem* VideoPageCtrl::NewRow() {
    auto* prototype = videoUIItemTemplate.Get();
    auto* parent = content.Get();
    if (!prototype || !parent)
        return nullptr;
    auto* copy = Runtime::ObjectCloner::Clone(prototype->GetObject(), parent);
    auto* row = copy ? copy->GetComponent<VideoUIItem>() : nullptr;
    if (!row)
        return nullptr;
    copy->SetActive(true);
    videoList.push_back(row->WeakAs<VideoUIItem>());
    return row;
}

void VideoPageCtrl::CreateKillItem(const KillData& killData) {
    // The empty cover address makes `Init` treat this as a kill record.
    if (auto* row = NewRow())
        row->Init(killData.time, "", killData.angle, killData.dis);
}

void VideoPageCtrl::CreateVideoItem(const Videodata& videodata) {
    auto* row = NewRow();
    if (!row)
        return;
    row->Init(videodata.time, videodata.coverUrl, 0, 0);
    if (auto* b = row->button.Get()) {
        // The listener keeps its own copy of the address, because `videodata` does not outlive the
        // building of the row.
        const std::string url = videodata.videoUrl;
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(Guard([this, url] { ClickOneVideo(url); }));
    }
}

void VideoPageCtrl::ClickOneVideo(const std::string& url) {
    if (auto* panel = videoPanel.Get())
        panel->SetActive(true);
    if (auto* video = videoCtrl.Get())
        video->Init(url, nullptr);
    if (auto* b = downloadBtn.Get()) {
        // The button is shared by all videos. Without clearing, a tap would also download the ones
        // opened earlier.
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(Guard([this, url] { _download = DownLoadVideo(url); }));
    }
}

// Hides the panel and stops the player. A download already running is not cancelled here, as
// `_download` is left alone.
void VideoPageCtrl::CloseVideo() {
    if (auto* panel = videoPanel.Get())
        panel->SetActive(false);
    if (auto* video = videoCtrl.Get())
        video->Stop();
}

Runtime::Task<> VideoPageCtrl::DownLoadVideo(std::string url) {
    auto* network = Network::NetworkCtrl::Instance();
    if (!network)
        co_return;
    auto* progress = Components::UpdateLoadingUI::Instance();
    if (progress)
        progress->Show();
    const std::string fileName = VideoFileName::For(url);
    const std::filesystem::path folder = VideoFolder();
    std::error_code error;
    // The error-code overload reports failure without throwing. A folder that cannot be made shows
    // up below as a file that is not there.
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path savePath = folder / fileName;
    _log.Info("下载视频: {}", fileName);
    const auto response =
        co_await network->DownloadFile(url, savePath.string(), [](const Network::DownloadProgress& p) {
            // Looked up again on each report, because the overlay may have gone during the
            // download.
            if (auto* overlay = Components::UpdateLoadingUI::Instance())
                overlay->GetDownloadProcess(p);
        });
    if (auto* overlay = Components::UpdateLoadingUI::Instance())
        overlay->Hide();
    // A successful response is not enough: the file must also exist as a regular file before it
    // goes to the gallery.
    if (response.IsSuccess && std::filesystem::is_regular_file(savePath, error)) {
        SaveVideoToGallery(savePath, fileName);
    } else {
        _log.Error("视频下载失败: " + response.ErrorMessage);
        ToastUI::Show(SAVE_FAILED_TOAST);
    }
}

void VideoPageCtrl::SaveVideoToGallery(const std::filesystem::path& filePath, const std::string& fileName) {
    // Nothing here deletes the downloaded copy, whether the gallery takes it or not.
    const auto saved = Platform::Gallery::SaveVideo(filePath, ALBUM, fileName);
    ToastUI::Show(saved ? SAVED_TOAST : SAVE_FAILED_TOAST);
}

} // namespace Zove::UI::Pages
