/*
 * Shows and changes the detection angle and the aiming laser, over BLE or through the cloud. Over
 * BLE the reads are chained: the angle report stores the angle, a delayed laser read follows, and
 * its report draws the page; in cloud-only mode the stored config is drawn at once. selectedAngle
 * is what is shown, currentAngle the last angle read or accepted, and originalAngle what Cancel
 * writes back. Writes go through SettingPath, whose answer updates the stored config. Confirm and
 * Cancel both end in ClosePage, which drops the subscriptions, refreshes the home page and
 * destroys this object.
 */
#include "UI/Pages/HomePage/FovSettingPage.h"

#include "Bluetooth/BLECommunicationManager.h"
#include "Core/Loom.h"
#include "Managers/LanguageManager.h"
#include "Runtime/Object.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/Text.h"
#include "Session/DataManager.h"
#include "UI/Pages/HomePage/HomePageCtrl.h"
#include "UI/UIManager.h"

#include <fmt/format.h>

#include <algorithm>

namespace Zove::UI::Pages {

namespace {

using Bluetooth::BLECommunicationManager;
using Core::Loom;
using Managers::DataManager;
using namespace Bluetooth::Protocol;

// Colour 0 is the normal look and 1 the selected one; with fewer than two colours the graphic
// keeps the colour it has.
void SetColor(Runtime::Graphic* graphic, const std::vector<Runtime::Color>& colors, bool selected) {
    if (graphic && colors.size() >= 2)
        graphic->color = colors[selected ? 1 : 0];
}

} // namespace

// Stays in integers, so no float error can tip a half the wrong way. A rest above 5 rounds up (449
// gives 45), and a rest of exactly 5 does so only when the whole part is odd.
int FovSettingPage::WholeDegrees(uint16_t tenths) {
    const int whole = tenths / 10;
    const int rest = tenths % 10;
    return rest > 5 || (rest == 5 && whole % 2 == 1) ? whole + 1 : whole;
}

int FovSettingPage::IconIndex(int angle, int count) {
    if (count <= 0)
        return -1;
    if (angle < 30)
        return 0;
    // Each 15 degrees from 30 is one sprite: 30 gives 0, 45 gives 1, 90 gives 4. Wider angles, or
    // a short sprite list, stop at the last sprite.
    return std::min(angle / 15 - 2, count - 1);
}

std::string FovSettingPage::HintText(const std::string& pattern, int angle) {
    // These are the angles less than 15 degrees away from 90, where the division below would give
    // 0%.
    if (angle >= 76 && angle <= 104)
        return {};
    // Divides before multiplying, so the figure moves in steps of ten: 30 gives 60 / 15 * 10 = 40,
    // and 70 gives 20 / 15 * 10 = 10. Above 104 degrees it turns negative, with 105 giving -10.
    const int n = (90 - angle) / 15 * 10;
    std::string text = pattern;
    const auto at = text.find("{0}");
    if (at != std::string::npos)
        text.replace(at, 3, fmt::format("{}%", n));
    return text;
}

void FovSettingPage::Start() {
    BindButtonEvents();
    // The hint pattern must be loaded before InitFovSettingPage, because the cloud-only path draws
    // the page within that call. Without a language manager the pattern stays empty and so does
    // the hint.
    if (auto* languages = Managers::LanguageManager::Instance())
        improvementTextStr = languages->GetLanguage(HINT_KEY);
    InitFovSettingPage();
}

void FovSettingPage::OnDestroy() {
    // Also when the home page goes with its children: the flag must never outlive the page.
    UnregisterBluetoothCallbacks();
    _busy.Release();
}

void FovSettingPage::BindButtonEvents() {
    // Buttons and angles are paired by position, so the shorter list sets the limit: a sixth
    // button would get no listener, and a missing one leaves its angle without a button.
    const size_t count = std::min(fovSettingButtons.size(), angleValues.size());
    for (size_t i = 0; i < count; ++i) {
        if (auto* b = fovSettingButtons[i].Get()) {
            // Old listeners go first, so binding again does not make one click write twice.
            b->onClick.RemoveAllListeners();
            const int angle = angleValues[i];
            b->onClick.AddListener(Guard([this, angle] { OnAngleButtonClick(angle); }));
        }
    }
    auto bind = [this](const Runtime::WeakRef<Runtime::Button>& button, void (FovSettingPage::*method)()) {
        if (auto* b = button.Get()) {
            b->onClick.RemoveAllListeners();
            b->onClick.AddListener(Guard([this, method] { (this->*method)(); }));
        }
    };
    bind(vllButton, &FovSettingPage::OnVllButtonClick);
    bind(confirmButton, &FovSettingPage::OnConfirmButtonClick);
    bind(cancelButton, &FovSettingPage::OnCancelButtonClick);
}

void FovSettingPage::InitFovSettingPage() {
    RegisterBluetoothCallbacks();
    ReadAngleAndVllSettings();
}

void FovSettingPage::RegisterBluetoothCallbacks() {
    auto* comm = BLECommunicationManager::Instance();
    if (!comm)
        return;
    // Earlier subscriptions are dropped first, so a second call does not handle each report twice.
    _subscriptions.clear();
    _isSettingPageActive = true;
    _subscriptions.push_back(comm->OnAngleControlReceived.Subscribe(
        Guard([this](const AngleControl& c) { OnAngleControlReceived(c); })));
    _subscriptions.push_back(comm->OnVisibleLaserControlReceived.Subscribe(
        Guard([this](const VisibleLaserControl& c) { OnVisibleLaserControlReceived(c); })));
}

void FovSettingPage::UnregisterBluetoothCallbacks() {
    _subscriptions.clear();
    _isSettingPageActive = false;
}

// ---------------------------------------------------------------- reading

void FovSettingPage::ReadAngleAndVllSettings() {
    // In cloud-only mode no BLE read is sent; the page shows the stored config and raises no
    // overlay.
    if (SettingPath::CloudOnly()) {
        LoadSettingsFromConfig();
        return;
    }
    auto* comm = BLECommunicationManager::Instance();
    if (!comm)
        return;
    // The overlay raised here is kept in _readBusy until the laser report, which ends the chain of
    // two reads. If that report never comes, ClosePage or OnDestroy releases it through _busy.
    _readBusy = _busy.Show(SettingPath::Busy::ForCommand{});
    isLoading = true;
    comm->ReadAngleControl(nullptr);
}

void FovSettingPage::OnAngleControlReceived(const AngleControl& control) {
    Loom::QueueOnMainThread(Guard([this, control] {
        // Checked again on the main thread, since the page may have closed while this was queued.
        if (!_isSettingPageActive)
            return;
        const int angle = WholeDegrees(control.AngleRange);
        _log.Info("读取到视场角: {}度", angle);
        // All three angles start equal, so Cancel has nothing to write back until another angle is
        // picked. Nothing is drawn yet; the laser report does that.
        currentAngle = selectedAngle = originalAngle = angle;
        // The laser is asked for 0.2 seconds after the angle was handled, so the two reads do not
        // go out together.
        Loom::QueueOnMainThread(Guard([this] { ReadVisibleLaserControl(); }), 0.2f);
    }));
}

void FovSettingPage::ReadVisibleLaserControl() {
    if (auto* comm = BLECommunicationManager::Instance())
        comm->ReadVisibleLaserControl(nullptr);
}

void FovSettingPage::OnVisibleLaserControlReceived(const VisibleLaserControl& control) {
    if (!_isSettingPageActive)
        return;
    SettingPath::BusyHold::Hide(_readBusy);
    isLoading = false;
    vllEnabled = control.Enable;
    UpdateUI();
}

void FovSettingPage::LoadSettingsFromConfig() {
    auto* data = DataManager::Instance();
    // The conditional makes a temporary config in both cases, a copy of the stored one or a
    // default one, and the reference keeps it alive to the end of the method.
    const auto& config = data ? data->deviceConfig : Managers::DeviceConfig{};
    // The stored angle is in tenths and its fraction is cut off here, so 455 gives 45. A missing
    // angle reads as 0.
    const int angle = config.fov_angle ? static_cast<int>(static_cast<float>(*config.fov_angle) * 0.1f) : 0;
    currentAngle = selectedAngle = originalAngle = angle;
    vllEnabled = config.laser_visible_enable.value_or(false);
    UpdateUI();
}

// ---------------------------------------------------------------- drawing

void FovSettingPage::UpdateUI() {
    if (auto* t = fovText.Get())
        t->text = fmt::format("{}°", selectedAngle);
    UpdateFovIcon(selectedAngle);
    UpdateImprovementText();
    UpdateButtonSelection(selectedAngle);
    UpdateVllButton();
}

void FovSettingPage::UpdateFovIcon(int angle) {
    const int index = IconIndex(angle, static_cast<int>(fovIconSprites.size()));
    if (auto* icon = fovIcon.Get(); icon && index >= 0)
        icon->sprite = fovIconSprites[static_cast<size_t>(index)];
}

void FovSettingPage::UpdateImprovementText() {
    if (auto* t = improvementText.Get())
        t->text = HintText(improvementTextStr, selectedAngle);
}

void FovSettingPage::UpdateButtonSelection(int angle) {
    const size_t count = std::min(fovSettingButtons.size(), angleValues.size());
    for (size_t i = 0; i < count; ++i) {
        auto* b = fovSettingButtons[i].Get();
        if (!b)
            continue;
        // Only an exact match is highlighted: a device reporting 50 degrees leaves the five steps
        // unselected.
        const bool selected = angleValues[i] == angle;
        SetColor(b->GetComponent<Runtime::Image>(), buttonBgColors, selected);
        SetColor(b->GetObject().GetComponentInChildren<Runtime::Text>(true), buttonFontColors, selected);
    }
}

void FovSettingPage::UpdateVllButton() {
    auto* b = vllButton.Get();
    if (!b || vllButtonSprites.size() < 2)
        return;
    if (auto* image = b->GetComponent<Runtime::Image>())
        image->sprite = vllButtonSprites[vllEnabled ? 1 : 0];
}

// ---------------------------------------------------------------- the user's actions

void FovSettingPage::OnAngleButtonClick(int angle) {
    // The choice is drawn before the answer arrives; currentAngle keeps the last accepted angle
    // for a fall back. With 30 current, a click on 60 shows 60 at once, sends 600, and returns to
    // 30 if the write fails.
    selectedAngle = angle;
    UpdateUI();
    AngleControl control;
    control.AngleRange = static_cast<uint16_t>(angle * 10);
    _log.Info("设置视场角: {}度", angle);
    WriteAngle(
        control, [this](bool ok, bool overBle) { OnAngleWritten(ok, overBle); }, false);
}

void FovSettingPage::WriteAngle(AngleControl control, std::function<void(bool, bool)> done,
                                bool busyOverBle) {
    // SettingPath gets the command both as bytes and as a BLE writer, and tells done whether the
    // write succeeded and whether it went over BLE.
    SettingPath::Write(*this, ANGLE_COMMAND, control.ToBytes(),
                       [control](std::function<void(bool)> answer) {
                           if (auto* comm = BLECommunicationManager::Instance())
                               comm->WriteAngleControl(control, std::move(answer));
                       },
                       std::move(done), {.hold = &_busy, .overBle = busyOverBle});
}

void FovSettingPage::OnAngleWritten(bool ok, bool overBle) {
    if (!ok) {
        _log.Error("视场角设置失败");
        selectedAngle = currentAngle;
        UpdateUI();
        return;
    }
    currentAngle = selectedAngle;
    if (auto* data = DataManager::Instance()) {
        data->deviceConfig.fov_angle = selectedAngle * 10;
        // Only a write that went over BLE is followed by a sync of the config to the server.
        if (overBle)
            data->SyncDeviceConfigToServer();
    }
}

void FovSettingPage::OnVllButtonClick() {
    // Unlike the angle, the laser button keeps its old look until the write succeeds, so a failure
    // has nothing to undo.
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

void FovSettingPage::OnLaserWritten(bool ok, bool on, bool overBle) {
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

void FovSettingPage::OnConfirmButtonClick() {
    ClosePage();
}

void FovSettingPage::OnCancelButtonClick() {
    // Nothing differs from the angle found at opening, so the page closes without a write.
    if (selectedAngle == originalAngle) {
        ClosePage();
        return;
    }
    AngleControl control;
    control.AngleRange = static_cast<uint16_t>(originalAngle * 10);
    _log.Info("取消设置，恢复视场角: {}度", originalAngle);
    // Without a link the command layer refuses (toast "100081", overlay hidden) and the page stays.
    WriteAngle(
        control, [this](bool ok, bool overBle) { OnRestored(ok, overBle); }, true);
}

void FovSettingPage::OnRestored(bool ok, bool overBle) {
    // The page closes after either answer. A failed restore leaves currentAngle and the stored
    // config at the last accepted angle.
    if (ok) {
        currentAngle = selectedAngle = originalAngle;
        if (auto* data = DataManager::Instance()) {
            data->deviceConfig.fov_angle = originalAngle * 10;
            if (overBle)
                data->SyncDeviceConfigToServer();
        }
    } else {
        _log.Error("恢复视场角失败");
    }
    ClosePage();
}

// ---------------------------------------------------------------- closing

void FovSettingPage::NotifyHomePageRefresh() {
    if (auto* home = HomePageCtrl::Instance())
        home->RefreshAngleControl();
}

void FovSettingPage::ClosePage() {
    // A second click or a late restore answer may ask again; the page is torn down and the home
    // page refreshed just once.
    if (_closed)
        return;
    _closed = true;
    // The active flag goes down before the home page is told to refresh, so that refresh no longer
    // finds this page marked as open.
    UnregisterBluetoothCallbacks();
    NotifyHomePageRefresh();
    // The read's overlay when it is still on its way, and any other this page still holds.
    _busy.Release();
    isLoading = false;
    Runtime::Object::Destroy(&GetObject());
    if (auto* ui = UIManager::Instance())
        ui->ClearBackAction();
}

} // namespace Zove::UI::Pages
