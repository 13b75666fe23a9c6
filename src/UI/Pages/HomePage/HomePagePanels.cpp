/*
 * Draws the home page's device controls, link indicators and schedule line. In the first two, a
 * setter stores its value in plain fields and a Repaint derives the widgets from them, so a new
 * value needs both a field and a place in Repaint. Mode and lock taps change no field here: they
 * go to HomePageCtrl, and the display follows once a setter is called. The schedule line picks one
 * task by the local clock, and only when asked, so it ages until the next update. Absent widgets
 * are skipped throughout.
 */
#include "UI/Pages/HomePage/HomePagePanels.h"

#include "Bluetooth/BluetoothManager.h"
#include "Managers/LanguageManager.h"
#include "Runtime/Object.h"
#include "Runtime/Tween/Tweens.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Components/SectorScanEffect.h"
#include "UI/Pages/HomePage/HomePageCtrl.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace Zove::UI::Pages {

namespace {

// Without a language manager the key itself is shown. An empty translation passes through
// unchanged, unlike in GetModeText, which puts a word in its place.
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
    PlayLockAnimation(enabled);
    // The lock button must be the first entry: the loop disables it with the rest and the next
    // step turns it back on. Without that, a locked panel could not be unlocked by a tap.
    for (auto& button : deviceCtrlButtons)
        if (auto* b = button.Get())
            b->interactable = enabled;
    // The lock button itself is always usable.
    if (!deviceCtrlButtons.empty())
        if (auto* b = deviceCtrlButtons.front().Get())
            b->interactable = true;
    controlsEnabled = enabled;
    Show(unlockedIcon, enabled);
    Show(lockedIcon, !enabled);
    // Locking wipes the values so that stale readings do not return on the next unlock. Mode -1
    // matches none of the three markers, so all of them go dark. Unlocking clears nothing.
    if (!enabled) {
        fovDegrees = 0;
        lensMetres = 0.0f;
        unitSystem = 0;
        lightOn = false;
        safeOn = false;
        workMode = -1;
    }
    Repaint();
}

// The two directions mirror each other: unlocking moves the padlock to 0 and then turns it to 180
// degrees, locking turns it back first and then moves it to -1.
void HomePageDeviceCtrl::PlayLockAnimation(bool isOn) {
    auto* padlock = lockImage.Get();
    if (!padlock)
        return;
    // A quick second toggle would otherwise leave two sequences driving the same rect.
    if (_lockTween)
        _lockTween->Kill();
    auto sequence = Runtime::Tweens::NewSequence();
    if (isOn) {
        sequence->Append(Runtime::Tweens::AnchorPosY(*padlock, 0.0f, 0.5))
            .Append(Runtime::Tweens::RotateY(*padlock, 180.0f, 0.8));
    } else {
        sequence->Append(Runtime::Tweens::RotateY(*padlock, 0.0f, 0.8))
            .Append(Runtime::Tweens::AnchorPosY(*padlock, -1.0f, 0.5));
    }
    // Ties the sequence to this component's lifetime, since it animates a widget that may go away
    // with it.
    sequence->Link(Liveness());
    _lockTween = sequence;
}

std::string HomePageDeviceCtrl::LensText(float metres, int units) {
    // Written as a negated comparison so that NaN also gives the placeholder, along with zero and
    // negative distances.
    if (!(metres > 0.0f))
        return "--";
    if (units == 0)
        return fmt::format("{:.1f}m", metres);
    const float feet = metres * FEET_PER_METRE;
    // Rounds first and caps afterwards: 3 m is 9.84 feet and shows as 10ft, while 6 m is 19.69,
    // rounds to 20 and shows as 19ft. Any unit value other than 0 ends up here.
    const int whole = std::min(static_cast<int>(std::nearbyint(feet)), MAX_FEET);
    return fmt::format("{}ft", whole);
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

// Unlike locking, this keeps the work mode and the enabled state, so the mode marker stays lit
// while the readings empty.
void HomePageDeviceCtrl::ResetValues() {
    fovDegrees = 0;
    lensMetres = 0.0f;
    unitSystem = 0;
    lightOn = false;
    safeOn = false;
    Repaint();
}

// An empty optional and a zero look the same here: both give the placeholder text and the
// placeholder colour.
void HomePageDeviceCtrl::Repaint() {
    const bool hasFov = fovDegrees && *fovDegrees > 0;
    const bool hasLens = lensMetres && *lensMetres > 0.0f;
    Set(fovText, hasFov ? fmt::format("{}°", *fovDegrees) : "--");
    Set(lensText, LensText(lensMetres.value_or(0.0f), unitSystem));
    if (valueColors.size() >= 2) {
        if (auto* t = fovText.Get())
            t->color = valueColors[hasFov ? 1 : 0];
        if (auto* t = lensText.Get())
            t->color = valueColors[hasLens ? 1 : 0];
    }
    if (auto* sector = bowenAni.Get()) {
        // The sector shows only in modes 1 and 2, but angle and distance are passed on even while
        // it is hidden, so it is up to date when it appears. A missing value leaves the last one
        // in place.
        sector->GetObject().SetActive(workMode == 1 || workMode == 2);
        if (hasFov)
            sector->SetAngle(static_cast<float>(*fovDegrees));
        if (hasLens)
            sector->SetDis(*lensMetres);
    }
    Set(lightText, Text(lightOn.value_or(false) ? ON_KEY : OFF_KEY));
    Set(safeText, Text(safeOn.value_or(false) ? ON_KEY : OFF_KEY));
    Show(standbySelected, workMode == 0);
    Show(scanSelected, workMode == 1);
    Show(armedSelected, workMode == 2);
}

// Tapping the current mode sends nothing. The field is left alone, so the marker moves only when
// InitWrokMode is called.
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
    // The page is looked up before the overlay goes up, because nothing in this method takes the
    // overlay down again.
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

// Leaves the scanning flag alone; the search icon waits for OnStartScan.
void HomePageDeviceState::ClickScan() {
    auto* bt = Bluetooth::BluetoothManager::Instance();
    if (!bt || bt->IsConnected())
        return;
    bt->ForceInitialize();
    bt->StartScan(10.0f);
}

void HomePageDeviceState::Repaint() {
    const bool online = bluetoothShown || wifiShown;
    Set(onlineStateText, Text(online ? "100098" : "100097"));
    if (auto* icon = onlineStateIcon.Get(); icon && onlineState.size() == 2)
        icon->sprite = onlineState[online ? 1 : 0];
    auto tint = [this](const Runtime::WeakRef<Runtime::Object>& icon, bool up) {
        // The list must hold exactly two colours; with any other size the icons keep their tint.
        if (stateBgColor.size() != 2)
            return;
        if (auto* image = icon.Get() ? icon.Get()->GetComponent<Runtime::Image>() : nullptr)
            image->color = stateBgColor[up ? 1 : 0];
    };
    tint(bluetoothStateIcon, bluetoothShown);
    tint(wifiStateIcon, wifiShown);
    // A live Bluetooth link hides the search icon without clearing the flag, so the icon returns
    // if the link drops before StopScan.
    Show(bluetoothSearchIcon, scanning && !bluetoothShown);
}

// ---------------------------------------------------------------- today's schedule

void HomePageSchedule::Init(std::vector<Bluetooth::Protocol::ScheduleTask> list) {
    tasks = std::move(list);
    UpdateScheduleDisplay();
}

// Input counts from Sunday, as tm_wday does, but the bits start at Monday: Monday is 0x01,
// Wednesday (3) is 0x04 and Sunday (0) is 0x40.
uint8_t HomePageSchedule::GetDayFlag(int dayOfWeek) {
    static constexpr uint8_t kBits[7] = {0x40, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20};
    return dayOfWeek >= 0 && dayOfWeek < 7 ? kBits[dayOfWeek] : 0;
}

// Drops tasks that are disabled, not due or already over, then keeps the start closest to now. At
// 10:00, a task from 09:30 to 11:00 is 30 minutes away and one starting at 10:20 is 20 away, so
// the later one is chosen. On a tie the earlier list entry stays.
std::optional<Bluetooth::Protocol::ScheduleTask>
HomePageSchedule::FindTodayTask(const std::vector<Bluetooth::Protocol::ScheduleTask>& list, uint8_t todayFlag,
                                int now) {
    if (list.empty())
        return std::nullopt;
    // One bit down is the day before, except on Monday, where the shift would give 0 and Sunday's
    // bit is needed.
    const uint8_t yesterdayFlag = todayFlag == 0x01 ? 0x40 : static_cast<uint8_t>(todayFlag >> 1);
    std::optional<Bluetooth::Protocol::ScheduleTask> choice;
    int best = 0;
    for (const auto& task : list) {
        if (!task.Enabled)
            continue;
        const int start = task.StartHour * 60 + task.StartMinute;
        const int end = task.EndHour * 60 + task.EndMinute;
        // Equal start and end count as crossing midnight, so 08:00 to 08:00 is a full day and not
        // an empty window.
        const bool pastMidnight = end <= start;
        // Repeat 0 passes on any day. A Monday task from 22:00 to 06:00 still counts on Tuesday at
        // 05:00, since 300 is below 360 and Monday's bit is set; at 07:00 it is dropped.
        if (task.Repeat != 0 && (task.Repeat & todayFlag) == 0) {
            // Not a day of the task: only yesterday's window that is still running counts.
            if (!pastMidnight || !(now < end && (task.Repeat & yesterdayFlag) != 0))
                continue;
        }
        if (!pastMidnight && now >= end)
            continue;
        const int distance = std::abs(start - now);
        if (!choice || distance < best) {
            choice = task;
            best = distance;
        }
    }
    return choice;
}

// Any value other than 1 or 2 reads as standby. The English word covers both a missing language
// manager and an empty translation.
std::string HomePageSchedule::GetModeText(Bluetooth::Protocol::ScheduleTaskMode mode) {
    const int value = static_cast<int>(mode);
    const char* key = value == 2 ? LANG_ARMED : value == 1 ? LANG_SCAN : LANG_STANDBY;
    const char* fallback = value == 2 ? "Armed" : value == 1 ? "Scan" : "Standby";
    auto* language = Managers::LanguageManager::Instance();
    const std::string text = language ? language->GetLanguage(key) : std::string();
    return text.empty() ? std::string(fallback) : text;
}

std::string HomePageSchedule::TaskText(const Bluetooth::Protocol::ScheduleTask& task, int now) {
    const std::string mode = GetModeText(task.Mode);
    const std::string startText = fmt::format("{:02}:{:02}", task.StartHour, task.StartMinute);
    const int start = task.StartHour * 60 + task.StartMinute;
    const int end = task.EndHour * 60 + task.EndMinute;
    // Before its start a task shows only the start, as in "Scan: 08:00"; from then on the whole
    // window. The second test catches the hours after midnight: at 05:00 a 22:00 to 06:00 task
    // shows in full. An ended task is not detected here, as FindTodayTask filters those out.
    if (now >= start || (start >= end && now < end))
        return fmt::format("{}: {}~{:02}:{:02}", mode, startText, task.EndHour, task.EndMinute);
    return mode + ": " + startText;
}

namespace {

std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Fills the caller's own struct, whereas localtime would return a buffer shared across the
    // process.
    localtime_r(&now, &local);
    return local;
}

} // namespace

void HomePageSchedule::UpdateScheduleDisplay() {
    const std::tm local = LocalNow();
    const auto task = FindTodayTask(tasks, GetDayFlag(local.tm_wday), local.tm_hour * 60 + local.tm_min);
    if (task) {
        DisplayTask(*task);
    } else {
        DisplayNoSchedule();
    }
    SetIconScheduled(task.has_value());
}

// Reads the clock anew and does not touch the icon, so a direct caller must also call
// SetIconScheduled. DisplayNoSchedule hides the icon itself.
void HomePageSchedule::DisplayTask(const Bluetooth::Protocol::ScheduleTask& task) {
    const std::tm local = LocalNow();
    showsNoSchedule = false;
    Set(scheduleText, TaskText(task, local.tm_hour * 60 + local.tm_min));
}

void HomePageSchedule::DisplayNoSchedule() {
    showsNoSchedule = true;
    auto* language = Managers::LanguageManager::Instance();
    const std::string text = language ? language->GetLanguage(LANG_NO_SCHEDULE) : std::string();
    Set(scheduleText, text.empty() ? std::string("No Schedule") : text);
    SetIconScheduled(false);
}

void HomePageSchedule::SetIconScheduled(bool hasSchedule) {
    Show(scheduleIcon, hasSchedule);
}

} // namespace Zove::UI::Pages
