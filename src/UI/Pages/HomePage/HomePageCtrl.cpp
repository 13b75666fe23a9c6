/*
 * Takes the home page from start-up to teardown: it loads the account's devices, chooses one and
 * wires up the controls that open other pages. StartUp asks for a country if none is set,
 * otherwise subscribes to link events, awaits the device list and hands over to Init, which picks
 * the device and sets up the controls. The chosen device is held here and copied into
 * HomePageRelay and the DataManager session, so the copies have to change together. Sub-pages are
 * clones tracked by one weak slot each, which keeps a second tap from opening a duplicate.
 * Starting over, after a country choice or a pull, means opening the home page again through
 * Rebuild rather than resetting this one.
 */
#include "UI/Pages/HomePage/HomePageCtrl.h"

#include "Bluetooth/BLECommunicationManager.h"
#include "Bluetooth/BluetoothManager.h"
#include "Core/Loom.h"
#include "Managers/DataBase/JsonRecord.h"
#include "Managers/LanguageManager.h"
#include "Managers/LoadRes.h"
#include "Network/CloudApi.h"
#include "Network/HttpRequestConfig.h"
#include "Network/NetworkCtrl.h"
#include "Network/NetworkStateManager.h"
#include "Network/ResponseCodeHandler.h"
#include "Platform/Http/UrlText.h"
#include "Runtime/Object.h"
#include "Runtime/Scheduler.h"
#include "Runtime/Templates/ObjectCloner.h"
#include "Runtime/Templates/Template.h"
#include "Runtime/Time.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/ScrollRect.h"
#include "Runtime/UI/Text.h"
#include "Session/DataManager.h"
#include "UI/Components/Account/SelectCountry.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Components/ToastUI.h"
#include "UI/Pages/DeviceInfoPage/DeviceManagePages.h"
#include "UI/Pages/HomePage/FovSettingPage.h"
#include "UI/Pages/HomePage/HomePageChartsCtrl.h"
#include "UI/Pages/HomePage/HomePageDevicePage.h"
#include "UI/Pages/HomePage/HomePageRelay.h"
#include "UI/Pages/HomePage/LensSettingPage.h"
#include "UI/Pages/HomePage/LightSettingPage.h"
#include "UI/Pages/HomePage/SafetySettingPage.h"
#include "UI/Pages/HomePage/ScheduleSetting/ScheduleSettingPage.h"
#include "UI/Pages/HomePage/SettingPageFlags.h"
#include "UI/UIManager.h"

#include <algorithm>
#include <ctime>
#include <exception>

namespace Zove::UI::Pages {

namespace {

using Bluetooth::BLECommunicationManager;
using Bluetooth::BluetoothManager;
using Components::LoadingUI;
using Components::ToastUI;
using Managers::DataManager;
using Managers::DeviceInfo;
using namespace Bluetooth::Protocol;

// Holds the page weakly, so this static does not own it. Each Awake overwrites the reference,
// which makes Instance() follow the page that woke last.
Runtime::WeakRef<HomePageCtrl>& LivePage() {
    static Runtime::WeakRef<HomePageCtrl> page;
    return page;
}

// Pinned first; equal entries keep the server's order.
void PinnedFirst(std::vector<DeviceInfo>& list) {
    // The stable sort matters because the comparison only sees is_top: A, B pinned, C pinned
    // becomes B, C, A, with B still ahead of C.
    std::stable_sort(list.begin(), list.end(),
                     [](const DeviceInfo& a, const DeviceInfo& b) { return a.is_top && !b.is_top; });
}

// Uses the serial number as the MAC when the MAC is missing or empty. Init finds the stored device
// by comparing ble_mac, so an entry without one could not be found again.
void FillMac(std::vector<DeviceInfo>& list) {
    for (auto& d : list)
        if (d.ble_mac.value_or("").empty())
            d.ble_mac = d.device_sn;
}

std::string Mac(const std::optional<DeviceInfo>& device) {
    return device ? device->ble_mac.value_or("") : std::string();
}

// A setting page closes itself: the back key and its top bar's back run its own back operation
// (the stand-in close of the opener is taken off again).
template <typename P>
void BackToSettingPage(const Runtime::WeakRef<Runtime::Object>& open, void (P::*method)(), const char* name) {
    // Needs the slot already filled by OpenSettingSubPage. If the page or its component is
    // missing, it returns early and the plain close wired there stays in force.
    auto* page = open.Get();
    auto* component = page ? page->GetComponent<P>() : nullptr;
    if (!component)
        return;
    // Guarded by the component rather than the home page, because the callback uses the raw
    // component pointer.
    std::function<void()> back = component->Guard([component, method] { (component->*method)(); });
    if (auto* bar = page->Find("TopBar/Back"))
        if (auto* b = bar->GetComponent<Runtime::Button>()) {
            // Without this, one tap would run both the close that destroys the page and the page's
            // own back operation.
            b->onClick.RemoveAllListeners();
            b->onClick.AddListener(back);
        }
    if (auto* ui = UIManager::Instance())
        ui->backAction = UIManager::BackAction(back, name);
}

} // namespace

HomePageCtrl* HomePageCtrl::Instance() {
    return LivePage().Get();
}

void HomePageCtrl::Awake() {
    LivePage() = WeakAs<HomePageCtrl>();
}

void HomePageCtrl::Start() {
    StartUp();
}

// ---------------------------------------------------------------- start-up

Runtime::Task<> HomePageCtrl::StartUp() {
    // Held across the awaits below. The early exits here give it back, Init does so at its end,
    // and OnDestroy returns whatever is still held.
    ShowBusy(Busy::General);
    auto* data = DataManager::Instance();
    if (!data) {
        HideBusy(Busy::General);
        co_return;
    }
    // A missing country and an empty one are treated alike. The page then stops after showing the
    // picker: nothing is subscribed or fetched until Rebuild opens a new page.
    if (data->userInfo.country_code.value_or("").empty()) {
        if (auto* prototype = selectCountryPage.Get()) {
            auto* picker = Runtime::ObjectCloner::Clone(*prototype, &GetObject());
            picker->SetActive(true);
            _countryPicker = picker->Weak();
            if (auto* select = picker->GetComponent<SelectCountry>()) {
                // Confirmed: the page starts again, now with the country set.
                select->onConfirm = Guard([this](const std::optional<std::string>& code) {
                    // Without a value the page stays as it is; only an actual code restarts it.
                    if (code)
                        Rebuild();
                });
                select->Init("", false);
            }
        }
        HideBusy(Busy::General);
        co_return;
    }
    // Subscribing comes before the fetch, so link events that arrive while the list is loading
    // already reach the page.
    SubscribeBluetoothEvents();
    co_await FetchDeviceList();
    // Runs even when the fetch failed, since FetchDeviceList catches its exceptions. Init then
    // works with whatever lists the page holds.
    Init();
}

void HomePageCtrl::SubscribeBluetoothEvents() {
    // A second round of Listen calls would run each handler twice per event, so the flag lets only
    // the first call through.
    if (_subscribed)
        return;
    _subscribed = true;
    if (auto* bt = BluetoothManager::Instance()) {
        Listen(bt->OnConnectedSuccess, [this] { OnBluetoothConnected(); });
        Listen(bt->OnDisconnected, [this](const std::string& a) { OnBluetoothDisconnected(a); });
        Listen(bt->OnError, [this](const std::string& e) { OnBluetoothError(e); });
        Listen(bt->OnStopScan, [this] {
            if (auto* s = deviceState.Get())
                s->StopScan();
        });
        Listen(bt->OnStartScan, [this] {
            if (auto* s = deviceState.Get())
                s->OnStartScan();
        });
    }
    if (auto* net = Network::NetworkStateManager::Instance()) {
        Listen(net->OnNetworkDisconnected,
               [this](Network::NetworkStateManager&) { OnNetworkDisconnectedHandler(); });
        Listen(net->OnNetworkConnected,
               [this](Network::NetworkStateManager&) { OnNetworkConnectedHandler(); });
    }
    if (auto* comm = BLECommunicationManager::Instance()) {
        Listen(comm->OnUserLoginResult, [this](const UserLoginResponse& r) { OnUserLoginResult(r); });
        Listen(comm->OnWorkModeSettingReceived, [this](const WorkModeSetting& s) { OnWorkModeReceived(s); });
        Listen(comm->OnDeviceLockControlReceived, [this](const DeviceLockControl& l) { OnLockReceived(l); });
        Listen(comm->OnScheduleTaskListReceived,
               [this](const ScheduleTaskListResponse& r) { OnScheduleTaskListReceived(r); });
        Listen(comm->OnAngleControlReceived, [this](const AngleControl& c) { OnAngleControlReceived(c); });
        Listen(comm->OnDistanceControlReceived,
               [this](const DistanceControl& c) { OnDistanceControlReceived(c); });
        Listen(comm->OnFillLightControlReceived,
               [this](const FillLightControl& c) { OnFillLightControlReceived(c); });
        Listen(comm->OnVisualDetectionSettingReceived,
               [this](const VisualDetectionSetting& s) { OnVisualDetectionReceived(s); });
        Listen(comm->OnMosquitoDataReceived, [this](const MosquitoData& m) { OnMosquitoDataReceived(m); });
    }
}

Runtime::Task<> HomePageCtrl::FetchDeviceList() {
    _log.Info("开始获取设备列表");
    auto* data = DataManager::Instance();
    auto* network = Network::NetworkCtrl::Instance();
    if (!data || !network)
        co_return;
    const std::string userId = data->UserId();
    if (userId.empty()) {
        _log.Error("获取设备列表失败: 用户未登录");
        co_return;
    }
    try {
        // Seeds the page from the saved lists when it has none, so a request that fails afterwards
        // still leaves Init with devices to work from.
        if (OwnedDevices.empty() && SharedDevices.empty() && data->LoadDeviceLists()) {
            OwnedDevices = data->OwnedDevices;
            SharedDevices = data->SharedDevices;
        }
        // The id goes into the path escaped, so it can never add or change a query parameter.
        const std::string path =
            Network::CloudApi::DeviceUserList(Platform::UrlText::EscapeComponent(userId));
        const auto response = co_await network->Get<Managers::ResponseModels::DeviceListResponse>(path);
        Network::ResponseCodeHandler::HandleResponse<Managers::ResponseModels::DeviceListResponse>(
            response, [this, userId](const Managers::ResponseModels::DeviceListResponse& reply) {
                auto* session = DataManager::Instance();
                if (!session)
                    return;
                // A reply without data, or without one of the lists, counts as an empty list and
                // replaces what was held before.
                auto owned = reply.data ? reply.data->owned_devices.value_or(std::vector<DeviceInfo>{})
                                        : std::vector<DeviceInfo>{};
                auto shared = reply.data ? reply.data->shared_devices.value_or(std::vector<DeviceInfo>{})
                                         : std::vector<DeviceInfo>{};
                // Only owned devices get the signed-in user as owner; shared ones keep the
                // owner_id the server sent.
                for (auto& d : owned)
                    d.owner_id = userId;
                // Both lists are completed and sorted before they are copied, so the page, the
                // session and the saved copy agree on MACs and order.
                FillMac(owned);
                FillMac(shared);
                PinnedFirst(owned);
                PinnedFirst(shared);
                OwnedDevices = owned;
                SharedDevices = shared;
                // Two owned and one shared device give 3. Init reads this count and shows the
                // no-device body when it is 0.
                session->userInfo.device_count = static_cast<int32_t>(owned.size() + shared.size());
                session->OwnedDevices = owned;
                session->SharedDevices = shared;
                session->SaveDeviceLists();
                // The screen work is queued for the main thread and guarded, so it is dropped if
                // the page has gone by then.
                Core::Loom::QueueOnMainThread(Guard([this] { RefreshAfterDeviceListUpdated(); }));
            });
    } catch (const std::exception& e) {
        // The exception ends here so that StartUp can go on to Init and release the busy overlay.
        _log.Error(std::string("获取设备列表异常: ") + e.what());
    }
}

void HomePageCtrl::RefreshAfterDeviceListUpdated() {
    auto* data = DataManager::Instance();
    if (!data)
        return;
    if (!OwnedDevices.empty() || !SharedDevices.empty()) {
        ShowBodies(true);
        // Picks a device only when the session has neither a MAC nor a serial number, so an
        // existing choice survives a list update. The first owned device is preferred over the
        // first shared one.
        if (!data->selectedDevice.ble_mac && !data->selectedDevice.device_sn) {
            const DeviceInfo& first = !OwnedDevices.empty() ? OwnedDevices.front() : SharedDevices.front();
            SelectDevice(first);
            data->SavaSelectedDeviceMac(first.ble_mac.value_or(""));
            ShowSelectedDeviceName();
        }
    }
    data->OwnedDevices = OwnedDevices;
    data->SharedDevices = SharedDevices;
}

void HomePageCtrl::Init() {
    auto* data = DataManager::Instance();
    if (!data)
        return;
    // Either sign is enough: a count of 0, or two empty lists. The page, the relay and the session
    // are all cleared, so no part keeps a device that the others have dropped.
    if (data->userInfo.device_count == 0 || (OwnedDevices.empty() && SharedDevices.empty())) {
        ShowBodies(false);
        selectedDevice.reset();
        HomePageRelay::SetSelectedDevice(std::nullopt);
        if (auto* b = selectDeviceButton.Get())
            b->GetObject().SetActive(false);
        data->OwnedDevices.clear();
        data->SharedDevices.clear();
        data->selectedDevice = {};
        HideBusy(Busy::General);
        return;
    }
    if (!data->userInfo.exam_completed) {
        // The exam replaces this page; nothing more runs for it.
        HideBusy(Busy::General);
        if (auto* ui = UIManager::Instance())
            ui->OpenMainPage(UIManager::PageName::safetylearningPage);
        return;
    }
    ShowBodies(true);

    const std::string stored = data->selectedDeviceMac;
    const DeviceInfo* chosen = nullptr;
    // Returns a pointer into the page's own list, valid only while that list is unchanged.
    // SelectDevice copies the entry before anything else uses it.
    auto byMac = [&](const std::vector<DeviceInfo>& list) -> const DeviceInfo* {
        for (const auto& d : list)
            if (d.ble_mac.value_or("") == stored)
                return &d;
        return nullptr;
    };
    if (!stored.empty()) {
        // Owned devices are searched first, so a MAC present in both lists resolves to the owned
        // entry. A stored MAC found in neither falls through to the default below.
        chosen = byMac(OwnedDevices);
        if (!chosen)
            chosen = byMac(SharedDevices);
        if (!chosen)
            _log.Info("当前选中设备：" + stored);
    }
    if (!chosen) {
        // One list is sure to have an entry here, because the case of two empty lists returned
        // above. The default is saved so that the next start finds the same device.
        chosen = !OwnedDevices.empty() ? &OwnedDevices.front() : &SharedDevices.front();
        data->SavaSelectedDeviceMac(chosen->ble_mac.value_or(""));
    }
    SelectDevice(*chosen);
    ShowSelectedDeviceName();

    auto* bt = BluetoothManager::Instance();
    // ChangeAimMac's result is taken as the BLE link state for the chosen device. Without a
    // Bluetooth manager the page starts as not connected.
    SetHasBluetooth(bt ? bt->ChangeAimMac(Mac(selectedDevice)) : false);
    // The previous cloud state must not carry over to this device. While this is false,
    // UsesRelay() is false too, so no command takes the cloud path.
    SetHasWifi(false);

    RefreshWifiOnlineStatusAsync();
    // Has to run before the link branch below: it switches the schedule button off, and would undo
    // the enabling done there if it came later.
    ResetAllDeviceUI();
    RepaintIndicators();
    StartDeviceOnlineStatusPolling();

    if (auto* c = deviceCtrl.Get())
        c->InitDeviceControl(false);
    // Both setting buttons follow the BLE link as it stands now; without it they start disabled.
    if (hasBluetooth) {
        if (auto* comm = BLECommunicationManager::Instance())
            comm->ReadDeviceLockControl(nullptr);
        SetButtonInteractable(scheduleSettingButton, true);
        SetButtonInteractable(moreSettingButton, true);
    } else {
        SetButtonInteractable(scheduleSettingButton, false);
        SetButtonInteractable(moreSettingButton, false);
    }
    GetLastRecords();
    if (auto* charts = chartsCtrl.Get())
        charts->Init();
    GetMessageTypeList();

    // The dereference relies on the SelectDevice call above having filled selectedDevice.
    data->selectedDevice = *selectedDevice;
    data->OwnedDevices = OwnedDevices;
    data->SharedDevices = SharedDevices;
    HideBusy(Busy::General);
}

// Changes the page's and the relay's device but neither the saved MAC nor the session's
// selectedDevice. Callers update those themselves, as Init does.
void HomePageCtrl::SelectDevice(const DeviceInfo& device) {
    selectedDevice = device;
    HomePageRelay::SetSelectedDevice(device);
    // The settings snapshot belongs to one device: another device's values must never show as this one's.
    if (auto* data = DataManager::Instance())
        data->ForgetDeviceSnapshotUnlessFor(device.ble_mac.value_or(""));
}

void HomePageCtrl::ShowSelectedDeviceName() {
    auto* button = selectDeviceButton.Get();
    if (!button)
        return;
    button->GetObject().SetActive(true);
    if (auto* label = button->GetObject().GetComponentInChildren<Runtime::Text>(true))
        label->text = selectedDevice ? selectedDevice->device_name.value_or("") : std::string();
}

// Exactly one of the two bodies is active at a time, as far as the template has both.
void HomePageCtrl::ShowBodies(bool hasDevice) {
    if (auto* o = normalPage.Get())
        o->SetActive(hasDevice);
    if (auto* o = noDevicePage.Get())
        o->SetActive(!hasDevice);
}

void HomePageCtrl::ResetAllDeviceUI() {
    if (auto* c = deviceCtrl.Get()) {
        c->InitWrokMode(-1);
        c->ResetValues();
    }
    if (auto* s = deviceSchedule.Get()) {
        s->tasks.clear();
        s->DisplayNoSchedule();
    }
    if (auto* b = scheduleSettingButton.Get()) {
        // Clearing first keeps a repeated reset from stacking listeners, which would call the page
        // opener several times per tap.
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(Guard([this] { ShowScheduleSettingPage(); }));
        b->interactable = false;
    }
}

void HomePageCtrl::SetButtonInteractable(const Runtime::WeakRef<Runtime::Button>& button, bool on) {
    if (auto* b = button.Get())
        b->interactable = on;
}

void HomePageCtrl::RepaintIndicators() {
    if (auto* s = deviceState.Get())
        s->UpdateDeviceState(hasBluetooth, hasWifi);
}

// The session copy has to follow the member, since EnterWifiPage decides by the session's value.
// Write both through this setter and not directly; SetHasWifi does the same for the cloud link.
void HomePageCtrl::SetHasBluetooth(bool value) {
    hasBluetooth = value;
    if (auto* data = DataManager::Instance())
        data->hasBluetooth = value;
}

void HomePageCtrl::SetHasWifi(bool value) {
    hasWifi = value;
    if (auto* data = DataManager::Instance())
        data->hasWifi = value;
}

void HomePageCtrl::Rebuild() {
    if (auto* ui = UIManager::Instance())
        ui->OpenMainPage(UIManager::PageName::homePage);
}

// ---------------------------------------------------------------- per frame, idle lock, pause

void HomePageCtrl::ScheduleUIUpdate(std::function<void()> action) {
    // Empty functions are dropped here because calling one would throw in Update.
    if (action)
        pendingUIUpdates.push_back(std::move(action));
}

void HomePageCtrl::Update() {
    if (pendingUIUpdates.empty())
        return;
    // Taken first: an action that fails (or queues more) is neither repeated nor stops the rest.
    auto actions = std::move(pendingUIUpdates);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly. Actions queued
    // during the loop then land in a clean list and run in the next frame.
    pendingUIUpdates.clear();
    for (auto& action : actions) {
        try {
            action();
        } catch (const std::exception& e) {
            _log.Error(std::string("界面更新失败: ") + e.what());
        }
    }
}

// Counts idle time in fixed steps and raises the lock plane at LOCK_TIME. With a step of 0.02 s,
// 180 s takes about 9000 calls. Methods that count as activity set waitLockTime back to 0.
void HomePageCtrl::FixedUpdate() {
    auto* plane = LockButtonPlane.Get();
    if (!plane)
        return;
    // While the plane is up the timer stays at 0, so a full idle period starts only after it is
    // dismissed.
    if (plane->ActiveSelf()) {
        waitLockTime = 0.0f;
        return;
    }
    waitLockTime += static_cast<float>(Runtime::Time::fixedDeltaTime());
    if (waitLockTime >= LOCK_TIME)
        ShowLockPlane();
}

void HomePageCtrl::ShowLockPlane() {
    if (auto* plane = LockButtonPlane.Get())
        plane->SetActive(true);
    waitLockTime = 0.0f;
}

// The flag is ignored: the plane goes up on any pause notification, whichever value it carries.
void HomePageCtrl::OnApplicationPause(bool) {
    ShowLockPlane();
}

void HomePageCtrl::OnDestroy() {
    isPollingOnline = false;
    stopPolling = true;
    // Routines stop before the overlay is released, so none of them can take a new hold after the
    // counts reach zero.
    StopAllRoutines();
    ReleaseBusy(Busy::Ble);
    ReleaseBusy(Busy::General);
}

// ---------------------------------------------------------------- busy overlay

void HomePageCtrl::ShowBusy(Busy kind) {
    // Each kind has its own count, so that dropping the BLE work does not take away an overlay
    // that general work still needs.
    ++(kind == Busy::Ble ? _busyBle : _busyGeneral);
    LoadingUI::Show();
}

void HomePageCtrl::HideBusy(Busy kind) {
    int& held = kind == Busy::Ble ? _busyBle : _busyGeneral;
    // An extra hide must not reach LoadingUI, where it could cancel a hold taken elsewhere. Two
    // shows followed by three hides pass on only two hides.
    if (held <= 0)
        return;
    --held;
    LoadingUI::Hide();
}

void HomePageCtrl::ReleaseBusy(Busy kind) {
    int& held = kind == Busy::Ble ? _busyBle : _busyGeneral;
    // LoadingUI gets one Hide for every Show still open: a count of 3 makes three calls.
    while (held > 0) {
        --held;
        LoadingUI::Hide();
    }
    // The two flags record holds within the BLE count, so they are cleared with it; a flag left
    // set would claim a hold that no longer exists.
    if (kind == Busy::Ble) {
        _lockReadHoldsBusy = false;
        _initHoldsBusy = false;
    }
}

// ---------------------------------------------------------------- handlers and sub-pages

void HomePageCtrl::ConnectDevice() {
    auto* data = DataManager::Instance();
    auto* ui = UIManager::Instance();
    if (!ui)
        return;
    // Without session data the exam counts as not completed, which leads to the learning page
    // instead of the connect page.
    const bool exam = data && data->userInfo.exam_completed;
    ui->OpenPage(exam ? UIManager::PageName::connectDevicePage : UIManager::PageName::safetylearningPage, {},
                 false);
}

void HomePageCtrl::ShowDeviceList() {
    auto* picker = selectDevicePage.Get();
    // An already open picker is left alone, so its list is not initialised again under the user.
    if (!picker || picker->ActiveSelf())
        return;
    picker->SetActive(true);
    auto* list = picker->GetComponent<HomePageDevicePage>();
    if (list)
        list->InitDeviceList(OwnedDevices, SharedDevices, selectedDevice);
    // Keeps only weak references, since the picker may be gone when the back key is pressed. With
    // the component alive its own ClosePage does the work; otherwise the object is hidden and the
    // back action cleared here.
    auto close = [weak = list ? list->WeakAs<HomePageDevicePage>() : Runtime::WeakRef<HomePageDevicePage>(),
                  object = picker->Weak()] {
        if (auto* p = weak.Get()) {
            p->ClosePage();
            return;
        }
        if (auto* o = object.Get())
            o->SetActive(false);
        if (auto* u = UIManager::Instance())
            u->ClearBackAction();
    };
    if (auto* ui = UIManager::Instance())
        ui->backAction = UIManager::BackAction(Guard(close), "HomePageDevicePage.ClosePage");
}

// Clones the prototype under this page, records the clone in the slot and ties both the top bar's
// back button and the back key to CloseSubPage. The idle timer is reset first, so even a tap that
// opens nothing counts as activity.
void HomePageCtrl::OpenSettingSubPage(Runtime::WeakRef<Runtime::Object>& open,
                                      const Runtime::WeakRef<Runtime::Object>& prototype, const char* name,
                                      std::function<void()> onClosed) {
    waitLockTime = 0.0f;
    auto* source = prototype.Get();
    if (!source) {
        _log.Error(std::string("子页面模板缺失: ") + name);
        return;
    }
    // A filled slot means the page is already showing; a second clone would leave the first one
    // without a reference.
    if (open)
        return;
    auto* page = Runtime::ObjectCloner::Clone(*source, &GetObject());
    page->SetActive(true);
    open = page->Weak();
    // The slot is captured by reference and used long after this call returns, so it must be a
    // member of this page and never a local variable. onClosed is captured by copy.
    auto close = Guard([this, &open, onClosed] { CloseSubPage(open, onClosed); });
    if (auto* closeButton = page->Find("TopBar/Back")) {
        if (auto* b = closeButton->GetComponent<Runtime::Button>())
            b->onClick.AddListener(close);
    }
    if (auto* ui = UIManager::Instance())
        ui->backAction = UIManager::BackAction(close, std::string(name) + ".ClosePage");
}

// Destroys the clone, frees the slot so the page can be opened again, and drops the back action.
// onClosed comes last, so the callback already sees the sub-page as closed.
void HomePageCtrl::CloseSubPage(Runtime::WeakRef<Runtime::Object>& open, std::function<void()> onClosed) {
    if (auto* page = open.Get())
        Runtime::Object::Destroy(page);
    open.Reset();
    if (auto* ui = UIManager::Instance())
        ui->ClearBackAction();
    if (onClosed)
        onClosed();
}

void HomePageCtrl::ShowFovSettingPage() {
    // Must be read before the call below, which fills the slot. It limits the rewiring to a newly
    // opened page; if the prototype is missing the slot stays empty and BackToSettingPage does
    // nothing.
    const bool wasOpen = static_cast<bool>(_openFov);
    OpenSettingSubPage(_openFov, fovSettingPage, "FovSettingPage");
    if (!wasOpen)
        BackToSettingPage<FovSettingPage>(_openFov, &FovSettingPage::OnCancelButtonClick,
                                          "FovSettingPage.OnCancelButtonClick");
}
void HomePageCtrl::ShowLensSettingPage() {
    const bool wasOpen = static_cast<bool>(_openLens);
    OpenSettingSubPage(_openLens, lensSettingPage, "LensSettingPage");
    if (!wasOpen)
        BackToSettingPage<LensSettingPage>(_openLens, &LensSettingPage::OnCancelButtonClick,
                                           "LensSettingPage.OnCancelButtonClick");
}
void HomePageCtrl::ShowLightSettingPage() {
    const bool wasOpen = static_cast<bool>(_openLight);
    OpenSettingSubPage(_openLight, lightSettingPage, "LightSettingPage");
    if (!wasOpen)
        BackToSettingPage<LightSettingPage>(_openLight, &LightSettingPage::ClosePage,
                                            "LightSettingPage.ClosePage");
}
void HomePageCtrl::ShowSafetySettingPage() {
    const bool wasOpen = static_cast<bool>(_openSafety);
    OpenSettingSubPage(_openSafety, safetySettingPage, "SafetySettingPage");
    if (!wasOpen)
        BackToSettingPage<SafetySettingPage>(_openSafety, &SafetySettingPage::ClosePage,
                                             "SafetySettingPage.ClosePage");
}

void HomePageCtrl::ShowScheduleSettingPage() {
    auto refresh = Guard([this] {
        // The path is chosen when the schedule page closes, not when it opens, because the link
        // may have changed in between. Cloud without BLE reads the cloud copy; otherwise the
        // device is asked.
        if (UsesRelay()) {
            RefreshHomeScheduleFromWifi();
        } else if (auto* comm = BLECommunicationManager::Instance()) {
            comm->ReadScheduleTasks(nullptr);
        }
    });
    // The schedule page of the home bundle; a home template without one keeps its stand-in.
    auto* res = Managers::LoadRes::Instance();
    auto made =
        res ? res->LoadAsset<Runtime::Template>(ScheduleSettingPage::BUNDLE, ScheduleSettingPage::TEMPLATE)
            : nullptr;
    if (!made) {
        // The fallback passes the same refresh as onClosed, so the home schedule is read again on
        // either route.
        OpenSettingSubPage(_openSchedule, scheduleSettingPage, "ScheduleSettingPage", refresh);
        return;
    }
    waitLockTime = 0.0f;
    if (_openSchedule)
        return;
    Runtime::Object* object = made->Instantiate(&GetObject());
    auto* page = object ? object->GetComponent<ScheduleSettingPage>() : nullptr;
    if (!page) {
        _log.Error("定时任务页面模板缺失");
        // The instance is already attached to this page, so it is destroyed rather than left
        // behind without its component.
        if (object)
            Runtime::Object::Destroy(object);
        return;
    }
    _openSchedule = object->Weak();
    page->OnPageClosed = refresh;
    // Guarded by the schedule page, whose raw pointer the callback holds; a back key pressed after
    // it is gone then does nothing.
    if (auto* ui = UIManager::Instance())
        ui->backAction = UIManager::BackAction(page->Guard([page] { page->ClosePage(); }),
                                               "ScheduleSettingPage.ClosePage");
}

void HomePageCtrl::EnterMessagePage() {
    OpenSettingSubPage(_openMessage, messagePage, "MessageTypeListPage");
}

void HomePageCtrl::EnterWifiPage() {
    auto* data = DataManager::Instance();
    if (!data || !data->hasBluetooth) {
        ToastUI::Show(NEEDS_BLUETOOTH_TOAST);
        return;
    }
    // Opening the WiFi page does not count as activity for the idle lock.
    auto* source = setWifiPage.Get();
    if (_openWifi || !source)
        return;
    auto* page = Runtime::ObjectCloner::Clone(*source, &GetObject());
    auto* wifi = page->GetComponent<SetWifiPage>();
    if (!wifi) {
        _log.Error("子页面模板缺失: SetWifiPage");
        // The component can only be looked up on the clone, so a clone without it is removed again
        // before it is shown or recorded.
        Runtime::Object::Destroy(page);
        return;
    }
    page->SetActive(true);
    _openWifi = page->Weak();
    wifi->Init(nullptr, SetWifiPage::FROM_HOME_PAGE);
}

void HomePageCtrl::EnterMoreSettingPage() {
    waitLockTime = 0.0f;
    // The session receives the current selection before the device page opens, so both start from
    // the same device.
    if (auto* data = DataManager::Instance(); data && selectedDevice)
        data->selectedDevice = *selectedDevice;
    if (auto* ui = UIManager::Instance())
        ui->OpenPage(UIManager::PageName::deviceInfoPage, {}, false);
}

void HomePageCtrl::EnterRankingPage() {
    if (auto* ui = UIManager::Instance())
        ui->OpenPage(UIManager::PageName::rankPage, {}, false);
}

void HomePageCtrl::EnterSelfPage() {
    if (auto* ui = UIManager::Instance())
        ui->OpenPage(UIManager::PageName::selfPage, {}, false);
}

void HomePageCtrl::EnterVideoPage() {
    waitLockTime = 0.0f;
    if (auto* ui = UIManager::Instance())
        ui->OpenPage(UIManager::PageName::videoPage, {}, false);
}

// ---------------------------------------------------------------- pull-to-refresh

void HomePageCtrl::OnPullRefreshBeginDrag() {
    if (isRefreshing)
        return;
    auto* scroll = normalScrollRect.Get();
    // Whether the pull began at the top is decided once, at the start of the drag. The 0.999 limit
    // allows for rounding in the scroll position, and a template without a scroll view counts as
    // being at the top.
    isPullingAtTop = !scroll || scroll->VerticalNormalizedPosition() >= 0.999f;
    pullDistance = 0.0f;
}

void HomePageCtrl::OnPullRefreshDrag(float deltaY) {
    if (isRefreshing)
        return;
    // Only negative steps add up, and positive ones are not subtracted: -50, +20, -70 gives 120,
    // which just reaches PULL_TRIGGER_DISTANCE.
    if (deltaY < 0.0f && isPullingAtTop)
        pullDistance += -deltaY;
}

void HomePageCtrl::OnPullRefreshEndDrag() {
    if (isRefreshing)
        return;
    if (pullDistance >= PULL_TRIGGER_DISTANCE) {
        TriggerPullRefresh();
    } else {
        pullDistance = 0.0f;
    }
    isPullingAtTop = false;
}

void HomePageCtrl::TriggerPullRefresh() {
    // Set before Rebuild so that further drag events on this page are ignored and cannot start a
    // second refresh.
    isRefreshing = true;
    Rebuild();
}

} // namespace Zove::UI::Pages
