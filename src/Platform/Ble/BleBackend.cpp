#include "Platform/Ble/BleBackend.h"

#include "Platform/Ble/BluezBleCentral.h"
#include "Platform/Ble/SimulatedBleCentral.h"
#include "Platform/InstallationSettings.h"

#include <algorithm>

namespace Platform {

BleBackend BleBackend::Create(const InstallationSettings& settings) {
    BleBackend backend;
    if (settings.bleBackend == "bluez") {
        // The system bus; DBUS_SYSTEM_BUS_ADDRESS points it elsewhere.
        auto bluez =
            BluezBleCentral::Create({.busAddress = {}, .nameKeyword = settings.blueToothNameKeyWord});
        backend.central = bluez;
        backend.adapter = bluez;
        return backend;
    }
    if (settings.bleBackend != "simulated") {
        backend.error = "unknown BLE backend: " + settings.bleBackend;
        return backend;
    }
    auto sim = SimulatedBleCentral::Create();
    SimulatedBleCentral::Peripheral device;
    device.address = "7C:DF:A1:00:00:01";
    device.name = settings.blueToothNameKeyWord + "-SIM";
    device.manufacturerData = SimulatedBleCentral::ManufacturerData("A4:C1:38:0F:22:9B");
    device.device = std::make_shared<SimulatedDevice>();
    sim->AddPeripheral(device);
    // A second device that nobody has added yet (the demo cloud knows it unbound), so that the
    // add-device flow can be walked without hardware; it names its own MAC in its records.
    SimulatedBleCentral::Peripheral spare;
    spare.address = "7C:DF:A1:00:00:02";
    spare.name = settings.blueToothNameKeyWord + "-SIM2";
    spare.manufacturerData = SimulatedBleCentral::ManufacturerData(SPARE_DEVICE_MAC);
    spare.device = std::make_shared<SimulatedDevice>();
    auto& info = spare.device->registers[0xA2];
    const auto mac = SimulatedBleCentral::ManufacturerData(SPARE_DEVICE_MAC);
    if (info.size() >= 54 && mac.size() >= 6)
        std::copy(mac.end() - 6, mac.end(), info.begin() + 48);
    sim->AddPeripheral(spare);
    backend.central = sim;
    backend.adapter = sim;
    backend.simulated = sim;
    return backend;
}

} // namespace Platform
