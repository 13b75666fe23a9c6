#include "UI/Pages/HomePage/SettingPageSupport.h"

#include "Bluetooth/BluetoothManager.h"
#include "Session/DataManager.h"
#include "UI/Components/LoadingUI.h"

#include <cmath>

namespace Zove::UI::Pages {

bool SettingPagePath::CloudOnly() {
    auto* data = Managers::DataManager::Instance();
    return data && data->hasWifi && !data->hasBluetooth;
}

bool SettingPagePath::Linked() {
    auto* bt = Bluetooth::BluetoothManager::Instance();
    return bt && bt->IsInitialized() && bt->IsConnected();
}

int RoundHalfEven(double value) {
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::nearbyint(value));
}

void SettingPageBusy::ShowForCommand() {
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

} // namespace Zove::UI::Pages
