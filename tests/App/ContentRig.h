#pragma once

#include "App/HomeRig.h"
#include "App/TextOverflow.h"
#include "Platform/Files.h"
#include "Platform/Folders.h"
#include "Platform/Video/FfmpegVideoPlayer.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/RectTransform.h"
#include "Support/TestVideo.h"
#include "UI/Components/VideoCtrl.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The app signed in and on its home page, from where a content page (exam, leaderboard,
// records) is opened; taps land on the drawn screen, the videos come from the stand-in cloud.
class ContentRig : public HomeRig {
protected:
    void SetUp() override {
        HomeRig::SetUp();
        if (HasFatalFailure())
            return;
        Zove::UI::Components::VideoCtrl::SetPlayerFactory([this] {
            return std::make_unique<Platform::FfmpegVideoPlayer>(
                Platform::FfmpegVideoPlayer::Options{data.Path(), false, 4});
        });
    }
    void TearDown() override {
        Zove::UI::Components::VideoCtrl::SetPlayerFactory(nullptr);
        HomeRig::TearDown();
    }

    // Signed in (the exam flag as given) and on the home page, the device bound or not.
    bool OpenSignedIn(bool withDevice, bool examCompleted = true, int language = 1) {
        Platform::Preferences::Instance().SetInt("LanguageType", language + 1);
        StoreSession();
        server.State().With([&](ZoveCloud::CloudData& d) {
            if (auto* a = d.FindAccount(userId))
                a->examCompleted = examCompleted;
        });
        if (withDevice) {
            ZoveCloud::DeviceSeed seed;
            seed.bleMac = MAC;
            seed.name = "客厅 Zove";
            seed.ownerId = userId;
            server.State().AddDevice(seed);
        }
        MakeBle(false);
        Launch();
        if (HasFatalFailure() || !RunStartup())
            return false;
        if (!StepUntil([] { return Page() != nullptr; }))
            return false;
        // The home page has chosen the device it hands to the pages it opens, and its start-up is over.
        if (withDevice && !StepUntil([] { return Page() && Page()->selectedDevice.has_value(); }, 300))
            return false;
        return StepUntil(
            [this] {
                return !Busy() && Platform::HttpClient::Main().ActiveCount() == 0 && Page() != nullptr;
            },
            300);
    }

    // Opens a page as the home page's buttons do and waits until its component runs.
    template <typename C> C* OpenPage(Zove::UI::UIManager::PageName page, bool main = true) {
        Zove::UI::UIManager::Instance()->OpenPage(page, {}, main);
        return WaitPage<C>();
    }
    // Waits until a page with this component is on screen.
    template <typename C> C* WaitPage() {
        C* found = nullptr;
        StepUntil(
            [&] {
                found = Find<C>();
                return found != nullptr;
            },
            3000);
        Settle();
        return found;
    }

    template <typename C> static C* Find() {
        auto* ui = Zove::UI::UIManager::Instance();
        auto* page = ui ? ui->nowPage.Get() : nullptr;
        if (!page)
            return nullptr;
        if (auto* c = page->GetComponent<C>())
            return c;
        return page->GetComponentInChildren<C>(true);
    }

    // A few frames for requests and layout.
    void Settle(int frames = 5) {
        for (int i = 0; i < frames; ++i)
            Step();
        StepUntil([] { return Platform::HttpClient::Main().ActiveCount() == 0; }, 300);
        Step();
    }

    // The page now shown, settled and saved as screenshots/<prefix>-<name>-<zh|en>.png; every text
    // fits.
    void ShootPage(const std::string& prefix, const std::string& name, bool english) {
        Settle(5);
        auto* ui = Zove::UI::UIManager::Instance();
        ASSERT_TRUE(ui && ui->nowPage.Get());
        std::vector<std::string> overflowing;
        Overflowing(*ui->nowPage.Get(), "", overflowing);
        EXPECT_TRUE(overflowing.empty()) << name << ": " << ::testing::PrintToString(overflowing);
        const auto folder = std::filesystem::path(ZOVE_BUILT_SHIPPED_DIR).parent_path() / "screenshots";
        std::filesystem::create_directories(folder);
        display->Invalidate();
        driver.Step(1, 0.0);
        EXPECT_TRUE(
            display->SaveScreenshot(folder / (prefix + "-" + name + (english ? "-en" : "-zh") + ".png")));
    }

    // A tap at the centre of the object as drawn.
    void Tap(const Runtime::Object& object) {
        auto* rect = object.GetComponent<Runtime::RectTransform>();
        ASSERT_NE(rect, nullptr) << object.Name();
        Runtime::Canvas::ForceUpdateCanvases();
        const auto corners = rect->GetWorldCorners();
        driver.Tap((corners[0] + corners[2]) * 0.5f);
        Settle(2);
    }
    void Tap(const Runtime::Component& component) { Tap(component.GetObject()); }

    // A video made with FFmpeg's encoder, served by the stand-in cloud; its address.
    std::string PutVideo(const std::string& path, int frames = 10) {
        TestVideo spec;
        spec.frames = frames;
        const auto file = data.Path() / "made.mp4";
        EXPECT_TRUE(spec.Write(file));
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        std::filesystem::remove(file);
        return server.State().PutFile(path, bytes.str(), "video/mp4");
    }

    // Frames until the widget's video is prepared, each after the decoder has caught up.
    bool UntilPrepared(const Runtime::WeakRef<Zove::UI::Components::VideoCtrl>& video) {
        for (int i = 0; i < 200 && video.Get() && video->loading->ActiveSelf(); ++i)
            PlayFrames(video, 1);
        return video.Get() && !video->loading->ActiveSelf();
    }

    // Frames, each once the widget's player has decoded what is due (bounded).
    void PlayFrames(const Runtime::WeakRef<Zove::UI::Components::VideoCtrl>& video, int frames) {
        for (int i = 0; i < frames; ++i) {
            if (auto* v = video.Get())
                if (auto* p = dynamic_cast<Platform::FfmpegVideoPlayer*>(v->videoPlayer.get()))
                    p->WaitUntilBuffered(10.0);
            Step();
        }
    }
};
