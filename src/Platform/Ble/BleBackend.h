#pragma once

#include "Platform/Ble/BleCentral.h"
#include "Platform/Ble/BluetoothAdapter.h"

#include <memory>
#include <string>

namespace Platform {

class InstallationSettings;
class SimulatedBleCentral;

// The BLE central and adapter an installation runs on ("ble.backend"). "simulated" is a simulated
// central with one device whose name carries the installation's device-name keyword; "bluez" is
// the system's BlueZ daemon on the system bus.
struct BleBackend {
    std::shared_ptr<IBleCentral> central;
    std::shared_ptr<IBluetoothAdapter> adapter;
    std::shared_ptr<SimulatedBleCentral> simulated; // set for the simulated backend
    std::string error;                              // why no backend was made

    static BleBackend Create(const InstallationSettings& settings);
};

} // namespace Platform
