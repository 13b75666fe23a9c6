/*
 * Exports adapter, device and GATT objects on a D-Bus connection and keeps them in step with one
 * set of state flags. Starting discovery advertises the device, its Connect method brings up the
 * service and characteristic, and bytes written there pass through the frame codec to the
 * simulated device, whose replies return through Notify. Text commands change the same flags
 * through the same methods as the D-Bus calls. Teardown runs from the innermost object outwards,
 * and removed objects wait in a list until Collect frees them.
 */
#include "BluezStandIn.h"

#include "PrivateBluez.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <sstream>

namespace Tools {

namespace {

constexpr const char* ADAPTER = "org.bluez.Adapter1";
constexpr const char* DEVICE = "org.bluez.Device1";
constexpr const char* GATT_SERVICE = "org.bluez.GattService1";
constexpr const char* GATT_CHARACTERISTIC = "org.bluez.GattCharacteristic1";

using Dict = std::map<std::string, sdbus::Variant>;

// Reads two hex digits and steps over the separator, so "A4:C1" gives the bytes A4 and C1. The
// bound i + 1 leaves out a single trailing digit, and an empty string gives no bytes.
std::vector<uint8_t> MacBytes(const std::string& mac) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < mac.size(); i += 3)
        out.push_back(static_cast<uint8_t>(std::stoi(mac.substr(i, 2), nullptr, 16)));
    return out;
}

} // namespace

// The power flag is read from _options, not from the parameter, which has been moved from by then.
// This relies on _options being declared before _powered.
BluezStandIn::BluezStandIn(sdbus::IConnection& connection, Options options)
    : _connection(connection), _options(std::move(options)), _powered(_options.powered) {
    _device.killRecords = Platform::SimulatedDevice::SampleKillRecords(_options.killRecords);
    // The object manager at the root announces objects added and removed below it, so it must
    // exist before the adapter emits its added signal.
    _root = sdbus::createObject(_connection, "/");
    _root->addObjectManager();
    if (_options.adapter)
        AddAdapter();
}

BluezStandIn::~BluezStandIn() = default;

std::string BluezStandIn::DevicePath() const {
    // Colons are not allowed in D-Bus object paths, so 7C:DF:A1:00:00:01 ends up as
    // /org/bluez/hci0/dev_7C_DF_A1_00_00_01.
    std::string path = AdapterPath() + "/dev_" + _options.deviceAddress;
    std::replace(path.begin(), path.end(), ':', '_');
    return path;
}

// Announces the removal but only parks the object, because the caller may be running inside one of
// that object's own handlers and destroying it there would pull the handler away. The move leaves
// the member null, which the other methods read as "not exported", and a second call does nothing.
void BluezStandIn::Retire(Object& object) {
    if (!object)
        return;
    object->emitInterfacesRemovedSignal();
    _removed.push_back(std::move(object));
}

// --- adapter ------------------------------------------------------------------------------------

void BluezStandIn::AddAdapter() {
    auto o = sdbus::createObject(_connection, AdapterPath());
    o->registerMethod("StartDiscovery").onInterface(ADAPTER).implementedAs([this] {
        if (!_powered)
            throw sdbus::Error("org.bluez.Error.NotReady", "Resource Not Ready");
        if (_discovering)
            throw sdbus::Error("org.bluez.Error.InProgress", "Operation already in progress");
        // The signal reads its values through the property getters, so the flag has to change
        // before the emit. The same order holds wherever a property changes here.
        _discovering = true;
        _adapterObject->emitPropertiesChangedSignal(ADAPTER, {"Discovering"});
        // There is no timer behind discovery: each successful StartDiscovery produces at most one
        // advertisement.
        Advertise();
    });
    o->registerMethod("StopDiscovery").onInterface(ADAPTER).implementedAs([this] {
        if (!_discovering)
            throw sdbus::Error("org.bluez.Error.Failed", "No discovery started");
        _discovering = false;
        _adapterObject->emitPropertiesChangedSignal(ADAPTER, {"Discovering"});
    });
    o->registerMethod("SetDiscoveryFilter").onInterface(ADAPTER).implementedAs([this](const Dict& filter) {
        // Each call replaces the whole filter, so a key that is left out falls back to its
        // default. The pattern decides whether the device is advertised; the transport is only
        // kept for the state report.
        _pattern.clear();
        _transport = "auto";
        if (auto it = filter.find("Pattern"); it != filter.end())
            _pattern = it->second.get<std::string>();
        if (auto it = filter.find("Transport"); it != filter.end())
            _transport = it->second.get<std::string>();
    });
    o->registerMethod("RemoveDevice")
        .onInterface(ADAPTER)
        .implementedAs([this](const sdbus::ObjectPath& path) {
            // DevicePath is computed from the options and exists even when no device is exported,
            // hence the second test.
            if (path != DevicePath() || !_deviceObject)
                throw sdbus::Error("org.bluez.Error.DoesNotExist", "Does Not Exist");
            RemoveDevice();
        });
    o->registerProperty("Address").onInterface(ADAPTER).withGetter(
        [] { return std::string("00:1A:7D:DA:71:13"); });
    o->registerProperty("Name").onInterface(ADAPTER).withGetter([] { return std::string("stand-in"); });
    o->registerProperty("Powered")
        .onInterface(ADAPTER)
        .withGetter([this] { return _powered; })
        .withSetter([this](const bool& on) { SetPowered(on); });
    o->registerProperty("Discovering").onInterface(ADAPTER).withGetter([this] { return _discovering; });
    o->finishRegistration();
    // The handlers reach the adapter through the member, so it is stored before the added signal
    // invites calls.
    _adapterObject = std::move(o);
    _adapterObject->emitInterfacesAddedSignal();
}

void BluezStandIn::RemoveAdapter() {
    // The device lives below the adapter's path and has to go first. Discovery is then cleared
    // without a signal of its own, as the adapter object is leaving.
    RemoveDevice();
    _discovering = false;
    Retire(_adapterObject);
}

void BluezStandIn::SetPowered(bool on) {
    // Setting the current value again emits nothing.
    if (on == _powered)
        return;
    _powered = on;
    if (!on) {
        // Switching off ends the link but leaves the device object exported, now reading as
        // disconnected.
        if (_connected)
            EndLink();
        _discovering = false;
    }
    // Power can be switched while no adapter is exported; the flag is kept and shows when one is
    // added.
    if (_adapterObject)
        _adapterObject->emitPropertiesChangedSignal(ADAPTER, {"Powered", "Discovering"});
}

// --- device -------------------------------------------------------------------------------------

void BluezStandIn::Advertise() {
    // rfind with position 0 is a prefix test: "Zove" matches the name "Zove-SIM", while "SIM" does
    // not. The comparison is case-sensitive, and an empty pattern matches everything.
    const bool matches = _pattern.empty() || _options.deviceName.rfind(_pattern, 0) == 0 ||
                         _options.deviceAddress.rfind(_pattern, 0) == 0;
    if (!matches || _connected)
        return;
    // The first sighting exports the device, and its added signal already carries all the
    // properties.
    if (!_deviceObject) {
        AddDevice();
        return;
    }
    // The strength flips between -60 and -61, so every repeated sighting carries a value that
    // differs from the last one.
    _rssi = static_cast<int16_t>(_rssi == -60 ? -61 : -60);
    _deviceObject->emitPropertiesChangedSignal(DEVICE, {"RSSI", "ManufacturerData"});
}

void BluezStandIn::AddDevice() {
    auto o = sdbus::createObject(_connection, DevicePath());
    o->registerMethod("Connect").onInterface(DEVICE).implementedAs([this] {
        if (!_powered)
            throw sdbus::Error("org.bluez.Error.NotReady", "Resource Not Ready");
        // Works once: the flag is cleared, then the device is retired from inside its own Connect
        // handler, which is safe only because Retire keeps the object alive until Collect.
        if (_vanishOnConnect) {
            _vanishOnConnect = false;
            RemoveDevice();
            throw sdbus::Error("org.bluez.Error.Failed", "Device disappeared");
        }
        // Connecting again while connected succeeds without any signal.
        if (!_connected)
            ConnectDevice();
    });
    o->registerMethod("Disconnect").onInterface(DEVICE).implementedAs([this] {
        if (!_connected)
            throw sdbus::Error("org.bluez.Error.NotConnected", "Not Connected");
        // Only the link ends here; the device object stays, so a client can call Connect again
        // without a new discovery.
        EndLink();
    });
    o->registerProperty("Address").onInterface(DEVICE).withGetter([this] { return _options.deviceAddress; });
    o->registerProperty("AddressType").onInterface(DEVICE).withGetter([] { return std::string("public"); });
    o->registerProperty("Name").onInterface(DEVICE).withGetter([this] { return _options.deviceName; });
    o->registerProperty("Alias").onInterface(DEVICE).withGetter([this] { return _options.deviceName; });
    o->registerProperty("Adapter").onInterface(DEVICE).withGetter(
        [this] { return sdbus::ObjectPath(AdapterPath()); });
    o->registerProperty("RSSI").onInterface(DEVICE).withGetter([this] { return _rssi; });
    // The payload comes from the mac option, which is set apart from deviceAddress and differs
    // from it by default.
    o->registerProperty("ManufacturerData").onInterface(DEVICE).withGetter([this] {
        return std::map<uint16_t, sdbus::Variant>{{0x0502, sdbus::Variant(MacBytes(_options.mac))}};
    });
    o->registerProperty("UUIDs").onInterface(DEVICE).withGetter(
        [this] { return std::vector<std::string>{_options.serviceUuid}; });
    o->registerProperty("Connected").onInterface(DEVICE).withGetter([this] { return _connected; });
    o->registerProperty("ServicesResolved").onInterface(DEVICE).withGetter([this] { return _resolved; });
    o->registerProperty("Paired").onInterface(DEVICE).withGetter([] { return false; });
    o->finishRegistration();
    _deviceObject = std::move(o);
    _deviceObject->emitInterfacesAddedSignal();
}

void BluezStandIn::RemoveDevice() {
    if (_connected)
        EndLink();
    Retire(_deviceObject);
}

void BluezStandIn::ConnectDevice() {
    // The order matters to clients: Connected is announced first, then the GATT objects appear,
    // and ServicesResolved turns true only when both are exported. A client that waits for it can
    // look up the characteristic at once.
    _connected = true;
    _deviceObject->emitPropertiesChangedSignal(DEVICE, {"Connected"});
    AddGatt();
    _resolved = true;
    _deviceObject->emitPropertiesChangedSignal(DEVICE, {"ServicesResolved"});
}

// Link loss: the GATT objects go, then the device reads as disconnected.
void BluezStandIn::EndLink() {
    // All link state is cleared before the first signal goes out, so no getter reports a live link
    // while the objects are leaving.
    _connected = false;
    _resolved = false;
    _notifying = false;
    // Drops a partly received frame; its leftover bytes would otherwise be joined to the first
    // write of the next connection.
    _intake = {};
    RemoveGatt();
    if (_deviceObject)
        _deviceObject->emitPropertiesChangedSignal(DEVICE, {"ServicesResolved", "Connected"});
}

// The service goes out before the characteristic, whose Service property points to it.
void BluezStandIn::AddGatt() {
    auto s = sdbus::createObject(_connection, ServicePath());
    s->registerProperty("UUID").onInterface(GATT_SERVICE).withGetter([this] { return _options.serviceUuid; });
    s->registerProperty("Device").onInterface(GATT_SERVICE).withGetter([this] {
        return sdbus::ObjectPath(DevicePath());
    });
    s->registerProperty("Primary").onInterface(GATT_SERVICE).withGetter([] { return true; });
    s->finishRegistration();
    _serviceObject = std::move(s);
    _serviceObject->emitInterfacesAddedSignal();

    auto c = sdbus::createObject(_connection, CharacteristicPath());
    c->registerMethod("ReadValue").onInterface(GATT_CHARACTERISTIC).implementedAs([this](const Dict&) {
        // A retired characteristic can still be called until Collect frees it, so the handler
        // checks the link itself.
        if (!_connected)
            throw sdbus::Error("org.bluez.Error.Failed", "Not connected");
        return _value;
    });
    c->registerMethod("WriteValue")
        .onInterface(GATT_CHARACTERISTIC)
        .implementedAs([this](const std::vector<uint8_t>& value, const Dict& options) {
            // A write without a type option counts as a request, that is, a write with response.
            std::string type = "request";
            if (auto it = options.find("type"); it != options.end())
                type = it->second.get<std::string>();
            WriteValue(value, type);
        });
    c->registerMethod("StartNotify").onInterface(GATT_CHARACTERISTIC).implementedAs([this] {
        if (!_connected)
            throw sdbus::Error("org.bluez.Error.Failed", "Not connected");
        // A repeated StartNotify succeeds silently, so Notifying is signalled only on a real
        // change.
        if (_notifying)
            return;
        _notifying = true;
        _characteristicObject->emitPropertiesChangedSignal(GATT_CHARACTERISTIC, {"Notifying"});
    });
    c->registerMethod("StopNotify").onInterface(GATT_CHARACTERISTIC).implementedAs([this] {
        _notifying = false;
        _characteristicObject->emitPropertiesChangedSignal(GATT_CHARACTERISTIC, {"Notifying"});
    });
    c->registerProperty("UUID").onInterface(GATT_CHARACTERISTIC).withGetter([this] {
        return _options.characteristicUuid;
    });
    c->registerProperty("Service").onInterface(GATT_CHARACTERISTIC).withGetter([this] {
        return sdbus::ObjectPath(ServicePath());
    });
    c->registerProperty("Value").onInterface(GATT_CHARACTERISTIC).withGetter([this] { return _value; });
    c->registerProperty("Notifying").onInterface(GATT_CHARACTERISTIC).withGetter([this] {
        return _notifying;
    });
    c->registerProperty("Flags").onInterface(GATT_CHARACTERISTIC).withGetter([] {
        return std::vector<std::string>{"read", "write", "write-without-response", "notify"};
    });
    c->registerProperty("MTU").onInterface(GATT_CHARACTERISTIC).withGetter([this] {
        return static_cast<uint16_t>(_options.mtu);
    });
    c->finishRegistration();
    _characteristicObject = std::move(c);
    _characteristicObject->emitInterfacesAddedSignal();
}

void BluezStandIn::RemoveGatt() {
    // Inner object first, the reverse of AddGatt, so the characteristic never outlasts the service
    // it refers to.
    Retire(_characteristicObject);
    Retire(_serviceObject);
}

// --- frames -------------------------------------------------------------------------------------

void BluezStandIn::WriteValue(const Bytes& value, const std::string& type) {
    if (!_connected)
        throw sdbus::Error("org.bluez.Error.Failed", "Not connected");
    // Any type other than "command" is handled as a request.
    const bool command = type == "command";
    // A write without response must fit one packet, and three bytes of the MTU go to the ATT
    // header: with an MTU of 247, 244 bytes pass and 245 are refused. Requests are not limited
    // here.
    if (command && value.size() > static_cast<size_t>(_options.mtu - 3))
        throw sdbus::Error("org.bluez.Error.InvalidValueLength", "Invalid Length");
    // Counts accepted writes, not frames: one write may complete no frame or several.
    ++(command ? _commandWrites : _requestWrites);
    for (const auto& frame : _intake.Feed(value)) {
        // The countdown moves only on frames with the chosen command, thanks to the order of the
        // tests. With a count of 2, the first such frame is handled as usual and the second brings
        // the countdown to 0. That frame is recorded but never answered, and frames behind it in
        // the same write are dropped.
        if (_vanishCommand && frame.command == *_vanishCommand && --_vanishCountdown <= 0) {
            _vanishCommand.reset();
            _device.received.push_back(frame);
            // Ending the link resets _intake, so the frame is recorded before this call and not
            // used after it.
            RemoveDevice();
            throw sdbus::Error("org.bluez.Error.Failed", "Not connected");
        }
        // This command is counted and gets no reply. It bypasses Handle, so it is added to the
        // received list by hand.
        if (frame.crcOk && frame.command == 0x70) {
            _device.received.push_back(frame);
            ++_device.disconnectNotices;
            continue;
        }
        for (const auto& reply : _device.Handle(frame))
            Notify(Platform::DeviceFrameCodec::Build(reply.command, reply.readWrite, reply.data));
    }
}

void BluezStandIn::Notify(const Bytes& frame) {
    // Without a subscription the reply is dropped and _value keeps its old content.
    if (!_notifying || !_characteristicObject)
        return;
    // With an MTU of 247 a frame of 300 bytes goes out as 244 and then 56. The lower bound of 1
    // keeps the loop moving when the MTU is 3 or less.
    const size_t most = static_cast<size_t>(std::max(1, _options.mtu - 3));
    for (size_t pos = 0; pos < frame.size(); pos += most) {
        // Each signal reads its payload from _value, so every piece is stored before its emit.
        // After the loop ReadValue returns the last piece, not the whole frame.
        _value.assign(frame.begin() + static_cast<std::ptrdiff_t>(pos),
                      frame.begin() + static_cast<std::ptrdiff_t>(std::min(frame.size(), pos + most)));
        _characteristicObject->emitPropertiesChangedSignal(GATT_CHARACTERISTIC, {"Value"});
    }
}

// --- commands -----------------------------------------------------------------------------------

std::string BluezStandIn::State() const {
    // Reports the first byte of register 0xA0, or 0 when the register is missing or empty.
    const auto workMode = _device.registers.count(0xA0) && !_device.registers.at(0xA0).empty()
                              ? _device.registers.at(0xA0)[0]
                              : 0;
    // Dumped without indentation, the JSON stays on one line, as the line-based answer requires.
    // The digest is sent as text so that a reader holding numbers as doubles cannot round it.
    nlohmann::json j = {
        {"powered", _powered},
        {"discovering", _discovering},
        {"connected", _connected},
        {"notifying", _notifying},
        {"pattern", _pattern},
        {"transport", _transport},
        {"received", _device.received.size()},
        {"requestWrites", _requestWrites},
        {"commandWrites", _commandWrites},
        {"disconnectNotices", _device.disconnectNotices},
        {"workMode", workMode},
        {"transferEnded", _device.transferEnded},
        {"packetsReceived", _device.packetsReceived},
        {"firmwareLength", _device.firmwareImage.size()},
        {"firmwareDigest", std::to_string(PrivateBluez::Digest(_device.firmwareImage))},
    };
    return j.dump();
}

std::string BluezStandIn::Command(const std::string& line) {
    std::istringstream in(line);
    std::string verb, arg;
    in >> verb >> arg;
    if (verb == "power" && (arg == "on" || arg == "off")) {
        SetPowered(arg == "on");
    } else if (verb == "adapter" && arg == "remove") {
        RemoveAdapter();
    } else if (verb == "adapter" && arg == "add") {
        // Adding an adapter that is already there, like dropping a link that is not up, changes
        // nothing and still answers "ok".
        if (!_adapterObject)
            AddAdapter();
    } else if (verb == "drop") {
        if (_connected)
            EndLink();
    } else if (verb == "vanish") {
        RemoveDevice();
    } else if (verb == "vanish-at") {
        // Without a count nth stays 1, so the first matching frame triggers the removal.
        int nth = 1;
        in >> nth;
        // The command is read as hex, so "70" means 0x70. A later vanish-at replaces one that is
        // still pending.
        _vanishCommand = static_cast<uint8_t>(std::stoi(arg, nullptr, 16));
        _vanishCountdown = nth;
    } else if (verb == "vanish-on-connect") {
        _vanishOnConnect = true;
    } else if (verb == "state") {
        return State();
    } else {
        return "error: unknown command: " + line;
    }
    return "ok";
}

} // namespace Tools
