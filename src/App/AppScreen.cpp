/*
 * Builds the app's screen from the installation settings and joins the page layer, the managers
 * and the shell. Build registers the component types, has the main screen built, adds the managers
 * and fills the shell's service table; Unwire empties that table again. The managers are reached
 * through their static instances, and most are added only when none exists yet, so one set up
 * earlier is kept. Their settings are written while an awake batch is open, so that they are in
 * place before a manager starts.
 */
#include "App/AppScreen.h"

#include "App/AppStartup.h"
#include "Bluetooth/BLECommunicationManager.h"
#include "Bluetooth/BluetoothManager.h"
#include "Bluetooth/OTAManager.h"
#include "Core/AndroidStatusBar.h"
#include "Managers/FirebaseAuthManager.h"
#include "Managers/LanguageManager.h"
#include "Network/NetworkCtrl.h"
#include "Platform/Ble/BleBackend.h"
#include "Platform/Identity/OidcIdentityService.h"
#include "Platform/InstallationSettings.h"
#include "Platform/ScreenAwake.h"
#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/Render/Texture2D.h"
#include "Runtime/Templates/ComponentRegistry.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/RectTransform.h"
#include "Session/DataManager.h"
#include "UI/Components/Account/AccountWidgetComponents.h"
#include "UI/MainScreen.h"
#include "UI/Pages/ConnectDevice/ConnectDeviceComponents.h"
#include "UI/Pages/ConnectDevice/ConnectDeviceSettings.h"
#include "UI/Pages/ContentPageComponents.h"
#include "UI/Pages/DeviceInfoPage/DeviceInfoPageComponents.h"
#include "UI/Pages/DeviceSettingComponents.h"
#include "UI/Pages/HomePage/HomePageComponents.h"
#include "UI/Pages/HomePage/HomePageCtrl.h"
#include "UI/Pages/HomePage/HomePageRelay.h"
#include "UI/Pages/HomePage/SettingPageComponents.h"
#include "UI/Pages/Login/LoginPageComponents.h"
#include "UI/UIManager.h"

#ifndef ZOVE_APP_VERSION
// Used when the build passes no version; the value ends up as the network manager's appVersion.
#define ZOVE_APP_VERSION "0.0.0"
#endif

namespace Zove {

namespace {

const Runtime::Logger log("AppScreen");

using Managers::DataManager;
using Network::NetworkCtrl;
using UI::UIManager;

// Stands in for a login when there is no data manager. As a coroutine it has the same type as
// TokenLogin, so the caller can await either one, and it yields false.
Runtime::Task<bool> NoSession() {
    co_return false;
}

void ApplyServerSettings(NetworkCtrl& n, const Platform::InstallationSettings& s) {
    n.serverBaseUrls = s.serverBaseUrls;
    n.serverBaseUrl = s.serverBaseUrl;
    n.enableServerBackdoor = s.enableServerBackdoor;
    n.backdoorTapCount = s.backdoorTapCount;
    n.backdoorTapInterval = s.backdoorTapInterval;
    n.defaultTimeout = s.defaultTimeout;
    n.defaultMaxRetries = s.defaultMaxRetries;
    n.useExponentialBackoff = s.useExponentialBackoff;
    // Cleared first, because the loop appends: headers already present would otherwise stay beside
    // the installation's.
    n.globalHeaders.clear();
    for (const auto& [key, value] : s.globalHeaders)
        n.globalHeaders.push_back({key, value});
    n.maxConcurrentRequests = s.maxConcurrentRequests;
    n.replyLimits = s.replyLimits;
    n.appVersion = ZOVE_APP_VERSION;
}

// The marker of the test server: the screen's own when its template has one, else a red strip
// along the top edge of the first canvas.
Runtime::Object* TestMask(Runtime::Object& screen) {
    // A mask from the template is returned untouched, with its own look and active state.
    if (auto* mask = screen.Find(AppScreen::TEST_MASK))
        return mask;
    auto* canvas = screen.GetComponentInChildren<Runtime::Canvas>(true);
    auto* mask = Runtime::Object::Create(AppScreen::TEST_MASK, canvas ? &canvas->GetObject() : &screen);
    auto* rect = mask->AddComponent<Runtime::RectTransform>();
    // Both anchors lie on the top edge, from the left corner to the right, so the width follows
    // the parent and a size delta of 0 adds nothing to it. The pivot at the top makes the 12 units
    // of height hang downwards.
    rect->anchorMin = {0.f, 1.f};
    rect->anchorMax = {1.f, 1.f};
    rect->pivot = {0.5f, 1.f};
    rect->sizeDelta = {0.f, 12.f};
    auto* image = mask->AddComponent<Runtime::Image>();
    image->color = Runtime::Color(0.9f, 0.1f, 0.1f, 0.8f);
    // The strip lies over the page and must not catch touches meant for what is below it.
    image->raycastTarget = false;
    mask->SetActive(false);
    return mask;
}

} // namespace

// Returns null when the main screen can't be built; no managers are added and nothing is wired
// then, but the pixel cap and the registered component types stay. The registrations have to come
// before the main screen is built, so that its templates can find their component types.
Runtime::Object* AppScreen::Build(const Platform::InstallationSettings& settings) {
    // Set before anything is built, so that the cap already holds for pictures loaded along with
    // the screen.
    Runtime::Texture2D::SetMaxPixels(settings.replyLimits.pictureMaxPixels);
    // The pages sit above the shell, so their component types are registered here.
    UI::Pages::HomePageComponents::RegisterAll(Runtime::ComponentRegistry::Default());
    UI::Pages::ConnectDeviceComponents::RegisterAll(Runtime::ComponentRegistry::Default());
    UI::Pages::ConnectDeviceSettings::Apply(settings);
    UI::Pages::SettingPageComponents::RegisterAll(Runtime::ComponentRegistry::Default());
    UI::Pages::DeviceSettingComponents::RegisterAll(Runtime::ComponentRegistry::Default());
    UI::Pages::DeviceInfoPageComponents::RegisterAll(Runtime::ComponentRegistry::Default());
    UI::Components::AccountWidgetComponents::RegisterAll(Runtime::ComponentRegistry::Default());
    UI::Pages::LoginPageComponents::RegisterAll(Runtime::ComponentRegistry::Default());
    UI::Pages::ContentPageComponents::RegisterAll(Runtime::ComponentRegistry::Default());
    Runtime::Object* screen = UI::MainScreen::Build(settings);
    if (!screen)
        return nullptr;
    // The screen may sleep unless a page holds it awake.
    Platform::ScreenAwake::Install(Platform::ScreenAwake::SystemSwitch());
    AddManagers(*screen, settings);
    Wire();
    Core::AndroidStatusBar::statusBarState(Core::AndroidStatusBar::States::TranslucentOverContent);
    return screen;
}

void AppScreen::AddManagers(Runtime::Object& screen, const Platform::InstallationSettings& settings) {
    Runtime::Object* holder = screen.Find("Managers");
    // A screen without a "Managers" object carries the managers itself.
    if (!holder)
        holder = &screen;
    Runtime::Object* mask = TestMask(screen);
    // Settings go in before any of them wakes.
    Runtime::AwakeBatch batch;
    if (!Managers::LanguageManager::Instance())
        holder->AddComponent<Managers::LanguageManager>();
    if (!DataManager::Instance())
        holder->AddComponent<DataManager>();
    auto* network = holder->AddComponent<NetworkCtrl>();
    // The component is already added but held back by the batch, which lasts until the end of this
    // function.
    ApplyServerSettings(*network, settings);
    // A weak reference: the mask belongs to the screen's object tree, not to the network manager.
    network->testMask = mask->Weak();

    if (!Bluetooth::BluetoothManager::Instance()) {
        auto backend = Platform::BleBackend::Create(settings);
        // Both halves of the backend are needed. Without them the app goes on with no link,
        // transport or OTA manager, and only the error is logged.
        if (backend.central && backend.adapter) {
            // The link comes first because the transport is constructed with a weak reference to
            // it.
            auto* link = holder->AddComponent<Bluetooth::BluetoothManager>(backend.central, backend.adapter);
            auto* transport = holder->AddComponent<Bluetooth::BLECommunicationManager>(
                link->WeakAs<Bluetooth::BluetoothManager>());
            // The GATT identifiers are the installation's.
            transport->ServiceUUID = settings.serviceUUID;
            transport->WriteCharacteristicUUID = settings.writeCharacteristicUUID;
            transport->NotifyCharacteristicUUID = settings.notifyCharacteristicUUID;
            holder->AddComponent<Bluetooth::OTAManager>();
        } else {
            log.Error("没有蓝牙后端: {}", backend.error);
        }
    }
    if (!Managers::FirebaseAuthManager::Instance()) {
        // The installation's provider, unless a service was chosen already (tests).
        if (!Managers::FirebaseAuthManager::ChosenService() && settings.identity.Configured()) {
            // The service is chosen before the manager is added below, so it is there when that
            // one starts.
            Managers::FirebaseAuthManager::UseService(std::make_shared<Platform::OidcIdentityService>(
                Platform::OidcIdentityService::Options{settings.identity.authorizeUrl,
                                                       settings.identity.tokenUrl,
                                                       settings.identity.clientId,
                                                       {},
                                                       std::chrono::seconds(300)}));
        }
        // The client id is set even if no identity provider is configured or another service was
        // chosen.
        holder->AddComponent<Managers::FirebaseAuthManager>()->WEB_CLIENT_ID = settings.identity.clientId;
    }
    // Last, so that the managers above have started before the sequence uses them.
    if (!AppStartup::Instance())
        holder->AddComponent<AppStartup>();
}

// The callbacks look the data manager up at each call instead of capturing it, so they stay valid
// if it is created later or goes away. Without one the token is empty, the login yields false and
// leaving the home page does nothing.
void AppScreen::Wire() {
    // The one table through which the shell reaches the session above it.
    auto& session = UIManager::services();
    session.token = [] { return DataManager::Instance() ? DataManager::Instance()->token : std::string(); };
    session.tokenLogin = [] {
        return DataManager::Instance() ? DataManager::Instance()->TokenLogin() : NoSession();
    };
    // With no device selected on the home page an empty DeviceInfo is stored, which replaces an
    // earlier selection instead of leaving it in place.
    session.leavingHomePage = [] {
        if (auto* data = DataManager::Instance())
            data->selectedDevice =
                UI::Pages::HomePageRelay::SelectedDevice().value_or(Managers::DeviceInfo{});
    };
    session.showLockPlane = [](Runtime::Object& page) {
        // A page without a home page controller is passed over silently.
        if (auto* home = page.GetComponentInChildren<UI::Pages::HomePageCtrl>(true))
            home->ShowLockPlane();
    };
}

// Puts a default table in place of the whole one, dropping all four callbacks at once; Wire has to
// run again before the shell can reach the session.
void AppScreen::Unwire() {
    UIManager::services() = {};
}

} // namespace Zove
