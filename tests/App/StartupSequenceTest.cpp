#include "App/AppStartup.h"
#include "Network/StartupRig.h"
#include "Session/DataManager.h"

using namespace Zove::Network;
using Zove::AppStartup;

namespace {

// Two contents under one file name, so comparing the bytes on disk tells whether the shipped or
// the cloud's version is there.
const BundleFile kCommon{"common.ab", "common bundle v1"};
const BundleFile kCommonNew{"common.ab", "common bundle v2"};

// The start-up sequence over the cloud client, the shell and (where a test adds it) the session.
class StartupSequence : public StartupRig {
public:
    // Creates the object with its component and nothing more; the sequence advances as RunStartup
    // steps frames. Set up bundles, server and network controller before that.
    AppStartup* MakeStartup() { return Runtime::Object::Create("AppStartup")->AddComponent<AppStartup>(); }
    // Names the bundle as a common one and puts plain text in its place, so loading the common
    // bundles meets a file it cannot open. The caller has to empty commonList again afterwards.
    void BreakCommonBundle() {
        res->commonList = {"common"};
        Platform::Files::Write(shipped / "common.ab", "not an archive");
    }
    void RunStartup(const AppStartup& startup) {
        StepUntil([&] { return startup.IsStarted(); }, "start-up never finished");
    }
};

} // namespace

TEST_F(StartupSequence, RunsEveryStepInOrderWhenFirstActive) {
    ShippedHas("1.0.0", {kCommon});
    CloudHas("1.1.0", {kCommonNew});
    auto* n = MakeNetworkCtrl(true);
    RunStartup(*MakeStartup());

    EXPECT_EQ(n->platform, "ANDROID");
    // The busy overlay stays up from the first resources to the first page (the version request
    // and the cloud manifest hold it too); the progress overlay shows over the downloads.
    EXPECT_EQ(Seen(), (std::vector<std::string>{
                          "step:HealDownloadedBundles", "step:LoadRes.Init", "busy shown",
                          "step:InitializeNetworkManagers", "step:NetworkStateManager.Init",
                          "step:GetNewBundle", "step:CheckAndCleanOutdatedResources", "step:UpdateBundles",
                          "progress shown", "progress hidden", "step:LoadRes.Init", "step:DataManager.Init",
                          "step:UIManager.Init", "open:loginPage", "busy hidden"}));
    EXPECT_FALSE(BusyShowing());
    // The cloud's bytes ended up in the data folder, so the update replaced the content and did
    // not just record a version.
    EXPECT_EQ(DataFile("common.ab"), kCommonNew.bytes);
    const auto version = server.Requests().Matching("GET", "/api/v1/app/version/bundle");
    ASSERT_EQ(version.size(), 1u);
    EXPECT_FALSE(version[0].HasHeader("token"));
    EXPECT_EQ(version[0].Header("Content-Type"), "application/json");
    // Plain GETs of the bundle folder carry no headers of the app.
    for (const auto& r : server.Requests().Matching("GET", "/bundles/common.ab"))
        EXPECT_FALSE(r.HasHeader("Content-Type"));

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
    // Each row gives the configured limit of parallel requests and the limit that must apply.
    // Values below 1 become 1, since a queue that allows no request would never send one.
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
            // A header without a name is dropped, and of two values for one name the later wins:
            // X-App ends as "second".
            ctrl.globalHeaders = {
                {"", "skipped"}, {"X-App", "first"}, {"Accept", "text/plain"}, {"X-App", "second"}};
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
        // A different address is put in first, so the check below shows that the second
        // initialisation overwrites it. It also drops the trailing slash of the configured
        // address.
        http->SetBaseUrl("http://other.example");
        n->serverBaseUrl = "http://again.example/";
        n->InitializeNetworkManagers();
        EXPECT_EQ(RequestQueueManager::Instance(), queue);
        EXPECT_EQ(HttpRequestManager::Instance(), http);
        EXPECT_EQ(http->BaseUrl, "http://again.example");
        // Existing managers would be reused by the next row, so all four objects are destroyed,
        // and the frame stepped afterwards lets that take effect.
        for (const char* name :
             {"NetworkCtrl", "NetworkStateManager", "HttpRequestManager", "RequestQueueManager"}) {
            if (auto* o = Runtime::Application::Current()->Find(name))
                Runtime::Object::Destroy(o);
        }
        driver.Step();
    }
}

TEST_F(StartupSequence, LocalModeAsksForTheVersionButReadsNoManifest) {
    res->resPosition = Zove::Managers::LoadRes::ResPosition::本地;
    ShippedHas("1.0.0", {kCommon});
    // The downloads have the shipped version, 1.0.0, which makes them redundant and due for
    // removal in the clean-up step.
    DownloadedHas("1.0.0", {kCommon});
    CloudHas("1.1.0", {kCommonNew});
    MakeNetworkCtrl(true);
    RunStartup(*MakeStartup());
    EXPECT_EQ(server.Requests().Count("GET", "/api/v1/app/version/bundle"), 1u);
    EXPECT_EQ(server.Requests().Count("GET", "/bundles/list.json"), 0u);
    // The clean-up still ran: equal versions remove the downloads.
    EXPECT_FALSE(Platform::Files::Exists(data / "common.ab"));
    // The cloud offers 1.1.0, but in local mode the update step is not even entered.
    EXPECT_EQ(Count("step:UpdateBundles"), 0u);
    EXPECT_EQ(Count("open:loginPage"), 1u);
}

TEST_F(StartupSequence, UnreachableCloudStillOpensTheFirstPage) {
    ShippedHas("1.0.0", {kCommon});
    // Stopped before the first request, so the version request itself fails. That gives a single
    // toast and, with no newer version known, no download.
    server.Stop();
    MakeNetworkCtrl(true);
    RunStartup(*MakeStartup());
    EXPECT_EQ(Count("toast:100036"), 1u);
    EXPECT_EQ(Count("progress shown"), 0u);
    EXPECT_EQ(Count("open:loginPage"), 1u);
    EXPECT_FALSE(BusyShowing());
}

TEST_F(StartupSequence, WithoutACloudClientTheFirstPageStillOpens) {
    // No network controller is created in this test. The log line checked at the end proves that
    // the network steps were skipped and not merely quiet.
    auto* startup = MakeStartup();
    RunStartup(*startup);
    EXPECT_EQ(Count("open:loginPage"), 1u);
    EXPECT_FALSE(BusyShowing());
    EXPECT_TRUE(driver.Logs().Contains("[AppStartup] 没有网络控制，跳过网络步骤"));
}

TEST_F(StartupSequence, AStepThatFailsDoesNotStopTheSequence) {
    // breakIt prepares the failure and logged is the text it must leave in the log. Without that
    // text a row could pass although nothing had failed.
    struct Case {
        const char* what;
        std::function<void(StartupSequence&)> breakIt;
        const char* logged;
    };
    const Case cases[] = {
        {"common bundles that do not open", [](StartupSequence& rig) { rig.BreakCommonBundle(); }, "common"},
        {"a stored session that does not read",
         [](StartupSequence&) {
             Platform::Preferences::Instance().SetString(Zove::Managers::DataManager::USER_DATA_KEY,
                                                         "{broken");
         },
         "stored user record unreadable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The list and the log carry over between rows; uncleared, the second row would count two
        // opened login pages.
        seen.Clear();
        driver.Logs().Clear();
        // The damage has to be in place before the session object and the start-up exist, since
        // they read these bundles and preferences.
        c.breakIt(*this);
        auto* n = MakeNetworkCtrl(true);
        auto* session = Runtime::Object::Create("DataManager")->AddComponent<Zove::Managers::DataManager>();
        auto* startup = MakeStartup();
        RunStartup(*startup);
        EXPECT_TRUE(driver.Logs().Contains(c.logged));
        EXPECT_EQ(Count("open:loginPage"), 1u);
        EXPECT_FALSE(BusyShowing());
        for (Runtime::Component* part : std::initializer_list<Runtime::Component*>{n, session, startup})
            Runtime::Object::Destroy(&part->GetObject());
        // Both kinds of damage are undone whichever row ran, because the resource list and the
        // stored preferences outlive the objects destroyed above.
        res->commonList.clear();
        Platform::Preferences::Instance().DeleteKey(Zove::Managers::DataManager::USER_DATA_KEY);
        driver.Step();
    }
}
