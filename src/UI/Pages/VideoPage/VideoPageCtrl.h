#pragma once

#include "Managers/DataBase/DateTime.h"
#include "Managers/DataBase/StatisticsRecords.h"
#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"
#include "Runtime/Task.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Runtime {
class Button;
class Object;
class Text;
} // namespace Runtime
namespace Zove::UI::Components {
class VerticalScrollLoader;
class VideoCtrl;
} // namespace Zove::UI::Components

namespace Zove::UI::Pages {

// One row: a kill record (angle and distance) or a video (a mark; tapping plays it).
class VideoUIItem : public Runtime::Component {
public:
    Runtime::WeakRef<Runtime::Text> timeText;
    Runtime::WeakRef<Runtime::Object> videoImage;
    Runtime::WeakRef<Runtime::Text> data;
    Runtime::WeakRef<Runtime::Button> button;

    void Init(const std::optional<Managers::DateTime>& time, const std::string& coverUrl, float angle,
              float dis);

    // "yyyy-MM-dd HH:mm:ss" of the time as the cloud sent it ("" without one).
    static std::string TimeText(const std::optional<Managers::DateTime>& time);
    // "{angle}°    {distance}" in the account's units.
    static std::string KillText(float angle, float dis, bool imperial);
};

// The selected device's kill records and videos, each tab a paged list; a video plays in an
// overlay and can be saved to the phone's album.
class VideoPageCtrl : public Runtime::Component {
public:
    static constexpr int PAGE_SIZE = 30;
    static constexpr const char* ALBUM = "vestranolide";
    static constexpr const char* SAVED_TOAST = "100257";
    static constexpr const char* SAVE_FAILED_TOAST = "100258";

    struct KillData {
        std::optional<Managers::DateTime> time;
        float angle = 0;
        float dis = 0;
    };
    struct Videodata {
        std::string videoUrl;
        std::string coverUrl;
        std::optional<Managers::DateTime> time;
    };

    Runtime::WeakRef<Runtime::Button> backBtn;
    Runtime::WeakRef<Components::VerticalScrollLoader> scrollLoader;
    Runtime::WeakRef<VideoUIItem> videoUIItemTemplate;
    Runtime::WeakRef<Runtime::Object> content;
    Runtime::WeakRef<Runtime::Object> noTip;
    std::vector<Runtime::WeakRef<Runtime::Button>> changeTypeButtons;
    Runtime::WeakRef<Components::VideoCtrl> videoCtrl;
    Runtime::WeakRef<Runtime::Object> videoPanel;
    Runtime::WeakRef<Runtime::Button> downloadBtn;

    std::vector<Runtime::WeakRef<VideoUIItem>> videoList;
    int totalCount = 0;
    int currentPage = 1;
    bool isLoading = false;
    bool hasMoreData = true;
    int type = 0;

    void ChangeType(int type);
    Runtime::Task<> GetKillDataList();
    Runtime::Task<> GetVideoList();
    void OnScrollToLoadKill();
    void OnScrollToLoadVideo();
    void CreateKillItem(const KillData& killData);
    void CreateVideoItem(const Videodata& videodata);
    void ClickOneVideo(const std::string& url);
    void CloseVideo();
    Runtime::Task<> DownLoadVideo(std::string url);
    void SaveVideoToGallery(const std::filesystem::path& filePath, const std::string& fileName);
    void Back();

    // "<data folder>/Videos".
    static std::filesystem::path VideoFolder();

protected:
    void Start() override;

private:
    // The selected device's address when it may go into a query; none shows the empty list.
    std::optional<std::string> DeviceMac();
    void ShowNoTip(bool shown);
    void EndOfList();
    VideoUIItem* NewRow();
    template <typename Reply>
    Runtime::Task<> GetPage(std::string (*path)(std::string_view, int),
                            std::function<int(const Reply&)> rows);

    Runtime::Task<> _download;
    uint64_t _tabGeneration = 0;
    Runtime::Logger _log{"VideoPageCtrl"};
};

} // namespace Zove::UI::Pages
