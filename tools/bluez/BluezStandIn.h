#pragma once

#include "Platform/Ble/DeviceFrameCodec.h"
#include "Platform/Ble/SimulatedDevice.h"

#include <sdbus-c++/sdbus-c++.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Tools {

// A stand-in for BlueZ on a private bus: one adapter (hci0) and one device that advertises the
// MAC in its manufacturer data and, once connected, exports the device's service with its write
// and notify characteristic. Frames written to it are answered by a SimulatedDevice, whose
// replies go out as value-changed signals cut at the MTU. Signals always go out before the reply
// of the call that caused them. Driven by text commands (Command) besides its D-Bus API.
class BluezStandIn {
public:
    struct Options {
        std::string deviceAddress = "7C:DF:A1:00:00:01";
        std::string deviceName = "Zove-SIM";
        std::string mac = "A4:C1:38:0F:22:9B";
        std::string serviceUuid = "0000ffe0-0000-1000-8000-00805f9b34fb";
        std::string characteristicUuid = "0000ffe1-0000-1000-8000-00805f9b34fb";
        int mtu = 247;
        bool adapter = true;
        bool powered = true;
        int killRecords = 0;
    };

    BluezStandIn(sdbus::IConnection& connection, Options options);
    ~BluezStandIn();

    // One command line: "power on|off", "adapter add|remove", "drop", "vanish",
    // "vanish-at <command hex> <nth>", "vanish-on-connect", "state". Returns the answer line.
    std::string Command(const std::string& line);
    // Frees objects taken off the bus inside their own handlers.
    void Collect() { _removed.clear(); }

private:
    using Bytes = std::vector<uint8_t>;
    using Object = std::unique_ptr<sdbus::IObject>;

    std::string AdapterPath() const { return "/org/bluez/hci0"; }
    std::string DevicePath() const;
    std::string ServicePath() const { return DevicePath() + "/service0010"; }
    std::string CharacteristicPath() const { return ServicePath() + "/char0011"; }

    void AddAdapter();
    void RemoveAdapter();
    void SetPowered(bool on);
    void Advertise();
    void AddDevice();
    void RemoveDevice();
    void ConnectDevice();
    void EndLink();
    void AddGatt();
    void RemoveGatt();
    void Retire(Object& object);
    void WriteValue(const Bytes& value, const std::string& type);
    void Notify(const Bytes& frame);
    std::string State() const;

    sdbus::IConnection& _connection;
    Options _options;
    Object _root, _adapterObject, _deviceObject, _serviceObject, _characteristicObject;
    std::vector<Object> _removed;

    bool _powered = true;
    bool _discovering = false;
    std::string _pattern;
    std::string _transport = "auto";
    int16_t _rssi = -60;
    bool _connected = false;
    bool _resolved = false;
    bool _notifying = false;
    Bytes _value;

    Platform::SimulatedDevice _device;
    Platform::DeviceFrameCodec _intake;
    std::optional<uint8_t> _vanishCommand;
    int _vanishCountdown = 0;
    bool _vanishOnConnect = false;
    int _requestWrites = 0;
    int _commandWrites = 0;
};

} // namespace Tools
