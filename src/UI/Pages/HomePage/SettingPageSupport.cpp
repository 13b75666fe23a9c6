/*
 * Chooses how a settings page reaches the device, sends its records that way and counts the busy
 * overlays the page holds. WriteSetting asks CloudOnly on each call and either starts the relay
 * coroutine or hands a callback to the page's own BLE write.
 */
#include "UI/Pages/HomePage/SettingPageSupport.h"

#include "Bluetooth/BluetoothManager.h"
#include "Core/Loom.h"
#include "Runtime/Task.h"
#include "Session/DataManager.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Pages/HomePage/HomePageRelay.h"

#include <cmath>

namespace Zove::UI::Pages {

namespace {

Runtime::Task<> Relay(std::weak_ptr<void> alive, SettingPageBusy& busy, uint8_t command,
                      std::vector<uint8_t> bytes, std::function<void(bool, bool)> done) {
    busy.Show();
    // The page can be destroyed during this wait. busy belongs to it, so the reference may be used
    // again only after the liveness test.
    const bool ok = co_await HomePageRelay::SendBleCommandByWifiAsync(command, std::move(bytes));
    // The page (and its overlay count) may have gone meanwhile; it gave its overlay back then.
    if (alive.expired())
        co_return;
    busy.Hide();
    done(ok, true);
}

} // namespace

bool SettingPagePath::CloudOnly() {
    auto* data = Managers::DataManager::Instance();
    // With both Wi-Fi and Bluetooth present this is false, so BLE wins.
    return data && data->hasWifi && !data->hasBluetooth;
}

bool SettingPagePath::Linked() {
    auto* bt = Bluetooth::BluetoothManager::Instance();
    return bt && bt->IsInitialized() && bt->IsConnected();
}

int RoundHalfEven(double value) {
    if (!std::isfinite(value))
        return 0;
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(value));
}

void SettingPageBusy::ShowForCommand() {
    // Sampled before the overlay shows, so the count reflects the link as the command found it.
    const bool counted = SettingPagePath::Linked();
    Components::LoadingUI::Show();
    if (counted)
        ++_held;
}

void SettingPageBusy::Show() {
    Components::LoadingUI::Show();
    ++_held;
}

void SettingPageBusy::Hide() {
    if (_held <= 0)
        return;
    --_held;
    Components::LoadingUI::Hide();
}

void SettingPageBusy::Release() {
    while (_held > 0)
        Hide();
}

void WriteSetting(const Runtime::Component& page, SettingPageBusy& busy, uint8_t command,
                  std::vector<uint8_t> bytes, const std::function<void(std::function<void(bool)>)>& bleWrite,
                  std::function<void(bool, bool)> done) {
    if (SettingPagePath::CloudOnly()) {
        // Relay tests the liveness itself, so done goes in unguarded.
        Relay(page.Liveness(), busy, command, std::move(bytes), std::move(done));
        return;
    }
    std::function<void(bool, bool)> guarded = page.Guard(std::move(done));
    bleWrite([guarded](bool ok) { Core::Loom::QueueOnMainThread([guarded, ok] { guarded(ok, false); }); });
}

} // namespace Zove::UI::Pages
