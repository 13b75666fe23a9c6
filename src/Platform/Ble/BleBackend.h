#pragma once

#include "Platform/Ble/BleCentral.h"
#include "Platform/Ble/BluetoothAdapter.h"

#include <memory>
#include <string>

namespace Platform {

class InstallationSettings;
class SimulatedBleCentral;

// The BLE central and adapter an installation runs on ("ble.backend"). "simulated" is a simulated
// central with two devices whose names carry the installation's device-name keyword (the one
// the demo account has, BLE MAC A4:C1:38:0F:22:9B, and SPARE_DEVICE_MAC, which nobody has added);
// "bluez" is the system's BlueZ daemon on the system bus.
struct BleBackend {
    static constexpr const char* SPARE_DEVICE_MAC = "AA:BB:CC:DD:EE:01";

    std::shared_ptr<IBleCentral> central;
    std::shared_ptr<IBluetoothAdapter> adapter;
    std::shared_ptr<SimulatedBleCentral> simulated; // set for the simulated backend
    std::string error;                              // why no backend was made

    static BleBackend Create(const InstallationSettings& settings);
};

} // namespace Platform
