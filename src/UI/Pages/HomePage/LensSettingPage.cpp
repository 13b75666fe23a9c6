/*
 * Drives the page where a distance is picked on a ruler and the aiming laser is toggled. Opening
 * it reads the device in a chain, distance first and then laser, or takes the stored configuration
 * when only the cloud path applies. Moving the ruler changes the selected value; coming to rest
 * writes it, and the outcome either makes it the current value or rolls it back. Distances are
 * held in metres, with feet used only for the ruler and the text. Confirm and Cancel both leave
 * through ClosePage, which acts once.
 */
#include "UI/Pages/HomePage/LensSettingPage.h"

#include "Bluetooth/BLECommunicationManager.h"
#include "Core/Loom.h"
#include "Managers/DataBase/JsonRecord.h"
#include "Managers/DataBase/ReplyRecords.h"
#include "Managers/DataBase/UserRecords.h"
#include "Network/CloudApi.h"
#include "Network/NetworkCtrl.h"
#include "Network/ResponseCodeHandler.h"
#include "Runtime/Object.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"
#include "Session/DataManager.h"
#include "UI/Components/SlideSelector.h"
#include "UI/Pages/HomePage/HomePageCtrl.h"
#include "UI/UIManager.h"
#include "Utils/NumberText.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <exception>

namespace Zove::UI::Pages {

namespace {

using Bluetooth::BLECommunicationManager;
using Components::SlideSelector;
using Core::Loom;
using Managers::DataManager;
using namespace Bluetooth::Protocol;

} // namespace

// The cap matters at the top of the range: 6.0 m is 19.685 ft, which would round to 20 but is
// shown as 19. In the middle, 4.0 m is 13.12 ft and shows as 13.
int LensSettingPage::FeetShown(float metres) {
    const float feet = metres * FEET_PER_METRE;
    return static_cast<int>(std::min<long long>(Utils::NumberText::RoundHalfEven(feet), MAX_FEET_SHOWN));
}

// Rounds instead of truncating, so 15 ft, held as 4.572 m, gives 45.72 and is sent as 46. The
// clamp comes before the cast because a negative or very large value would otherwise wrap in 16
// bits.
uint16_t LensSettingPage::Tenths(float metres) {
    const long long tenths = Utils::NumberText::RoundHalfEven(metres * 10.0f);
    return static_cast<uint16_t>(std::clamp<long long>(tenths, 0, 65535));
}

// The factor 0.25 is one over the 4 m between MIN_LENS_VALUE and MAX_LENS_VALUE, so it has to
// change with them. 4.0 m gives t = 0.5 and a height of 256; distances outside the range stop at
// 231 or 281.
float LensSettingPage::IconHeight(float metres) {
    const float t = std::clamp((metres - MIN_LENS_VALUE) * 0.25f, 0.0f, 1.0f);
    return MIN_LENS_Y + t * (MAX_LENS_Y - MIN_LENS_Y);
}

std::string LensSettingPage::DistanceText(float metres, int unit) {
    return unit == 0 ? fmt::format("{:.1f}m", metres) : fmt::format("{}ft", FeetShown(metres));
}

// Any stored unit other than 0 counts as imperial. The unit is settled before InitLensSettingPage,
// because that draws the unit marks at once and, on the cloud path, the text and ruler too.
void LensSettingPage::Start() {
    BindButtonEvents();
    if (auto* data = DataManager::Instance())
        nowUnit = data->userInfo.unit_system == 0 ? 0 : 1;
    InitLensSettingPage();
}

// Also covers a page that is torn down without passing through ClosePage.
void LensSettingPage::OnDestroy() {
    UnregisterBluetoothCallbacks();
    _rulerSubscriptions.clear();
    _busy.Release();
}

void LensSettingPage::BindButtonEvents() {
    // The handler type is left open because OnConfirmButtonClick returns a Task while the other
    // handlers return void.
    auto bind = [this](const Runtime::WeakRef<Runtime::Button>& button, auto method) {
        if (auto* b = button.Get()) {
            // Clearing first leaves one handler per button when binding is repeated; otherwise one
            // click on the laser button would run its toggle twice.
            b->onClick.RemoveAllListeners();
            b->onClick.AddListener(Guard([this, method] { (this->*method)(); }));
        }
    };
    bind(vllButton, &LensSettingPage::OnVllButtonClick);
    bind(confirmButton, &LensSettingPage::OnConfirmButtonClick);
    bind(cancelButton, &LensSettingPage::OnCancelButtonClick);
    bind(switchUnitButton, &LensSettingPage::OnSwitchUnitButtonClick);
    _rulerSubscriptions.clear();
    // The rulers work as a pair, metres at index 0 and feet at index 1. With fewer than two, none
    // is wired here and UpdateSlideSelectorValue shows none.
    if (slideSelectors.size() < 2)
        return;
    // Both rulers share the same handlers; OnLensValueChanged tells metres from feet by nowUnit,
    // not by which ruler reported.
    for (auto& ruler : slideSelectors) {
        auto* s = ruler.Get();
        if (!s)
            continue;
        _rulerSubscriptions.push_back(
            s->OnValueChanged.Subscribe(Guard([this](float v) { OnLensValueChanged(v); })));
        _rulerSubscriptions.push_back(
            s->OnValueSelected.Subscribe(Guard([this](float v) { OnLensValueSelected(v); })));
    }
}

// Subscribes before reading, so that an answer finds its handler in place. The unit marks depend
// on nothing from the device and are drawn without waiting.
void LensSettingPage::InitLensSettingPage() {
    RegisterBluetoothCallbacks();
    UpdateUnitUI();
    ReadLensAndVllSettings();
}

void LensSettingPage::RegisterBluetoothCallbacks() {
    auto* comm = BLECommunicationManager::Instance();
    if (!comm)
        return;
    // Dropping the old subscriptions first keeps a repeated call from handling each answer twice.
    _subscriptions.clear();
    _isSettingPageActive = true;
    _subscriptions.push_back(comm->OnDistanceControlReceived.Subscribe(
        Guard([this](const DistanceControl& c) { OnDistanceControlReceived(c); })));
    _subscriptions.push_back(comm->OnVisibleLaserControlReceived.Subscribe(
        Guard([this](const VisibleLaserControl& c) { OnVisibleLaserControlReceived(c); })));
}

// Lowering the flag also silences answers already queued for the main thread, since they test it
// when they run. The flag is static, so it is shared by all instances of this page.
void LensSettingPage::UnregisterBluetoothCallbacks() {
    _subscriptions.clear();
    _isSettingPageActive = false;
}

// ---------------------------------------------------------------- reading

void LensSettingPage::ReadLensAndVllSettings() {
    if (SettingPath::CloudOnly()) {
        LoadSettingsFromConfig();
        return;
    }
    auto* comm = BLECommunicationManager::Instance();
    if (!comm)
        return;
    // One overlay spans both reads: the distance answer asks for the laser state, and the laser
    // answer hides the overlay.
    _readBusy = _busy.Show(SettingPath::Busy::ForCommand{});
    comm->ReadDistanceControl(nullptr);
}

void LensSettingPage::OnDistanceControlReceived(const DistanceControl& control) {
    // The record is captured by value because the queued work may run after the caller's reference
    // has ended.
    Loom::QueueOnMainThread(Guard([this, control] {
        if (!_isSettingPageActive)
            return;
        // The aim half: what the page writes to both halves.
        const float metres = static_cast<float>(control.AimDistance) * 0.1f;
        _log.Info("读取到距离: 检测{}米, 瞄准{}米", static_cast<float>(control.DetectionDistance) * 0.1f,
                  metres);
        // Current is the last value known to be on the device, selected is what the ruler stands
        // at, and original is what Cancel restores. A report of 35 sets all three to 3.5 m. Any
        // report that arrives while the page is active does this, not just the first.
        currentLensValue = selectedLensValue = originalLensValue = metres;
        // Nothing is redrawn yet; UpdateUI runs on the laser answer, so distance and laser appear
        // together.
        if (auto* comm = BLECommunicationManager::Instance())
            comm->ReadVisibleLaserControl(nullptr);
    }));
}

void LensSettingPage::OnVisibleLaserControlReceived(const VisibleLaserControl& control) {
    Loom::QueueOnMainThread(Guard([this, control] {
        if (!_isSettingPageActive)
            return;
        SettingPath::BusyHold::Hide(_readBusy);
        vllEnabled = control.Enable;
        UpdateUI();
    }));
}

void LensSettingPage::LoadSettingsFromConfig() {
    auto* data = DataManager::Instance();
    // Mixing a member with a fresh object makes the result a copy, kept alive by the reference.
    // Without a data manager the fallbacks below apply and the page is still drawn.
    const auto& config = data ? data->deviceConfig : Managers::DeviceConfig{};
    // This path takes the detection half while the BLE path takes the aim half; the page itself
    // writes the same value to both.
    const float metres = static_cast<float>(config.detection_distance.value_or(0)) * 0.1f;
    currentLensValue = selectedLensValue = originalLensValue = metres;
    vllEnabled = config.laser_visible_enable.value_or(false);
    UpdateUI();
}

// ---------------------------------------------------------------- drawing

void LensSettingPage::UpdateUI() {
    UpdateLensText();
    UpdateLensIconPosition();
    UpdateVllButton();
    UpdateSlideSelectorValue();
}

void LensSettingPage::UpdateLensText() {
    if (auto* t = lensText.Get())
        t->text = DistanceText(selectedLensValue, nowUnit);
}

void LensSettingPage::UpdateLensIconPosition() {
    if (auto* rect = lensIconRectTransform.Get())
        rect->SetSizeWithCurrentAnchors(Runtime::RectTransform::Axis::Vertical,
                                        IconHeight(selectedLensValue));
}

void LensSettingPage::UpdateVllButton() {
    auto* b = vllButton.Get();
    if (!b || vllButtonSprites.size() < 2)
        return;
    // Sprite 0 stands for off and sprite 1 for on.
    if (auto* image = b->GetComponent<Runtime::Image>())
        image->sprite = vllButtonSprites[vllEnabled ? 1 : 0];
}

void LensSettingPage::UpdateSlideSelectorValue() {
    if (slideSelectors.size() < 2)
        return;
    auto* metres = slideSelectors[0].Get();
    auto* feet = slideSelectors[1].Get();
    if (nowUnit == 0) {
        if (feet)
            feet->GetObject().SetActive(false);
        if (metres) {
            metres->GetObject().SetActive(true);
            metres->DefaultValue = selectedLensValue;
            metres->Initialize();
        }
    } else {
        if (metres)
            metres->GetObject().SetActive(false);
        if (feet) {
            feet->GetObject().SetActive(true);
            // The feet ruler starts on a whole foot while selectedLensValue keeps the exact
            // metres: 3.0 m puts the ruler at 10, yet the held value stays 3.0 until the ruler
            // reports a change.
            feet->DefaultValue = static_cast<float>(FeetShown(selectedLensValue));
            feet->Initialize();
        }
    }
}

void LensSettingPage::UpdateUnitUI() {
    if (unitStateIcons.size() < 4)
        return;
    for (auto& mark : unitStateIcons)
        if (auto* o = mark.Get())
            o->SetActive(false);
    // Marks 1 and 2 belong to metric, 3 and 0 to imperial. All four were switched off above, so
    // the previous unit need not be known.
    for (size_t i : nowUnit == 0 ? std::vector<size_t>{1, 2} : std::vector<size_t>{3, 0})
        if (auto* o = unitStateIcons[i].Get())
            o->SetActive(true);
}

// ---------------------------------------------------------------- the user's actions

void LensSettingPage::OnLensValueChanged(float value) {
    if (nowUnit != 0)
        value = MetresFromFeet(value);
    // The limits are in metres, so feet must be converted before the clamp. 19 ft becomes 5.79 m
    // and passes; 6 ft becomes 1.83 m and is raised to 2.0.
    selectedLensValue = std::clamp(value, MIN_LENS_VALUE, MAX_LENS_VALUE);
    UpdateLensText();
    UpdateLensIconPosition();
}

// The value given here is only logged. What is sent is selectedLensValue, as the last change event
// left it after conversion and clamping.
void LensSettingPage::OnLensValueSelected(float value) {
    _log.Info("标尺停止: {}", value);
    SendLensSettingToDeviceAsync();
}

void LensSettingPage::SendLensSettingToDeviceAsync() {
    // The tenths are fixed here and travel with the callback, so the stored configuration receives
    // the number that was sent even if the ruler moves before the answer.
    const uint16_t tenths = Tenths(selectedLensValue);
    _log.Info("设置距离: {}分米", tenths);
    WriteDistance(
        tenths, [this, tenths](bool ok, bool overBle) { OnDistanceWritten(ok, tenths, overBle); }, false);
}

// The write is handed over in two forms, a command with its raw bytes and a call on the BLE
// manager. The done callback receives whether the write succeeded and whether it went over BLE.
void LensSettingPage::WriteDistance(uint16_t tenths, std::function<void(bool, bool)> done, bool busyOverBle) {
    DistanceControl control;
    control.DetectionDistance = tenths;
    control.AimDistance = tenths;
    SettingPath::Write(*this, DISTANCE_COMMAND, control.ToBytes(),
                       [control](std::function<void(bool)> answer) {
                           if (auto* comm = BLECommunicationManager::Instance())
                               comm->WriteDistanceControl(control, std::move(answer));
                       },
                       std::move(done), {.hold = &_busy, .overBle = busyOverBle});
}

void LensSettingPage::OnDistanceWritten(bool ok, uint16_t tenths, bool overBle) {
    if (!ok) {
        _log.Error("距离设置失败");
        // Falls back to the last value known to be on the device. The full redraw is needed
        // because the ruler has to move back as well as the text and icon.
        selectedLensValue = currentLensValue;
        UpdateUI();
        return;
    }
    currentLensValue = selectedLensValue;
    if (auto* data = DataManager::Instance()) {
        data->deviceConfig.detection_distance = tenths;
        data->deviceConfig.aim_distance = tenths;
        // The local copy is updated for either path, but only a BLE write is followed by an upload
        // of the configuration.
        if (overBle)
            data->SyncDeviceConfigToServer();
    }
}

void LensSettingPage::OnVllButtonClick() {
    // The new state stays in a local until the write succeeds, so a failure needs no rollback and
    // the button keeps its sprite.
    const bool on = !vllEnabled;
    VisibleLaserControl control;
    control.Enable = on;
    SettingPath::Write(
        *this, LASER_COMMAND, control.ToBytes(),
        [control](std::function<void(bool)> done) {
            if (auto* comm = BLECommunicationManager::Instance())
                comm->WriteVisibleLaserControl(control, std::move(done));
        },
        [this, on](bool ok, bool overBle) { OnLaserWritten(ok, on, overBle); },
        {.hold = &_busy, .overBle = false});
}

void LensSettingPage::OnLaserWritten(bool ok, bool on, bool overBle) {
    if (!ok) {
        _log.Error("瞄准激光设置失败");
        return;
    }
    vllEnabled = on;
    UpdateVllButton();
    if (auto* data = DataManager::Instance()) {
        data->deviceConfig.laser_visible_enable = on;
        if (overBle)
            data->SyncDeviceConfigToServer();
    }
}

// Changes the unit locally; the upload waits for Confirm, and Cancel does not switch it back. The
// icon is left alone because the distance in metres is unchanged.
void LensSettingPage::OnSwitchUnitButtonClick() {
    nowUnit = nowUnit == 0 ? 1 : 0;
    if (auto* data = DataManager::Instance())
        data->userInfo.unit_system = nowUnit;
    UpdateUnitUI();
    UpdateLensText();
    UpdateSlideSelectorValue();
}

// Closes whether or not the upload worked. The distance needs no sending here, since each stop of
// the ruler has already started its own write.
Runtime::Task<> LensSettingPage::OnConfirmButtonClick() {
    co_await UpdateUnitSystemToServer();
    ClosePage();
}

Runtime::Task<> LensSettingPage::UpdateUnitSystemToServer() {
    auto* network = Network::NetworkCtrl::Instance();
    auto* data = DataManager::Instance();
    if (!network || !data)
        co_return;
    // Catching here lets OnConfirmButtonClick go on to close the page after a failed request.
    try {
        Managers::UnitRequest request;
        request.unit_system = data->userInfo.unit_system;
        const auto response = co_await network->Put<Managers::ResponseModels::NoDataResponse>(
            Network::CloudApi::USER_UNIT_SYSTEM, nlohmann::json(Managers::JsonRecord::ToJson(request)));
        Network::ResponseCodeHandler::HandleResponse<Managers::ResponseModels::NoDataResponse>(
            response, [this](const Managers::ResponseModels::NoDataResponse&) { _log.Info("单位制已上传"); });
    } catch (const std::exception& e) {
        _log.Error(std::string("上传单位制异常: ") + e.what());
    }
}

void LensSettingPage::OnCancelButtonClick() {
    // The tolerance is a tenth of the 0.1 m step that is written: an untouched distance closes at
    // once, while a change of one step goes on to restore the original.
    if (std::fabs(selectedLensValue - originalLensValue) < 0.01f) {
        ClosePage();
        return;
    }
    const uint16_t tenths = Tenths(originalLensValue);
    _log.Info("取消设置，恢复距离: {}分米", tenths);
    // Without a link the command layer refuses (toast "100081", overlay hidden) and the page stays.
    WriteDistance(
        tenths, [this, tenths](bool ok, bool overBle) { OnRestored(ok, tenths, overBle); }, true);
}

// Once an answer arrives the page closes either way, so nothing is redrawn. On failure the stored
// configuration is left as it was.
void LensSettingPage::OnRestored(bool ok, uint16_t tenths, bool overBle) {
    if (ok) {
        currentLensValue = selectedLensValue = originalLensValue;
        if (auto* data = DataManager::Instance()) {
            data->deviceConfig.detection_distance = tenths;
            data->deviceConfig.aim_distance = tenths;
            if (overBle)
                data->SyncDeviceConfigToServer();
        }
    } else {
        _log.Error("恢复距离失败");
    }
    ClosePage();
}

// ---------------------------------------------------------------- closing

void LensSettingPage::NotifyHomePageRefresh() {
    if (auto* home = HomePageCtrl::Instance())
        home->RefreshLensControl();
}

void LensSettingPage::ClosePage() {
    // Confirm and Cancel both get here after waiting for an answer, so a second call is possible;
    // it must not destroy the page or refresh the home page again.
    if (_closed)
        return;
    _closed = true;
    _busy.Release();
    UnregisterBluetoothCallbacks();
    NotifyHomePageRefresh();
    // Nothing below reads a member of this page, and added steps that need one belong above this
    // line.
    Runtime::Object::Destroy(&GetObject());
    if (auto* ui = UIManager::Instance())
        ui->ClearBackAction();
}

} // namespace Zove::UI::Pages
