/*
 * Takes the app from Start to its first page in one coroutine. Init awaits a fixed list of named
 * steps through RunStep, so one step has ended, well or badly, before the next begins. Steps look
 * up their managers through Instance() when they run, and a missing manager turns its step into a
 * task that does nothing. Resource loading comes twice, on either side of the network steps.
 */
#include "App/AppStartup.h"

#include "Managers/LoadRes.h"
#include "Network/NetworkCtrl.h"
#include "Network/NetworkStateManager.h"
#include "Runtime/Log.h"
#include "Session/DataManager.h"
#include "UI/Components/LoadingUI.h"
#include "UI/UIManager.h"

#include <exception>

namespace Zove {

namespace {

const Runtime::Logger log("AppStartup");

using Managers::DataManager;
using Managers::LoadRes;
using Network::NetworkCtrl;
using UI::UIManager;
using UI::Components::LoadingUI;

// Gives the conditionals below a real task for the "nothing to do" case, since RunStep awaits
// whatever it is handed.
Runtime::Task<> Done() {
    co_return;
}

Runtime::Task<> LoadResources() {
    return LoadRes::Instance() ? LoadRes::Instance()->Init() : Done();
}

// The network steps run on the cloud client; without one they are skipped (and logged).
Runtime::Task<> OnNetwork(const std::function<Runtime::Task<>(NetworkCtrl&)>& step) {
    auto* network = NetworkCtrl::Instance();
    if (!network) {
        log.Warning("没有网络控制，跳过网络步骤");
        return Done();
    }
    // The step is called before this function returns and only its task travels on. A step that
    // was itself a coroutine with captures would outlive the function object holding them; the
    // ones below merely forward a task.
    return step(*network);
}

bool BundleMode() {
    return LoadRes::Instance() && LoadRes::Instance()->resPosition == LoadRes::ResPosition::资源包;
}

} // namespace

void AppStartup::Awake() {
    _instance = WeakAs<AppStartup>();
}

void AppStartup::Start() {
    log.Info("Init");
    _startup = Init();
}

// The body is taken by value, so it lives in the coroutine frame across suspensions. The step name
// is only a view: pass a literal or other text that outlasts the step.
Runtime::Task<> AppStartup::RunStep(std::string_view step, std::function<Runtime::Task<>()> body) {
    log.Info("启动步骤: {}", step);
    // Steps report their own failures; this guard keeps an unforeseen one from ending the
    // sequence before the first page.
    try {
        co_await body();
    } catch (const std::exception& e) {
        log.Error("启动步骤失败 {}: {}", step, e.what());
    } catch (...) {
        log.Error("启动步骤失败 {}", step);
    }
}

Runtime::Task<> AppStartup::Init() {
    log.Info("初始化网络控制");
    // Before any bundle is opened: a damaged download must not be the copy that is read.
    co_await RunStep("HealDownloadedBundles", [] {
        return OnNetwork([](NetworkCtrl& n) {
            n.HealDownloadedBundles();
            return Done();
        });
    });
    co_await RunStep("LoadRes.Init", [] { return LoadResources(); });
    LoadingUI::Show();
    co_await RunStep("InitializeNetworkManagers", [] {
        return OnNetwork([](NetworkCtrl& n) {
            n.InitializeNetworkManagers();
            return Done();
        });
    });
    co_await RunStep("NetworkStateManager.Init", [] {
        auto* watch = Network::NetworkStateManager::Instance();
        return watch ? watch->Init() : Done();
    });
    co_await RunStep("GetNewBundle",
                     [] { return OnNetwork([](NetworkCtrl& n) { return n.GetNewBundle(); }); });
    co_await RunStep("CheckAndCleanOutdatedResources", [] {
        return OnNetwork([](NetworkCtrl& n) { return n.CheckAndCleanOutdatedResources(); });
    });
    if (BundleMode()) {
        co_await RunStep("UpdateBundles",
                         [] { return OnNetwork([](NetworkCtrl& n) { return n.UpdateBundlesWhenNewer(); }); });
    }
    // Runs after the update, before the session and the pages start.
    co_await RunStep("LoadRes.Init", [] { return LoadResources(); });
    co_await RunStep("DataManager.Init",
                     [] { return DataManager::Instance() ? DataManager::Instance()->Init() : Done(); });
    co_await RunStep("UIManager.Init",
                     [] { return UIManager::Instance() ? UIManager::Instance()->Init() : Done(); });
    LoadingUI::Hide();
    // Means the sequence has ended, not that its steps succeeded: RunStep swallows their failures.
    _started = true;
}

} // namespace Zove
