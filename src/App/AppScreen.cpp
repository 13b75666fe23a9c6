#include "App/AppScreen.h"

#include "Bluetooth/AppSeams.h"
#include "Bluetooth/BLECommunicationManager.h"
#include "Bluetooth/BluetoothManager.h"
#include "Bluetooth/OTAManager.h"
#include "Core/AndroidStatusBar.h"
#include "Core/Loom.h"
#include "Managers/DataManager.h"
#include "Managers/LanguageManager.h"
#include "Managers/LoadRes.h"
#include "Network/AppSeams.h"
#include "Network/NetworkCtrl.h"
#include "Network/StartupSeams.h"
#include "Platform/Ble/BleBackend.h"
#include "Platform/InstallationSettings.h"
#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/Render/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/RectTransform.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Components/ToastUI.h"
#include "UI/Components/UpdateLoadingUI.h"
#include "UI/MainScreen.h"
#include "UI/Pages/HomePage/HomePageCtrl.h"
#include "UI/Pages/HomePage/HomePageRelay.h"
#include "UI/UIManager.h"

#ifndef ZOVE_APP_VERSION
#define ZOVE_APP_VERSION "0.0.0"
#endif

namespace Zove {

namespace {

const Runtime::Logger log("AppScreen");

using Managers::DataManager;
using Managers::LoadRes;
using Network::NetworkCtrl;
using UI::UIManager;
using UI::Components::LoadingUI;
using UI::Components::ToastUI;
using UI::Components::UpdateLoadingUI;

Runtime::Task<> Done() { co_return; }
Runtime::Task<bool> NoSession() { co_return false; }

void ApplyServerSettings(NetworkCtrl& n, const Platform::InstallationSettings& s) {
    n.serverBaseUrls = s.serverBaseUrls;
    n.serverBaseUrl = s.serverBaseUrl;
    n.enableServerBackdoor = s.enableServerBackdoor;
    n.backdoorTapCount = s.backdoorTapCount;
    n.backdoorTapInterval = s.backdoorTapInterval;
    n.defaultTimeout = s.defaultTimeout;
    n.defaultMaxRetries = s.defaultMaxRetries;
    n.useExponentialBackoff = s.useExponentialBackoff;
    n.globalHeaders.clear();
    for (const auto& [key, value] : s.globalHeaders) n.globalHeaders.push_back({key, value});
    n.maxConcurrentRequests = s.maxConcurrentRequests;
    n.replyLimits = s.replyLimits;
    n.appVersion = ZOVE_APP_VERSION;
}

// The marker of the test server: the screen's own when its template has one, else a red strip
// along the top edge of the first canvas.
Runtime::Object* TestMask(Runtime::Object& screen) {
    if (auto* mask = screen.Find(AppScreen::TEST_MASK)) return mask;
    auto* canvas = screen.GetComponentInChildren<Runtime::Canvas>(true);
    auto* mask = Runtime::Object::Create(AppScreen::TEST_MASK, canvas ? &canvas->GetObject() : &screen);
    auto* rect = mask->AddComponent<Runtime::RectTransform>();
    rect->anchorMin = {0.f, 1.f};
    rect->anchorMax = {1.f, 1.f};
    rect->pivot = {0.5f, 1.f};
    rect->sizeDelta = {0.f, 12.f};
    auto* image = mask->AddComponent<Runtime::Image>();
    image->color = Runtime::Color(0.9f, 0.1f, 0.1f, 0.8f);
    image->raycastTarget = false;
    mask->SetActive(false);
    return mask;
}

} // namespace

Runtime::Object* AppScreen::Build(const Platform::InstallationSettings& settings) {
    Runtime::Texture2D::SetMaxPixels(settings.replyLimits.pictureMaxPixels);
    Runtime::Object* screen = UI::MainScreen::Build(settings);
    if (!screen) return nullptr;
    AddManagers(*screen, settings);
    Wire();
    Core::AndroidStatusBar::statusBarState(Core::AndroidStatusBar::States::TranslucentOverContent);
    return screen;
}

void AppScreen::AddManagers(Runtime::Object& screen, const Platform::InstallationSettings& settings) {
    Runtime::Object* holder = screen.Find("Managers");
    if (!holder) holder = &screen;
    Runtime::Object* mask = TestMask(screen);
    // Settings go in before any of them wakes.
    Runtime::AwakeBatch batch;
    if (!Managers::LanguageManager::Instance()) holder->AddComponent<Managers::LanguageManager>();
    if (!DataManager::Instance()) holder->AddComponent<DataManager>();
    auto* network = holder->AddComponent<NetworkCtrl>();
    ApplyServerSettings(*network, settings);
    network->testMask = mask->Weak();

    if (!Bluetooth::BluetoothManager::Instance()) {
        auto backend = Platform::BleBackend::Create(settings);
        if (backend.central && backend.adapter) {
            holder->AddComponent<Bluetooth::BluetoothManager>(backend.central, backend.adapter);
            auto* transport = holder->AddComponent<Bluetooth::BLECommunicationManager>();
            // The GATT identifiers are the installation's.
            transport->ServiceUUID = settings.serviceUUID;
            transport->WriteCharacteristicUUID = settings.writeCharacteristicUUID;
            transport->NotifyCharacteristicUUID = settings.notifyCharacteristicUUID;
            holder->AddComponent<Bluetooth::OTAManager>();
        } else {
            log.Error("没有蓝牙后端: {}", backend.error);
        }
    }
}

void AppScreen::Wire() {
    auto& cloud = Network::AppSeams::Current();
    cloud.showToast = [](const std::string& key) { ToastUI::Show(key); };
    cloud.showToastText = [](const std::string& text) { ToastUI::ShowText(text); };
    cloud.openLoginPage = [] {
        if (auto* ui = UIManager::Instance()) ui->OpenPage(UIManager::PageName::loginPage, {}, false);
    };

    auto& link = Bluetooth::AppSeams::Current();
    link.showToast = [](const std::string& key) { ToastUI::Show(key); };
    link.hideLoading = [] { LoadingUI::Hide(); };
    link.queueOnMainThread = [](std::function<void()> action) { Core::Loom::QueueOnMainThread(std::move(action)); };
    link.isHomePageShown = [] {
        const auto* ui = UIManager::Instance();
        return ui && ui->nowPageName == UIManager::PageName::homePage && ui->nowPage;
    };
    link.openHomePage = [] {
        if (auto* ui = UIManager::Instance()) ui->OpenMainPage(UIManager::PageName::homePage);
    };

    auto& startup = Network::StartupSeams::Current();
    startup.loadResources = [] { return LoadRes::Instance() ? LoadRes::Instance()->Init() : Done(); };
    startup.bundleMode = [] { return LoadRes::Instance() && LoadRes::Instance()->resPosition == LoadRes::ResPosition::资源包; };
    startup.unloadAllBundles = [] {
        if (auto* res = LoadRes::Instance()) res->UnloadAllBundles(true);
    };
    startup.showLoading = [] { LoadingUI::Show(); };
    startup.hideLoading = [] { LoadingUI::Hide(); };
    startup.showUpdateProgress = [] {
        if (auto* progress = UpdateLoadingUI::Instance()) progress->Show();
    };
    startup.setUpdateProgress = [](float fraction) {
        if (auto* progress = UpdateLoadingUI::Instance()) progress->SetPrecent(fraction);
    };
    startup.hideUpdateProgress = [] {
        if (auto* progress = UpdateLoadingUI::Instance()) progress->Hide();
    };
    startup.restoreSession = [] { return DataManager::Instance() ? DataManager::Instance()->Init() : Done(); };
    startup.openFirstPage = [] { return UIManager::Instance() ? UIManager::Instance()->Init() : Done(); };

    auto& pages = UIManager::services();
    pages.token = [] { return DataManager::Instance() ? DataManager::Instance()->token : std::string(); };
    pages.tokenLogin = [] { return DataManager::Instance() ? DataManager::Instance()->TokenLogin() : NoSession(); };
    pages.leavingHomePage = [] {
        if (auto* data = DataManager::Instance())
            data->selectedDevice = UI::Pages::HomePageRelay::SelectedDevice().value_or(Managers::DeviceInfo{});
    };
    pages.showLockPlane = [](Runtime::Object& page) {
        if (auto* home = page.GetComponentInChildren<UI::Pages::HomePageCtrl>(true)) home->ShowLockPlane();
    };
}

void AppScreen::Unwire() {
    Network::AppSeams::Reset();
    Bluetooth::AppSeams::Reset();
    Network::StartupSeams::Reset();
    UIManager::services() = {};
}

} // namespace Zove
