#include "AppRig.h"

#include "Network/HttpRequestManager.h"
#include "Runtime/Input.h"
#include "Runtime/Time.h"
#include "UI/Components/UpdateLoadingUI.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

using Zove::Network::NetworkCtrl;
using Zove::UI::UIManager;
using Zove::UI::Components::LoadingUI;
using Zove::UI::Components::UpdateLoadingUI;

namespace {

struct Rgb {
    int r, g, b;
};

// The pixel at (x, y) of a screen of rows from the bottom, as 0..255 values.
Rgb At(const Runtime::Texture2D& screen, int x, int y) {
    const auto c = screen.GetPixel32(x, y);
    return {c.r, c.g, c.b};
}

// Compares channel by channel, leaving a little room for rendering differences. The two page
// colours are 96 apart in green and 128 in blue, so a tolerance of 12 cannot mix them up.
bool Near(Rgb a, Rgb b, int tolerance = 12) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

constexpr Rgb LOGIN_BLUE{0x10, 0x40, 0xC0};
constexpr Rgb HOME_GREEN{0x10, 0xA0, 0x40};

class Startup : public AppRig {
protected:
    // The cloud's resource version 1.1.0: the shipped bundles as they are, plus one new bundle.
    void CloudAddsABundle() {
        const std::string extra = *Platform::Files::ReadText(ZOVE_FIXTURE_BUNDLE_DIR "/startpages.ab");
        auto manifest = nlohmann::ordered_json::parse(*Platform::Files::ReadText(shipped / "list.json"));
        manifest["version"] = "1.1.0";
        // Size and MD5 are taken from the very bytes served below, so the entry matches its file.
        // The shipped entries stay unchanged, which leaves extra.ab as the only bundle to fetch.
        manifest["assetbundles"].push_back(
            {{"name", "extra.ab"}, {"size", extra.size()}, {"md5", Platform::Digest::Md5(extra)}});
        server.State().SetBundleManifest(manifest.dump());
        server.State().SetBundleVersion("1.1.0");
        server.State().PutBundleFile("extra.ab", extra);
        extraBytes = extra;
    }

    // The bytes the cloud serves as extra.ab, kept for comparison with the downloaded file.
    std::string extraBytes;
};

} // namespace

TEST_F(Startup, OpensTheLoginPageWithoutAStoredSession) {
    Launch();
    ASSERT_TRUE(RunStartup());

    auto* ui = UIManager::Instance();
    EXPECT_EQ(ui->nowPageName, UIManager::PageName::loginPage);
    EXPECT_FALSE(LoadingUI::IsShowing());
    // Zero means that each show of the overlay was matched by a hide; a leftover count would keep
    // it up for later pages.
    EXPECT_EQ(LoadingUI::Instance()->showCount, 0);

    // The version request goes first, carries the app's version and no session.
    const auto requests = server.Requests().All();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].path, "/api/v1/app/version/bundle");
    EXPECT_EQ(requests[0].Param("version"), "1.0.0");
    EXPECT_EQ(requests[0].Param("platform"), "ANDROID");
    EXPECT_FALSE(requests[0].HasHeader("token"));
    // The cloud's version equals the shipped one: no manifest, no bundle.
    EXPECT_EQ(server.Requests().Count("GET", "/bundles/list.json"), 0u);
    EXPECT_EQ(server.Requests().Count("POST", "/api/v1/auth/token-login"), 0u);

    const long init = LogLine("初始化网络控制"), resources = LogLine("资源初始化"),
               managers = LogLine("网络管理器初始化完成"), page = LogLine("打开页面：loginPage");
    // A message that was never logged has a negative position. With the first one found and each
    // later one required to be greater, the chain also proves that the others were logged.
    EXPECT_GE(init, 0);
    EXPECT_LT(init, resources);
    EXPECT_LT(resources, managers);
    EXPECT_LT(managers, page);
    EXPECT_TRUE(Toasts().empty());

    const auto screen = Screen();
    ASSERT_TRUE(screen);
    // Two points near opposite corners, so a page that fills only part of the screen fails.
    EXPECT_TRUE(Near(At(*screen, 100, 300), LOGIN_BLUE));
    EXPECT_TRUE(Near(At(*screen, 980, 1700), LOGIN_BLUE));
    EXPECT_TRUE(display->SaveScreenshot(data / "first-page.png"));
}

TEST_F(Startup, StoredSessionSignsInWithItsTokenAndOpensTheHomePage) {
    // The session is stored before the launch, and its token is kept to compare with the header of
    // the sign-in request.
    const std::string token = StoreSession();
    Launch();
    ASSERT_TRUE(RunStartup());

    EXPECT_EQ(UIManager::Instance()->nowPageName, UIManager::PageName::homePage);
    const auto logins = server.Requests().Matching("POST", "/api/v1/auth/token-login");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].Header("token"), token);
    // Even with a session stored, the version request goes out without the token.
    EXPECT_FALSE(server.Requests().Matching("GET", "/api/v1/app/version/bundle")[0].HasHeader("token"));
    EXPECT_FALSE(LoadingUI::IsShowing());
    const auto screen = Screen();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(Near(At(*screen, 100, 300), HOME_GREEN));
}

TEST_F(Startup, RefusedTokenFallsBackToTheLoginPage) {
    StoreSession();
    // The device still holds its token but the cloud no longer accepts it, so the sign-in is tried
    // and refused.
    server.State().RevokeTokens(userId);
    Launch();
    ASSERT_TRUE(RunStartup());
    EXPECT_EQ(UIManager::Instance()->nowPageName, UIManager::PageName::loginPage);
    EXPECT_FALSE(LoadingUI::IsShowing());
}

TEST_F(Startup, NewerCloudBundlesAreFetchedUnderTheProgressOverlay) {
    CloudAddsABundle();
    // Held long enough in real time to look at the overlay, also under ThreadSanitizer, whose
    // frames are slow.
    server.Faults().Add("GET", "/bundles/extra.ab",
                        ZoveCloud::FaultAction::Delay(std::chrono::milliseconds(3000)));
    Launch();
    // The cloud's manifest is in, the progress overlay is up and the bundle is on its way.
    ASSERT_TRUE(StepUntil([] {
        // The instances are null in the first frames, hence the checks. An active request is
        // required too, so that the screenshot is taken while the bundle is still on its way.
        auto* network = NetworkCtrl::Instance();
        auto* progress = UpdateLoadingUI::Instance();
        return network && network->newBundleList && progress && progress->loadingPanel->ActiveSelf() &&
               Platform::HttpClient::Main().ActiveCount() > 0;
    }));
    driver.Step(3, 0.05);
    const auto overlay = Screen();
    ASSERT_TRUE(overlay);
    // Dimmed, with the cyan ring above the middle; no page yet.
    bool ring = false;
    // Samples every fourth pixel of a 240 by 240 square centred on x = 540 and stops at the first
    // hit, so the exact shape or turn of the ring does not matter.
    for (int y = 960; y < 1200 && !ring; y += 4)
        for (int x = 420; x < 660 && !ring; x += 4) {
            const Rgb p = At(*overlay, x, y);
            // Cyan means green and blue both clearly above red. The dimmed background, with its
            // channels close together, does not pass.
            ring = p.g > p.r + 40 && p.b > p.r + 40;
        }
    EXPECT_TRUE(ring);
    const Rgb corner = At(*overlay, 20, 1900);
    // The three channels together stay under 40 of a possible 765: close to black, so no page
    // colour shows through.
    EXPECT_LT(corner.r + corner.g + corner.b, 40);

    ASSERT_TRUE(RunStartup());
    EXPECT_FALSE(UpdateLoadingUI::Instance()->loadingPanel->ActiveSelf());
    EXPECT_EQ(Platform::Files::ReadText(data / "extra.ab"), extraBytes);
    // A missing file becomes an empty text, which fails the search instead of dereferencing
    // nothing.
    EXPECT_NE(Platform::Files::ReadText(data / "list.json").value_or("").find("1.1.0"), std::string::npos);
    EXPECT_EQ(server.Requests().Count("GET", "/bundles/list.json"), 1u);
    // The manifest lists common.ab exactly as shipped, so it is not downloaded again.
    EXPECT_EQ(server.Requests().Count("GET", "/bundles/common.ab"), 0u);
    EXPECT_EQ(UIManager::Instance()->nowPageName, UIManager::PageName::loginPage);
    EXPECT_EQ(LoadingUI::Instance()->showCount, 0);
}

TEST_F(Startup, FailedBundleDownloadShowsResourceErrorAndStartupGoesOn) {
    CloudAddsABundle();
    // One error reply for each of the six tries; with fewer, a later try would get the real file
    // and the download would succeed.
    server.Faults().Add("GET", "/bundles/extra.ab",
                        std::vector<ZoveCloud::FaultAction>(6, ZoveCloud::FaultAction::Reply(500)));
    Launch();
    ASSERT_TRUE(RunStartup());
    EXPECT_EQ(server.Requests().Count("GET", "/bundles/extra.ab"), 6u);
    // Five waits of 1 to 5 s between the six tries.
    EXPECT_GE(Runtime::Time::time(), 15.0);
    EXPECT_EQ(ToastCount("resource error"), 1);
    EXPECT_FALSE(Platform::Files::Exists(data / "extra.ab"));
    // The cloud's manifest is not kept without its bundle, so the data folder does not claim a
    // version it lacks.
    EXPECT_FALSE(Platform::Files::Exists(data / "list.json"));
    EXPECT_EQ(UIManager::Instance()->nowPageName, UIManager::PageName::loginPage);
    EXPECT_FALSE(LoadingUI::IsShowing());
}

TEST_F(Startup, UnreachableCloudStillOpensTheLoginPage) {
    server.Stop();
    Launch();
    ASSERT_TRUE(RunStartup());
    EXPECT_EQ(UIManager::Instance()->nowPageName, UIManager::PageName::loginPage);
    // The network toast, in the language of the system (English here).
    EXPECT_EQ(ToastCount("Network error, please try again"), 1);
    EXPECT_FALSE(LoadingUI::IsShowing());
}

TEST_F(Startup, FiveCornerTapsSwitchTheServerAndKeepTheChoice) {
    Launch();
    ASSERT_TRUE(RunStartup());
    auto* network = NetworkCtrl::Instance();
    auto* mask = driver.App().Find("MainScreen")->Find(fmt::format("Canvas/{}", Zove::AppScreen::TEST_MASK));
    ASSERT_NE(mask, nullptr);
    EXPECT_FALSE(mask->ActiveSelf());

    // A point 5 % in from the screen's origin along both axes, so it stays in the corner at any
    // resolution.
    const Runtime::Vector2 corner{0.05f * Runtime::Input::ScreenWidth(),
                                  0.05f * Runtime::Input::ScreenHeight()};
    // The taps come 0.3 s apart, which puts all five within about a second and a half.
    for (int i = 0; i < 5; ++i) {
        driver.Step(1, 0.3);
        driver.Tap(corner);
    }
    EXPECT_EQ(network->CurrentServerEnv(), NetworkCtrl::EnvTest);
    // The fallback of -1 separates a choice that was never saved from a saved one.
    EXPECT_EQ(Platform::Preferences::Instance().GetInt(NetworkCtrl::ServerEnvKey, -1), NetworkCtrl::EnvTest);
    // The running HTTP manager has the new address already, without a restart.
    EXPECT_EQ(Zove::Network::HttpRequestManager::Instance()->BaseUrl, server.BaseUrl() + TEST_SERVER_PATH);
    EXPECT_TRUE(mask->ActiveSelf());
    EXPECT_EQ(ToastCount("已切换到测试服务器"), 1);
}

TEST_F(Startup, ADownloadedBundleCutShortHealsAtTheNextStartAndThePageOpens) {
    // A previous run downloaded the login page's bundle; a power cut left half of it.
    const std::string whole = *Platform::Files::ReadText(ZOVE_FIXTURE_BUNDLE_DIR "/startpages.ab");
    // Local and cloud manifest are the same text with the same version, and both describe the
    // whole file. Comparing versions would therefore find nothing to update; the damage shows only
    // in the file's size and digest.
    auto manifest = nlohmann::ordered_json::parse(*Platform::Files::ReadText(shipped / "list.json"));
    manifest["version"] = "1.1.0";
    for (auto& entry : manifest["assetbundles"]) {
        if (entry["name"] == "login.ab") {
            entry["size"] = whole.size();
            entry["md5"] = Platform::Digest::Md5(whole);
        }
    }
    ASSERT_TRUE(Platform::Files::Write(data / "list.json", manifest.dump()));
    ASSERT_TRUE(
        Platform::Files::Write(data / "login.ab", std::string_view(whole).substr(0, whole.size() / 2)));
    server.State().SetBundleManifest(manifest.dump());
    server.State().SetBundleVersion("1.1.0");
    server.State().PutBundleFile("login.ab", whole);

    Launch();
    ASSERT_TRUE(RunStartup());
    EXPECT_TRUE(driver.Logs().Contains(Runtime::LogLevel::Warning, "下载的资源包已损坏，已删除: login.ab"));
    // The damaged file was removed before anything tried to open it; healing after the resources
    // were loaded would leave this message in the log.
    EXPECT_FALSE(driver.Logs().Contains("cannot open bundle"));
    EXPECT_EQ(UIManager::Instance()->nowPageName, UIManager::PageName::loginPage);
    const auto screen = Screen();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(Near(At(*screen, 100, 300), LOGIN_BLUE));
    // The same cloud version, yet the damaged bundle was fetched again, whole.
    EXPECT_EQ(server.Requests().Count("GET", "/bundles/login.ab"), 1u);
    EXPECT_EQ(Platform::Files::ReadText(data / "login.ab"), whole);
    EXPECT_FALSE(Platform::Files::Exists(data / "list.json.refetch"));
}
