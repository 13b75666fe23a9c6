// NetworkCtrl at start: creation, the server environment switch and its steps of the start-up
// sequence (the sequence itself is the app's, above the session).
#include "Network/HttpRequestManager.h"
#include "Network/NetworkCtrl.h"
#include "Network/NetworkStateManager.h"
#include "Network/RequestQueueManager.h"
#include "Platform/Files.h"
#include "Platform/Folders.h"
#include "Platform/Http/UrlText.h"
#include "Platform/Preferences.h"
#include "Runtime/Application.h"
#include "Runtime/Input.h"
#include "Runtime/Object.h"
#include "Runtime/Time.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Components/ToastUI.h"

#include <algorithm>

namespace Zove::Network {

namespace {

const Runtime::Logger log("NetworkCtrl");

constexpr int TARGET_FRAME_RATE = 120;
constexpr std::string_view PLATFORM = "ANDROID";
// The corner of the switch gesture, as a share of the screen's width and height.
constexpr float BACKDOOR_CORNER = 0.1f;

// Reuses the registered instance when there is one, so calling InitializeNetworkManagers again
// configures the same manager instead of creating a second object.
template <typename T> T* FindOrCreate(const char* objectName) {
    if (auto* existing = T::Instance())
        return existing;
    return Runtime::Object::Create(objectName)->template AddComponent<T>();
}

} // namespace

// Has to run before InitializeNetworkManagers, which passes on the serverBaseUrl that
// ApplySavedServerEnv settles here.
void NetworkCtrl::PrepareStartup() {
    streamingPath = Platform::Folders::ShippedFolder();
    ApplySavedServerEnv();
    if (auto* app = Runtime::Application::Current()) {
        app->targetFrameRate = TARGET_FRAME_RATE;
        app->vSyncCount = 0;
    }
}

void NetworkCtrl::Start() {
    platform = std::string(PLATFORM);
}

void NetworkCtrl::Update() {
    CheckBackdoorTap();
}

// ---- server environment ----

std::string NetworkCtrl::TestServerUrl() const {
    // Entry 0 is the test server and entry 1 the official one; with no usable entry 0 the current
    // serverBaseUrl stands in.
    if (!serverBaseUrls.empty() && !serverBaseUrls[0].empty())
        return serverBaseUrls[0];
    return serverBaseUrl;
}

void NetworkCtrl::ApplySavedServerEnv() {
    // Kept before serverBaseUrl can be replaced by the test address below; without a usable entry
    // 1 the configured address would otherwise be lost and SwitchToOfficial could not return to
    // it.
    officialServerUrl =
        serverBaseUrls.size() >= 2 && !serverBaseUrls[1].empty() ? serverBaseUrls[1] : serverBaseUrl;
    auto& preferences = Platform::Preferences::Instance();
    _currentServerEnv = preferences.GetInt(ServerEnvKey, EnvOfficial) != EnvTest ? EnvOfficial : EnvTest;
    // With the backdoor off, a stored test choice is also overwritten, so it does not come back if
    // the backdoor is turned on later.
    if (!enableServerBackdoor) {
        _currentServerEnv = EnvOfficial;
        preferences.SetInt(ServerEnvKey, EnvOfficial);
        preferences.Save();
    }
    if (_currentServerEnv == EnvTest && !TestServerUrl().empty())
        serverBaseUrl = TestServerUrl();
    log.Info("服务器环境: {} - {}", _currentServerEnv == EnvOfficial ? "正式" : "测试", serverBaseUrl);
    UpdateTestMaskVisibility();
}

void NetworkCtrl::ToggleServerEnvironment() {
    if (_currentServerEnv == EnvOfficial)
        SwitchToTest();
    else
        SwitchToOfficial();
}

// Unlike SwitchToTest, this works with the backdoor off. The environment, the preference and
// serverBaseUrl are settled before SetServerUrl, so subscribers to the origin event find them up
// to date.
void NetworkCtrl::SwitchToOfficial() {
    _currentServerEnv = EnvOfficial;
    auto& preferences = Platform::Preferences::Instance();
    preferences.SetInt(ServerEnvKey, EnvOfficial);
    preferences.Save();
    serverBaseUrl = officialServerUrl;
    SetServerUrl(officialServerUrl);
    UpdateTestMaskVisibility();
    log.Info("已切换到正式服务器: {}", serverBaseUrl);
    UI::Components::ToastUI::ShowText("已切换到正式服务器");
}

// Both refusals come before the first change, so a refused switch leaves the environment, the
// preference and the address untouched.
void NetworkCtrl::SwitchToTest() {
    if (!enableServerBackdoor) {
        log.Warning("服务器切换后门已关闭，不允许切换到测试服务器");
        return;
    }
    const std::string testUrl = TestServerUrl();
    if (testUrl.empty()) {
        log.Warning("未配置测试服务器地址，无法切换");
        return;
    }
    _currentServerEnv = EnvTest;
    auto& preferences = Platform::Preferences::Instance();
    preferences.SetInt(ServerEnvKey, EnvTest);
    preferences.Save();
    serverBaseUrl = testUrl;
    SetServerUrl(testUrl);
    UpdateTestMaskVisibility();
    log.Info("已切换到测试服务器: {}", serverBaseUrl);
    UI::Components::ToastUI::ShowText("已切换到测试服务器");
}

Runtime::Event<>& NetworkCtrl::OnServerOriginChanged() {
    static Runtime::Event<> event;
    return event;
}

void NetworkCtrl::SetServerUrl(std::string baseUrl) {
    auto* http = HttpRequestManager::Instance();
    // The HTTP manager's address stands in while _baseServerUrl is empty. If neither yields an
    // origin, the new address is a first setting and not a move.
    const std::string before = Platform::UrlText::Origin(!_baseServerUrl.empty() ? _baseServerUrl
                                                         : http                  ? http->BaseUrl
                                                                                 : std::string());
    const bool moved = !before.empty() && Platform::UrlText::Origin(baseUrl) != before;
    _baseServerUrl = std::move(baseUrl);
    if (http) {
        // The credential belongs to the old origin, so it is removed before the new address is
        // set; otherwise requests to the new server would carry it.
        if (moved)
            http->RemoveGlobalHeader(HttpRequestManager::CREDENTIAL_HEADER);
        http->SetBaseUrl(_baseServerUrl);
    }
    // Raised last, so a handler already finds the new address in place.
    if (moved) {
        log.Info("服务器已变更，需重新登录");
        OnServerOriginChanged().Raise();
    }
}

void NetworkCtrl::UpdateTestMaskVisibility() {
    if (testMask)
        testMask->SetActive(_currentServerEnv == EnvTest);
}

bool NetworkCtrl::IsTapPressed() {
    // A press and its release can fall in one frame (a quick tap at a low frame rate).
    return Runtime::Input::TouchCount() > 0 && Runtime::Input::GetTouch(0).pressedThisFrame;
}

Runtime::Vector2 NetworkCtrl::GetTapPosition() {
    // Where the finger went down, also when it has moved or lifted within the frame.
    const Runtime::Touch touch = Runtime::Input::GetTouch(0);
    return touch.position - touch.deltaPosition;
}

// Counts quick presses in one corner and toggles the server at backdoorTapCount. With a count of 3
// and an interval of 0.5 s, a series of presses at 10.0, 10.4 and 10.8 toggles; if the third comes
// at 11.0 instead, it starts a new series at 1.
void NetworkCtrl::CheckBackdoorTap() {
    if (!enableServerBackdoor || !IsTapPressed())
        return;
    // On a 1080 by 2400 screen the corner reaches to x 108 and y 240.
    const Runtime::Vector2 position = GetTapPosition();
    // A touch outside the corner neither counts nor breaks the series.
    if (position.x > BACKDOOR_CORNER * static_cast<float>(Runtime::Input::ScreenWidth()) ||
        position.y > BACKDOOR_CORNER * static_cast<float>(Runtime::Input::ScreenHeight())) {
        return;
    }
    const double now = Runtime::Time::time();
    // The gap runs from the previous counted press, not from the first of the series; the epsilon
    // keeps a press right at the limit in the series.
    if (now - lastBackdoorTapTime > static_cast<double>(backdoorTapInterval) + Runtime::Time::EPSILON) {
        backdoorTapCountCurrent = 1;
    } else {
        ++backdoorTapCountCurrent;
    }
    lastBackdoorTapTime = now;
    if (backdoorTapCountCurrent >= backdoorTapCount) {
        // Reset before toggling, or the next quick press would toggle back at once.
        backdoorTapCountCurrent = 0;
        log.Info("触发服务器切换后门");
        ToggleServerEnvironment();
    }
}

// ---- start-up steps ----

Runtime::Task<> NetworkCtrl::UpdateBundlesWhenNewer() {
    co_await GetNowBundleList();
    if (!resourceVersion)
        co_return;
    const auto cloudVersion = Runtime::DottedVersion::Parse(*resourceVersion);
    if (!cloudVersion) {
        // Not comparable, so not newer.
        log.Warning("云端资源版本号无法解析: \"{}\"", *resourceVersion);
        co_return;
    }
    // The marker file forces a new fetch even when the cloud version is equal or older.
    const bool refetch = Platform::Files::Exists(localPath / REFETCH_MARKER);
    if (!(nowResVersion < *cloudVersion) && !refetch)
        co_return;
    UI::Components::LoadingUI::Show();
    co_await GetBundleList();
    UI::Components::LoadingUI::Hide();
    co_await UpdateResources();
}

void NetworkCtrl::InitializeNetworkManagers() {
    FindOrCreate<NetworkStateManager>("NetworkStateManager");
    auto* http = FindOrCreate<HttpRequestManager>("HttpRequestManager");
    if (http) {
        // Set directly and not through SetServerUrl, so start-up raises no origin event; recording
        // the address gives later switches an origin to compare with.
        if (!serverBaseUrl.empty()) {
            http->SetBaseUrl(serverBaseUrl);
            _baseServerUrl = serverBaseUrl;
        }
        auto config = std::make_shared<HttpRequestConfig>();
        config->Timeout = defaultTimeout;
        config->MaxRetries = defaultMaxRetries;
        config->UseExponentialBackoff = useExponentialBackoff;
        http->SetDefaultConfig(std::move(config));
        http->Limits = replyLimits;
        for (const auto& header : globalHeaders) {
            if (!header.key.empty())
                http->AddGlobalHeader(header.key, header.value);
        }
    }
    // The limit is applied only to a queue created here; an existing one keeps its own. It is at
    // least 1, because with 0 the queue's test for a free slot would fail every time and no
    // request would start.
    if (!RequestQueueManager::Instance()) {
        auto* queue = Runtime::Object::Create("RequestQueueManager")->AddComponent<RequestQueueManager>();
        queue->maxConcurrentRequests = std::max(1, maxConcurrentRequests);
    }
    log.Info("网络管理器初始化完成 - 服务器: {}", serverBaseUrl);
}

} // namespace Zove::Network
