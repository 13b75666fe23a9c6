/*
 * Checks how NetworkCtrl chooses between the test and the official server: from the stored
 * preference at creation, by five taps in a corner of the screen, and by direct calls. Make builds
 * the component through StartupRig with the given URLs and switch; the tests then read its
 * environment and URLs, the stored value, the mask and the toasts. The rig leaves the component
 * disabled, so tests that tap enable it first. Time moves only by the steps a test takes, which
 * makes the pauses between taps exact.
 */
#include "StartupRig.h"

#include "Runtime/Input.h"

using namespace Zove::Network;

namespace {

constexpr const char* TEST_URL = "http://test.zove.example";
constexpr const char* OFFICIAL_URL = "http://cloud.zove.example";
constexpr const char* INSTALLED_URL = "http://installed.zove.example";
// With these sizes the 10 % corner is 100 wide and 200 high. The sides differ, so mixing up width
// and height would show in the edge cases.
constexpr int WIDTH = 1000;
constexpr int HEIGHT = 2000;

class ServerSwitch : public StartupRig {
protected:
    // The base comes first, as it sets up preferences, server and overlays. The mask has to exist
    // before Make, which gives the component a weak reference to it.
    void SetUp() override {
        StartupRig::SetUp();
        Runtime::Input::SetScreenSize(WIDTH, HEIGHT);
        mask = Runtime::Object::Create("TestMask");
    }

    // The settings are applied before the component wakes, and waking is when it reads the stored
    // environment and picks its URLs. Set afterwards, they would miss that choice.
    NetworkCtrl* Make(std::vector<std::string> urls, std::string installed, bool enabled,
                      bool start = false) {
        return MakeNetworkCtrl(start, [&](NetworkCtrl& n) {
            n.serverBaseUrls = urls;
            n.serverBaseUrl = installed;
            n.enableServerBackdoor = enabled;
            n.testMask = mask->Weak();
        });
    }
    // The default of -1 tells a missing key apart from 0 for test and 1 for official.
    static int StoredEnv() { return Platform::Preferences::Instance().GetInt(NetworkCtrl::ServerEnvKey, -1); }

    // A touch that begins `pause` seconds after the previous one.
    void TapAfter(double pause, Runtime::Vector2 at = {10.f, 10.f}) {
        // One frame length is taken off so that the touch itself, not the step before it, falls at
        // the given pause. The 2 s limit is tested exactly and leaves no room for an extra frame.
        driver.Step(1, pause - driver.FrameSeconds());
        driver.Tap(at);
    }

    Runtime::Object* mask = nullptr;
};

} // namespace

TEST_F(ServerSwitch, SavedEnvironmentChoosesTheBaseUrlAtCreation) {
    struct Case {
        const char* what;
        std::vector<std::string> urls;
        std::string installed;
        bool enabled;
        std::optional<int> stored;
        int env;
        std::string base;
        std::string official;
        int storedAfter; // -1: nothing stored
    };
    // URLs are listed as test, then official. Waking in the official environment keeps the
    // installed URL as base even when the list names another official one; the list's entry goes
    // to officialServerUrl. Reading does not repair the stored value, so 5 counts as official and
    // stays 5, whereas the disabled switch overwrites a stored 0 with 1.
    const Case cases[] = {
        {"nothing stored: official, the installed URL stays",
         {TEST_URL, OFFICIAL_URL},
         INSTALLED_URL,
         true,
         std::nullopt,
         1,
         INSTALLED_URL,
         OFFICIAL_URL,
         -1},
        {"stored test", {TEST_URL, OFFICIAL_URL}, INSTALLED_URL, true, 0, 0, TEST_URL, OFFICIAL_URL, 0},
        {"any other stored value is official",
         {TEST_URL, OFFICIAL_URL},
         INSTALLED_URL,
         true,
         5,
         1,
         INSTALLED_URL,
         OFFICIAL_URL,
         5},
        {"switch off forces official and stores it",
         {TEST_URL, OFFICIAL_URL},
         INSTALLED_URL,
         false,
         0,
         1,
         INSTALLED_URL,
         OFFICIAL_URL,
         1},
        {"no URL list: both fall back to the installed URL",
         {},
         INSTALLED_URL,
         true,
         0,
         0,
         INSTALLED_URL,
         INSTALLED_URL,
         0},
        {"one element: official falls back",
         {TEST_URL},
         INSTALLED_URL,
         true,
         std::nullopt,
         1,
         INSTALLED_URL,
         INSTALLED_URL,
         -1},
        {"empty entries fall back", {"", ""}, INSTALLED_URL, true, 0, 0, INSTALLED_URL, INSTALLED_URL, 0},
        {"stored test without any test URL keeps the installed (empty) URL", {}, "", true, 0, 0, "", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Preferences outlast a row's component, so the previous row's value is removed before the
        // new one is stored, and both happen before Make reads it.
        Platform::Preferences::Instance().DeleteAll();
        if (c.stored)
            Platform::Preferences::Instance().SetInt(NetworkCtrl::ServerEnvKey, *c.stored);
        auto* n = Make(c.urls, c.installed, c.enabled);
        EXPECT_EQ(n->CurrentServerEnv(), c.env);
        EXPECT_EQ(n->serverBaseUrl, c.base);
        EXPECT_EQ(n->officialServerUrl, c.official);
        EXPECT_EQ(StoredEnv(), c.storedAfter);
        // The mask follows the environment, not the URL: it is also active when test was stored
        // but no test URL exists.
        EXPECT_EQ(mask->ActiveSelf(), c.env == NetworkCtrl::EnvTest);
        Runtime::Object::Destroy(&n->GetObject());
        // A frame after the destruction, so the old component is gone before the next row creates
        // its own.
        driver.Step();
    }
}

TEST_F(ServerSwitch, FiveCornerTapsToggleAndPersistTheEnvironment) {
    auto* n = Make({TEST_URL, OFFICIAL_URL}, OFFICIAL_URL, true);
    n->SetEnabled(true);
    // The switch must also reach the HTTP manager, whose BaseUrl is checked below, so the managers
    // have to exist before the taps.
    MakeManagers(*n);

    // Four taps change nothing; the fifth toggles and sets the counter back to 0, so the next
    // series needs five again.
    for (int i = 0; i < 4; ++i)
        TapAfter(0.5);
    EXPECT_EQ(n->CurrentServerEnv(), NetworkCtrl::EnvOfficial);
    TapAfter(0.5);
    EXPECT_EQ(n->CurrentServerEnv(), NetworkCtrl::EnvTest);
    EXPECT_EQ(StoredEnv(), NetworkCtrl::EnvTest);
    EXPECT_EQ(HttpRequestManager::Instance()->BaseUrl, TEST_URL);
    EXPECT_EQ(n->BaseServerUrl(), TEST_URL);
    EXPECT_TRUE(mask->ActiveSelf());
    EXPECT_EQ(Count("toast:已切换到测试服务器"), 1u);
    EXPECT_EQ(n->backdoorTapCountCurrent, 0);

    // The same gesture leads back to the official server, here with pauses of 1 s, still within
    // the limit.
    for (int i = 0; i < 5; ++i)
        TapAfter(1.0);
    EXPECT_EQ(n->CurrentServerEnv(), NetworkCtrl::EnvOfficial);
    EXPECT_EQ(StoredEnv(), NetworkCtrl::EnvOfficial);
    EXPECT_EQ(HttpRequestManager::Instance()->BaseUrl, OFFICIAL_URL);
    EXPECT_FALSE(mask->ActiveSelf());
    EXPECT_EQ(Count("toast:已切换到正式服务器"), 1u);
}

TEST_F(ServerSwitch, TapSeriesRules) {
    using V = Runtime::Vector2;
    const V corner{10.f, 10.f};
    struct Tap {
        double pause;
        V at;
    };
    struct Case {
        const char* what;
        std::vector<Tap> taps;
        int toggles;
        int countAfter;
    };
    const V outside{500.f, 10.f};
    // The limit applies between corner taps and includes 2 s itself. In the second row four taps
    // count up to 4, then 2.1 s pass and the fifth starts again at 1, so nothing toggles. In the
    // third, the outside touch adds nothing, and the corner taps around it are 1 s apart, so the
    // series reaches five. In the last, the fifth tap toggles and clears the counter and the sixth
    // sets it to 1.
    const Case cases[] = {
        {"a pause of exactly 2 s keeps counting",
         {{3, corner}, {2, corner}, {2, corner}, {2, corner}, {2, corner}},
         1,
         0},
        {"a longer pause starts again at 1",
         {{3, corner}, {1, corner}, {1, corner}, {1, corner}, {2.1, corner}},
         0,
         1},
        {"a touch outside does not break the series",
         {{3, corner}, {0.5, corner}, {0.5, outside}, {0.5, corner}, {0.5, corner}, {0.5, corner}},
         1,
         0},
        {"exactly on the 10 % lines counts",
         {{3, V{100.f, 200.f}},
          {0.5, V{100.f, 200.f}},
          {0.5, V{100.f, 200.f}},
          {0.5, V{100.f, 200.f}},
          {0.5, V{100.f, 200.f}}},
         1,
         0},
        {"just above the corner does not", {{3, V{10.f, 201.f}}, {0.5, V{101.f, 10.f}}}, 0, 0},
        {"a sixth tap starts a new series",
         {{3, corner}, {1, corner}, {1, corner}, {1, corner}, {1, corner}, {1, corner}},
         1,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        seen.Clear();
        // An earlier row may have stored the test environment, and this row would then begin
        // there.
        Platform::Preferences::Instance().DeleteAll();
        auto* n = Make({TEST_URL, OFFICIAL_URL}, OFFICIAL_URL, true);
        n->SetEnabled(true);
        for (const auto& tap : c.taps)
            TapAfter(tap.pause, tap.at);
        // Both directions are added up because the rows are about the number of toggles, not about
        // where they lead.
        EXPECT_EQ(static_cast<int>(Count("toast:已切换到测试服务器") + Count("toast:已切换到正式服务器")),
                  c.toggles);
        EXPECT_EQ(n->backdoorTapCountCurrent, c.countAfter);
        Runtime::Object::Destroy(&n->GetObject());
        driver.Step();
    }
}

TEST_F(ServerSwitch, QuickTapsWithinOneFrameCountAndAHeldTouchCountsOnce) {
    auto* n = Make({TEST_URL, OFFICIAL_URL}, OFFICIAL_URL, true);
    n->SetEnabled(true);
    MakeManagers(*n);
    // Down and up queued before one frame: the frame sees the touch only as ended. The last one
    // moves out of the corner before it lifts and counts where it went down.
    for (int i = 0; i < 5; ++i) {
        Runtime::Input::QueuePointerDown(0, {10.f, 10.f});
        if (i == 4)
            Runtime::Input::QueuePointerMove(0, {600.f, 900.f});
        Runtime::Input::QueuePointerUp(0, {i == 4 ? 600.f : 10.f, i == 4 ? 900.f : 10.f});
        driver.Step(1, 0.5);
    }
    EXPECT_EQ(n->CurrentServerEnv(), NetworkCtrl::EnvTest);
    EXPECT_EQ(Count("toast:已切换到测试服务器"), 1u);

    // Held for ten frames of 0.05 s. The toggle above left the counter at 0, so 1 means the touch
    // counted once and not once per frame.
    driver.TouchDown({10.f, 10.f});
    driver.Step(10, 0.05);
    driver.TouchUp({10.f, 10.f});
    driver.Step(1, 0.05);
    EXPECT_EQ(n->backdoorTapCountCurrent, 1);
}

TEST_F(ServerSwitch, SwitchOffIgnoresTheGestureAndRefusesTest) {
    auto* n = Make({TEST_URL, OFFICIAL_URL}, OFFICIAL_URL, false);
    n->SetEnabled(true);
    for (int i = 0; i < 5; ++i)
        TapAfter(0.5);
    EXPECT_EQ(n->CurrentServerEnv(), NetworkCtrl::EnvOfficial);
    EXPECT_EQ(n->backdoorTapCountCurrent, 0);

    // The closed switch also blocks the direct call: it leaves a log line but no toast, and the
    // environment stays official.
    n->SwitchToTest();
    EXPECT_EQ(n->CurrentServerEnv(), NetworkCtrl::EnvOfficial);
    EXPECT_TRUE(driver.Logs().Contains("服务器切换后门已关闭，不允许切换到测试服务器"));
    EXPECT_TRUE(ShellOverlays::Toasts(seen).empty());

    // Switching to official stays allowed, and even when already there it shows the toast and
    // stores the value.
    n->SwitchToOfficial();
    EXPECT_EQ(Count("toast:已切换到正式服务器"), 1u);
    EXPECT_EQ(StoredEnv(), NetworkCtrl::EnvOfficial);
}

TEST_F(ServerSwitch, NoTestUrlRefusesTheSwitch) {
    auto* n = Make({}, "", true);
    // Called on a component that is still disabled: direct switching does not depend on the frame
    // updates that the tap gesture needs. The switch is open here, so the missing URL alone is the
    // ground for refusal.
    n->SwitchToTest();
    EXPECT_EQ(n->CurrentServerEnv(), NetworkCtrl::EnvOfficial);
    EXPECT_TRUE(driver.Logs().Contains("未配置测试服务器地址，无法切换"));
    EXPECT_TRUE(ShellOverlays::Toasts(seen).empty());
}
