#include "StartupRig.h"

using namespace Zove::Network;

namespace {

const BundleFile kCommon{"common.ab", "common bundle v1"};
const BundleFile kCommonNew{"common.ab", "common bundle v2"};

class StartupSequence : public StartupRig {};

} // namespace

TEST_F(StartupSequence, RunsEveryStepInOrderWhenFirstActive) {
    ShippedHas("1.0.0", {kCommon});
    CloudHas("1.1.0", {kCommonNew});
    auto* n = MakeNetworkCtrl(true);
    RunStartup(*n);

    EXPECT_EQ(n->platform, "ANDROID");
    EXPECT_EQ(calls, (std::vector<std::string>{"loadResources", "showLoading",
                                               "showLoading", "hideLoading",   // version request
                                               "showLoading", "hideLoading",   // cloud manifest
                                               "showProgress", "hideProgress", // downloads
                                               "loadResources", "restoreSession", "openFirstPage", "hideLoading"}));
    EXPECT_EQ(busy, 0);
    EXPECT_EQ(DataFile("common.ab"), kCommonNew.bytes);
    const auto version = server.Requests().Matching("GET", "/api/v1/app/version/bundle");
    ASSERT_EQ(version.size(), 1u);
    EXPECT_FALSE(version[0].HasHeader("token"));
    EXPECT_EQ(version[0].Header("Content-Type"), "application/json");
    // Plain GETs of the bundle folder carry no headers of the app.
    for (const auto& r : server.Requests().Matching("GET", "/bundles/common.ab")) EXPECT_FALSE(r.HasHeader("Content-Type"));

    // The managers live on objects of their own, with the start-up options.
    EXPECT_NE(Runtime::Application::Current()->Find("NetworkStateManager"), nullptr);
    EXPECT_NE(Runtime::Application::Current()->Find("RequestQueueManager"), nullptr);
    auto* http = HttpRequestManager::Instance();
    ASSERT_NE(http, nullptr);
    EXPECT_EQ(http->BaseUrl, server.BaseUrl());
    EXPECT_EQ(n->BaseServerUrl(), server.BaseUrl());
    EXPECT_EQ(http->DefaultConfig()->Timeout, 30);
    EXPECT_EQ(http->DefaultConfig()->MaxRetries, 3);
    EXPECT_EQ(http->DefaultConfig()->RetryDelayMs, 1000);
    EXPECT_TRUE(http->DefaultConfig()->UseExponentialBackoff);
    auto* app = Runtime::Application::Current();
    EXPECT_EQ(app->targetFrameRate, 120);
    EXPECT_EQ(app->vSyncCount, 0);
}

TEST_F(StartupSequence, ManagerSettingsFollowTheInstallation) {
    struct Case {
        const char* what;
        int maxConcurrent;
        int limit;
    };
    const Case cases[] = {{"zero", 0, 1}, {"negative", -3, 1}, {"one", 1, 1}, {"many", 7, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* n = MakeNetworkCtrl(false, [&](NetworkCtrl& ctrl) {
            ctrl.serverBaseUrl = "";
            ctrl.maxConcurrentRequests = c.maxConcurrent;
            ctrl.globalHeaders = {{"", "skipped"}, {"X-App", "first"}, {"Accept", "text/plain"}, {"X-App", "second"}};
        });
        n->InitializeNetworkManagers();
        EXPECT_EQ(RequestQueueManager::Instance()->MaxConcurrentRequests(), c.limit);
        auto* http = HttpRequestManager::Instance();
        EXPECT_EQ(http->BaseUrl, "");
        EXPECT_EQ(n->BaseServerUrl(), "");
        const Platform::HttpFields expected{{"X-App", "second"}, {"Accept", "text/plain"}};
        EXPECT_EQ(http->GlobalHeaders(), expected);

        // Managers that exist are reused; an existing HTTP manager still gets the settings.
        auto* queue = RequestQueueManager::Instance();
        http->SetBaseUrl("http://other.example");
        n->serverBaseUrl = "http://again.example/";
        n->InitializeNetworkManagers();
        EXPECT_EQ(RequestQueueManager::Instance(), queue);
        EXPECT_EQ(HttpRequestManager::Instance(), http);
        EXPECT_EQ(http->BaseUrl, "http://again.example");
        for (const char* name : {"NetworkCtrl", "NetworkStateManager", "HttpRequestManager", "RequestQueueManager"}) {
            if (auto* o = Runtime::Application::Current()->Find(name)) Runtime::Object::Destroy(o);
        }
        driver.Step();
    }
}

TEST_F(StartupSequence, LocalModeAsksForTheVersionButReadsNoManifest) {
    bundleMode = false;
    ShippedHas("1.0.0", {kCommon});
    DownloadedHas("1.0.0", {kCommon});
    CloudHas("1.1.0", {kCommonNew});
    auto* n = MakeNetworkCtrl(true);
    RunStartup(*n);
    EXPECT_EQ(server.Requests().Count("GET", "/api/v1/app/version/bundle"), 1u);
    EXPECT_EQ(server.Requests().Count("GET", "/bundles/list.json"), 0u);
    // The clean-up still ran: equal versions remove the downloads.
    EXPECT_FALSE(Platform::Files::Exists(data / "common.ab"));
    EXPECT_EQ(Calls("openFirstPage"), 1u);
}

TEST_F(StartupSequence, UnreachableCloudStillOpensTheFirstPage) {
    ShippedHas("1.0.0", {kCommon});
    server.Stop();
    auto* n = MakeNetworkCtrl(true);
    RunStartup(*n);
    EXPECT_EQ(Calls("toast:100036"), 1u);
    EXPECT_EQ(Calls("showProgress"), 0u);
    EXPECT_EQ(Calls("openFirstPage"), 1u);
    EXPECT_EQ(busy, 0);
}

TEST_F(StartupSequence, AStepThatFailsDoesNotStopTheSequence) {
    for (const char* step : {"loadResources", "restoreSession"}) {
        SCOPED_TRACE(step);
        calls.clear();
        busy = 0;
        failingStep = step;
        auto* n = MakeNetworkCtrl(true);
        RunStartup(*n);
        EXPECT_EQ(Calls("openFirstPage"), 1u);
        EXPECT_EQ(busy, 0);
        EXPECT_TRUE(driver.Logs().Contains("启动步骤失败"));
        Runtime::Object::Destroy(&n->GetObject());
        driver.Step();
    }
}
