#include "UI/Pages/HomePage/HomePagePanels.h"

#include "Managers/LanguageManager.h"
#include "Runtime/Object.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Pages/HomePage/HomePageCtrl.h"

#include <fmt/format.h>

#include <cmath>
#include <ctime>

namespace Zove::UI::Pages {

namespace {

std::string Text(std::string_view key) {
    auto* language = Managers::LanguageManager::Instance();
    return language ? language->GetLanguage(key) : std::string(key);
}

void Set(const Runtime::WeakRef<Runtime::Text>& text, const std::string& value) {
    if (auto* t = text.Get())
        t->text = value;
}

void Show(const Runtime::WeakRef<Runtime::Object>& object, bool on) {
    if (auto* o = object.Get())
        o->SetActive(on);
}

constexpr const char* OFF_KEY = "100100";
constexpr const char* ON_KEY = "100099";
constexpr float FEET_PER_METRE = 3.28084f;

} // namespace

// ---------------------------------------------------------------- device controls

void HomePageDeviceCtrl::InitDeviceControl(bool enabled) {
    controlsEnabled = enabled;
    for (auto& button : deviceCtrlButtons)
        if (auto* b = button.Get())
            b->interactable = enabled;
    Repaint();
}

void HomePageDeviceCtrl::InitWrokMode(int mode) {
    workMode = mode;
    Repaint();
}

void HomePageDeviceCtrl::InitFovText(int degrees) {
    fovDegrees = degrees;
    Repaint();
}

void HomePageDeviceCtrl::InitLensText(float metres, int units) {
    lensMetres = metres;
    unitSystem = units;
    Repaint();
}

void HomePageDeviceCtrl::InitLightText(bool on) {
    lightOn = on;
    Repaint();
}

void HomePageDeviceCtrl::InitSafeText(bool on) {
    safeOn = on;
    Repaint();
}

void HomePageDeviceCtrl::ResetValues() {
    fovDegrees = 0;
    lensMetres = 0.0f;
    unitSystem = 0;
    lightOn = false;
    safeOn = false;
    Repaint();
}

void HomePageDeviceCtrl::Repaint() {
    Set(fovText, fovDegrees && *fovDegrees > 0 ? fmt::format("{}°", *fovDegrees) : "--");
    if (lensMetres && *lensMetres > 0.0f) {
        Set(lensText, unitSystem == 0 ? fmt::format("{:.1f}m", *lensMetres)
                                      : fmt::format("{:.1f}ft", *lensMetres * FEET_PER_METRE));
    } else {
        Set(lensText, "--");
    }
    Set(lightText, Text(lightOn.value_or(false) ? ON_KEY : OFF_KEY));
    Set(safeText, Text(safeOn.value_or(false) ? ON_KEY : OFF_KEY));
    Show(standbySelected, workMode == 0);
    Show(scanSelected, workMode == 1);
    Show(armedSelected, workMode == 2);
}

void HomePageDeviceCtrl::ModeTapped(int mode) {
    if (mode == workMode)
        return;
    if (auto* page = HomePageCtrl::Instance())
        page->SetWorkMode(mode);
}

void HomePageDeviceCtrl::OnStandbyClick() {
    ModeTapped(0);
}
void HomePageDeviceCtrl::OnScanClick() {
    ModeTapped(1);
}
void HomePageDeviceCtrl::OnArmedClick() {
    ModeTapped(2);
}

void HomePageDeviceCtrl::OnLockClick() {
    auto* page = HomePageCtrl::Instance();
    if (!page)
        return;
    Components::LoadingUI::Show();
    page->SetLock(!controlsEnabled);
}

// ---------------------------------------------------------------- link indicators

void HomePageDeviceState::UpdateDeviceState(bool hasBluetooth, bool hasWifi) {
    bluetoothShown = hasBluetooth;
    wifiShown = hasWifi;
    Repaint();
}

void HomePageDeviceState::OnStartScan() {
    scanning = true;
    Repaint();
}

void HomePageDeviceState::StopScan() {
    scanning = false;
    Repaint();
}

void HomePageDeviceState::Repaint() {
    Set(onlineStateText, Text(bluetoothShown || wifiShown ? "100098" : "100097"));
    Show(bluetoothStateIcon, bluetoothShown);
    Show(wifiStateIcon, wifiShown);
    Show(bluetoothSearchIcon, scanning && !bluetoothShown);
}

// ---------------------------------------------------------------- today's schedule

void HomePageSchedule::Init(std::vector<Bluetooth::Protocol::ScheduleTask> list) {
    tasks = std::move(list);
    UpdateScheduleDisplay();
}

std::string HomePageSchedule::TodayLine(const std::vector<Bluetooth::Protocol::ScheduleTask>& list,
                                        int weekday) {
    static constexpr uint8_t kBits[7] = {0x40, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20};
    std::string line;
    for (const auto& t : list) {
        if (!t.Enabled)
            continue;
        if (t.Repeat != 0 && (t.Repeat & kBits[weekday % 7]) == 0)
            continue;
        if (!line.empty())
            line += "  ";
        line += fmt::format("{:02}:{:02}-{:02}:{:02}", t.StartHour, t.StartMinute, t.EndHour, t.EndMinute);
    }
    return line;
}

void HomePageSchedule::UpdateScheduleDisplay() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string line = TodayLine(tasks, local.tm_wday);
    showsNoSchedule = line.empty();
    Set(scheduleText, line.empty() ? Text("100101") : line);
}

void HomePageSchedule::DisplayNoSchedule() {
    tasks.clear();
    showsNoSchedule = true;
    Set(scheduleText, Text("100101"));
}

} // namespace Zove::UI::Pages
