/*
 * Checks the file name, text and rounding helpers directly, then drives the video page by taps and
 * drags against a local test server. Each page test fills the server's state before signing in,
 * because the page loads its first rows as it opens. Control runs from server state through Open()
 * to the page's rows, and assertions read both the page's fields and the server's request log.
 * Toast counts and logged requests add up over a whole test, so later expectations include earlier
 * steps.
 */
#include "App/ContentRig.h"
#include "Platform/ScopedEnv.h"
#include "Platform/TempFolder.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/ScrollRect.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/VerticalScrollLoader.h"
#include "UI/Pages/VideoPage/VideoFileName.h"
#include "UI/Pages/VideoPage/VideoPageCtrl.h"
#include "Utils/NumberText.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace {

using namespace Zove::UI::Pages;
using Zove::UI::UIManager;

constexpr const char* RECORDS = "/api/v1/stats/device/records";
constexpr const char* VIDEOS = "/api/v1/stats/device/videos";

TEST(VideoFileNames, KeepOnlyPlainNamesAndHashTheRest) {
    const std::pair<const char*, const char*> kept[] = {
        {"https://cdn.example/a/b/clip.mp4", "clip.mp4"},
        {"https://cdn.example/v/clip_2-a.mp4?sig=abc#t=1", "clip_2-a.mp4"},
        {"https://cdn.example/v/my%20clip.mp4", nullptr},       // a blank is not plain
        {"https://cdn.example/v/..%2F..%2Flist.json", nullptr}, // decodes to a path
        {"https://cdn.example/v/.hidden", nullptr},
        {"https://cdn.example/v/", nullptr},
        {"https://cdn.example/v/list.json", "list.json"}, // plain, and kept in its own folder
    };
    for (auto [url, name] : kept) {
        const std::string got = VideoFileName::For(url);
        // A null name in the table means the fallback form: "video_" (6) plus 32 characters plus
        // ".mp4" (4), 42 characters in all.
        if (name)
            EXPECT_EQ(got, name) << url;
        else
            EXPECT_TRUE(got.starts_with("video_") && got.ends_with(".mp4") && got.size() == 6 + 32 + 4)
                << url << got;
    }
    // The fallback has to depend on the URL alone; a random or counted name would differ between
    // these two calls.
    EXPECT_EQ(VideoFileName::For("https://x/v/"), VideoFileName::For("https://x/v/")) << "stable";
    // Every character here is plain, so the length of 129 alone causes the refusal.
    EXPECT_FALSE(VideoFileName::IsSafe(std::string(129, 'a')));
    EXPECT_TRUE(IsPlainMac("A4:C1:38:0F:22:9B"));
    // Pasted into a query unescaped, this value would add a page parameter of its own.
    EXPECT_FALSE(IsPlainMac("A4:C1&page=9"));
    EXPECT_FALSE(IsPlainMac(""));
}

TEST(KillRowText, RoundsMetresAwayFromZeroAndFeetToEven) {
    // 1.25 is exact in binary, so this is a true tie: away from zero gives 1.3, while ties to even
    // would give 1.2.
    EXPECT_EQ(VideoUIItem::KillText(12.5f, 1.25f, false), "12.5°    1.3m");
    // 1.25 m is about 4.1 ft, and feet are shown as a whole number.
    EXPECT_EQ(VideoUIItem::KillText(12.5f, 1.25f, true), "12.5°    4ft");
    EXPECT_EQ(VideoUIItem::KillText(90, 0.05f, false), "90°    0.1m");
    // The result rounds to zero, and the minus sign must go with it.
    EXPECT_EQ(Zove::Utils::NumberText::Fixed(-0.04, 1), "0.0");
    EXPECT_EQ(Zove::Utils::NumberText::Fixed(9.95, 1), "9.9") << "9.95 is below the half as a double";
    // The carry runs through both nines and adds a digit before the point.
    EXPECT_EQ(Zove::Utils::NumberText::Fixed(99.96, 1), "100.0");
    // Rounding halves up would give 3 here but also 4 for 3.5, so this line is the one that tells
    // the two rules apart.
    EXPECT_EQ(Zove::Utils::NumberText::RoundHalfEven(2.5), 2);
    EXPECT_EQ(Zove::Utils::NumberText::RoundHalfEven(3.5), 4);
}

class RecordsAndVideos : public ContentRig {
protected:
    VideoPageCtrl* Open() { return OpenPage<VideoPageCtrl>(UIManager::PageName::videoPage); }

    // Finger drags up the list until its end or until more rows arrive (a few at most).
    void ScrollToEnd(VideoPageCtrl* page) {
        auto* rect = page->scrollLoader->GetObject().GetComponent<Runtime::RectTransform>();
        auto* scroll = page->scrollLoader->GetObject().GetComponent<Runtime::ScrollRect>();
        // The count on entry. The loop ends once it changes, so a test can check one page of rows
        // per call.
        const size_t rows = page->videoList.size();
        for (int drag = 0;
             drag < 8 && scroll->VerticalNormalizedPosition() > 0.01f && page->videoList.size() == rows;
             ++drag) {
            // Rows may just have been added, so the layout is rebuilt before the corners are read.
            Runtime::Canvas::ForceUpdateCanvases();
            // Corners 0 and 2 are opposite each other, so the mean of their x is the middle of the
            // list; the finger lands 100 above the lower edge.
            const auto c = rect->GetWorldCorners();
            const Runtime::Vector2 start{(c[0].x + c[2].x) / 2, c[0].y + 100};
            driver.TouchDown(start);
            // Ten moves of 120 end at 1200, the same point where the finger is lifted, so the
            // release adds no jump.
            for (int i = 1; i <= 10; ++i)
                driver.TouchMove({start.x, start.y + i * 120.0f});
            driver.TouchUp({start.x, start.y + 1200.0f});
            Settle(20);
        }
        Settle(10);
    }
    // The pages of 30 that the records page asked for (the home page's last-kill line asks for
    // the newest record alone).
    std::vector<std::string> PagesAsked(const char* path) {
        std::vector<std::string> pages;
        // The query values are compared and returned as text, in the order of the request log.
        for (const auto& r : server.Requests().Matching("GET", path))
            if (r.Param("page_size") == "30")
                pages.push_back(r.Param("page"));
        return pages;
    }

    // Must stay declared before videosEnv: members are built in order, and the variable's value is
    // taken from this folder's path. Destruction runs the other way, so the folder outlives the
    // variable.
    TempFolder videos;
    ScopedEnv videosEnv{"XDG_VIDEOS_DIR", videos.Path().string()};
};

TEST_F(RecordsAndVideos, KillRecordsPageByThirtyAsTheListIsScrolled) {
    // 65 records make pages of 30, 30 and 5. The last one, i = 64, gets 64 / 60 = 1 minute and 64
    // % 60 = 4 seconds, so 08:01:04 is the newest and is expected in row 0.
    for (int i = 0; i < 65; ++i)
        server.State().AddKillRecord(MAC, fmt::format("2026-07-01T08:{:02}:{:02}Z", i / 60, i % 60), 12.5,
                                     1.25);
    ASSERT_TRUE(OpenSignedIn(true));
    auto* page = Open();
    ASSERT_NE(page, nullptr);
    // The first page arrives on opening, without a drag.
    ASSERT_EQ(page->videoList.size(), 30u);
    auto* row = page->videoList.front().Get();
    EXPECT_EQ(row->timeText->text, "2026-07-01 08:01:04") << "newest first, as sent";
    EXPECT_EQ(row->data->text, "12.5°    1.3m");
    EXPECT_FALSE(row->videoImage->ActiveSelf());
    EXPECT_FALSE(page->noTip->ActiveSelf());

    ScrollToEnd(page);
    ASSERT_EQ(page->videoList.size(), 60u);
    ScrollToEnd(page);
    ASSERT_EQ(page->videoList.size(), 65u);
    EXPECT_TRUE(page->scrollLoader->allDataLoaded);
    // One more scroll at the end of the list, so that the check below would catch a request for
    // page 4.
    ScrollToEnd(page);
    EXPECT_EQ(PagesAsked(RECORDS), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(server.Requests().Matching("GET", RECORDS).back().Param("device_sn"), MAC);
    EXPECT_TRUE(PagesAsked(VIDEOS).empty());
}

TEST_F(RecordsAndVideos, AVideoPlaysAndIsSavedUnderASafeNameWithoutTouchingTheManifest) {
    const std::string clip = PutVideo("a/b/clip.mp4");
    // The URL ends in the manifest's own name, so a download saved straight into the data folder
    // would overwrite it.
    const std::string sneaky = PutVideo("v/list.json");
    const std::string cover = server.State().PutFile("covers/c.jpg", "x", "image/jpeg");
    // Dated a day later than the other video, which puts it in row 0 and the list.json one in row
    // 1.
    server.State().AddVideo(MAC, clip, cover, "2026-07-02T10:00:00Z");
    server.State().AddVideo(MAC, sneaky, cover, "2026-07-01T10:00:00Z");
    ASSERT_TRUE(OpenSignedIn(true));
    const auto manifest = Platform::Folders::DataFolder() / "list.json";
    // The manifest need not exist when the test starts, so its presence is remembered as well as
    // its bytes.
    const bool hadManifest = std::filesystem::exists(manifest);
    const std::string manifestBytes = hadManifest ? Platform::Files::ReadText(manifest).value_or("") : "";

    auto* page = Open();
    ASSERT_NE(page, nullptr);
    // Button 1 is the videos tab and button 0 the kill records.
    Tap(*page->changeTypeButtons[1].Get());
    ASSERT_EQ(page->videoList.size(), 2u);
    EXPECT_TRUE(page->videoList[0]->videoImage->ActiveSelf());
    EXPECT_EQ(page->videoList[0]->data->text, "");
    EXPECT_FALSE(page->changeTypeButtons[1]->interactable);
    EXPECT_TRUE(page->changeTypeButtons[1]->GetObject().Find("选中")->ActiveSelf());

    Tap(*page->videoList[0].Get());
    ASSERT_TRUE(page->videoPanel->ActiveSelf());
    auto video = page->videoCtrl;
    ASSERT_TRUE(UntilPrepared(video));
    Tap(*video->playButton.Get());
    PlayFrames(video, 5);
    EXPECT_TRUE(video->pauseButton->ActiveSelf()) << "playing";

    Tap(*page->downloadBtn.Get());
    StepUntil([&] { return ToastCount("Saved to the album") == 1; }, 300);
    EXPECT_EQ(ToastCount("Saved to the album"), 1);
    // A download leaves two copies: one in the page's own video folder and one in the album below
    // XDG_VIDEOS_DIR.
    EXPECT_TRUE(std::filesystem::exists(VideoPageCtrl::VideoFolder() / "clip.mp4"));
    EXPECT_TRUE(std::filesystem::exists(videos.Path() / "vestranolide" / "clip.mp4"));

    page->CloseVideo();
    EXPECT_FALSE(page->videoPanel->ActiveSelf());
    Tap(*page->videoList[1].Get());
    Tap(*page->downloadBtn.Get());
    // Waits for 2 because the toast of the first download is still counted.
    StepUntil([&] { return ToastCount("Saved to the album") == 2; }, 300);
    EXPECT_TRUE(std::filesystem::exists(VideoPageCtrl::VideoFolder() / "list.json"));
    EXPECT_EQ(std::filesystem::exists(manifest), hadManifest);
    if (hadManifest) {
        EXPECT_EQ(Platform::Files::ReadText(manifest).value_or(""), manifestBytes)
            << "the manifest is untouched";
    }
}

TEST_F(RecordsAndVideos, TheSessionTokenGoesOnlyToTheCloudsOwnOrigin) {
    // A second server with its own request log plays the foreign host, so requests to the two
    // origins can be told apart.
    ZoveCloud::CloudServer cdn;
    ASSERT_GT(cdn.Start(), 0);
    TestVideo spec;
    const auto file = data.Path() / "cdn.mp4";
    ASSERT_TRUE(spec.Write(file));
    const std::string foreign =
        cdn.State().PutFile("clips/far.mp4", Platform::Files::ReadText(file).value_or(""), "video/mp4");
    const std::string own = PutVideo("clips/near.mp4");
    server.State().AddVideo(MAC, foreign, "c", "2026-07-02T10:00:00Z");
    server.State().AddVideo(MAC, own, "c", "2026-07-01T10:00:00Z");
    ASSERT_TRUE(OpenSignedIn(true));
    auto* page = Open();
    ASSERT_NE(page, nullptr);
    Tap(*page->changeTypeButtons[1].Get());
    ASSERT_EQ(page->videoList.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        Tap(*page->videoList[i].Get());
        Tap(*page->downloadBtn.Get());
        StepUntil([&] { return ToastCount("Saved to the album") == i + 1; }, 300);
        page->CloseVideo();
    }
    const auto far = cdn.Requests().Matching("GET", "/files/clips/far.mp4");
    // Without this the loop below would pass on an empty list and prove nothing.
    ASSERT_FALSE(far.empty());
    for (const auto& r : far)
        EXPECT_FALSE(r.HasHeader("token")) << "no session token for another host";
    // The counterpart: the token must still reach the cloud's own server, or dropping it
    // everywhere would pass too.
    const auto near = server.Requests().Matching("GET", "/files/clips/near.mp4");
    ASSERT_FALSE(near.empty());
    EXPECT_TRUE(near.back().HasHeader("token"));
    cdn.Stop();
}

TEST_F(RecordsAndVideos, WithoutADeviceOrWithAnOddAddressNothingIsAsked) {
    ASSERT_TRUE(OpenSignedIn(false));
    auto* page = Open();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->noTip->ActiveSelf());
    EXPECT_TRUE(page->videoList.empty());
    // Set after the page has opened, so the tab change below is the load that meets this address.
    Zove::Managers::DataManager::Instance()->selectedDevice.ble_mac = "A4:C1&page=9";
    Tap(*page->changeTypeButtons[1].Get());
    EXPECT_TRUE(page->noTip->ActiveSelf());
    // Counted without the page_size filter, so the home page's request for the newest record would
    // fail this as well.
    EXPECT_EQ(server.Requests().Matching("GET", RECORDS).size() +
                  server.Requests().Matching("GET", VIDEOS).size(),
              0u);
}

TEST_F(RecordsAndVideos, AFailedPageStopsPagingUntilTheTabChanges) {
    // 40 records leave 10 for page 2, so there is a second page to fail.
    for (int i = 0; i < 40; ++i)
        server.State().AddKillRecord(MAC, fmt::format("2026-07-01T09:00:{:02}Z", i % 60), 1, 2);
    ASSERT_TRUE(OpenSignedIn(true));
    auto* page = Open();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->videoList.size(), 30u);
    // Added once page 1 is in, so it hits page 2. The HTTP status is 200 and the failure stands
    // only in the body's code. It answers a single request, as the reload at the end gets its rows
    // again.
    server.Faults().Add("GET", RECORDS,
                        ZoveCloud::FaultAction::Reply(200, R"({"code":500,"message":"busy"})"));
    ScrollToEnd(page);
    EXPECT_EQ(ToastCount("busy"), 1);
    // This scroll would ask for page 2 again if the failure had not stopped the paging.
    ScrollToEnd(page);
    EXPECT_EQ(PagesAsked(RECORDS), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(page->videoList.size(), 30u) << "the rows shown stay";
    // Leaving the tab and coming back starts the list over from page 1.
    Tap(*page->changeTypeButtons[1].Get());
    Tap(*page->changeTypeButtons[0].Get());
    EXPECT_EQ(page->videoList.size(), 30u);
    EXPECT_EQ(PagesAsked(RECORDS).back(), "1");
}

} // namespace
