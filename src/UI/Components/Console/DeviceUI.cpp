/*
 * Copies a device's current values into the row's labels, skipping any label that is gone; later
 * changes show only after another Init.
 */
#include "UI/Components/Console/DeviceUI.h"

#include "Bluetooth/BluetoothDevice.h"
#include "Runtime/UI/Text.h"

#include <string>

namespace Zove::UI::Components {

void DeviceUI::Init(const Bluetooth::BluetoothDevice& device) {
    if (auto* t = deviceNameText.Get())
        t->text = device.Name;
    if (auto* t = deviceAddressText.Get())
        t->text = device.GetEffectiveAddress();
    if (auto* t = deviceRssiText.Get())
        t->text = std::to_string(device.Rssi);
}

} // namespace Zove::UI::Components
