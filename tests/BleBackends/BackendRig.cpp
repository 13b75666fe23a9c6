#include "BackendRig.h"

#include "Platform/Ble/BluezBleCentral.h"
#include "Platform/Ble/SimulatedBleCentral.h"
#include "PrivateBluez.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <chrono>

namespace BackendTest {

using namespace std::chrono_literals;

// The simulated state and the tests' expected values both go through this one function, so they
// can be compared directly.
uint64_t Digest(const std::vector<uint8_t>& bytes) {
    return Tools::PrivateBluez::Digest(bytes);
}

namespace {

class SimulatedBackend final : public Backend {
public:
    explicit SimulatedBackend(const Setup& setup) {
        Platform::SimulatedBleCentral::Peripheral p;
        p.address = DEVICE_ADDRESS;
        p.name = DEVICE_NAME;
        p.manufacturerData = Platform::SimulatedBleCentral::ManufacturerData(DEVICE_MAC);
        // The peripheral and this backend refer to the same device object, which is how Device()
        // sees what arrived over the link.
        p.device = _device;
        _device->killRecords = Platform::SimulatedDevice::SampleKillRecords(setup.killRecords);
        _sim->AddPeripheral(p);
        _sim->mtuGrant = setup.mtu;
    }
    std::shared_ptr<Platform::IBleCentral> Central() override { return _sim; }
    std::shared_ptr<Platform::IBluetoothAdapter> Adapter() override { return _sim; }
    bool Settle() override { return true; }
    bool Sync() override { return true; }
    bool Power(bool on) override {
        _sim->SetAdapterState(on ? Platform::AdapterState::On : Platform::AdapterState::Off);
        return true;
    }
    // Counts only frames of the given command, because the && stops before the increment for
    // others. With nth = 10 the tenth match returns true, and later ones have passed the number,
    // so it fires once. The counter is shared because the predicate outlives this call and copies
    // of it must keep one count.
    bool VanishAt(uint8_t command, int nth) override {
        auto seen = std::make_shared<int>(0);
        _sim->DropLinkWhen([command, nth, seen](const Platform::DeviceFrameCodec::Frame& f) {
            return f.command == command && ++*seen == nth;
        });
        return true;
    }
    DeviceState Device() override {
        DeviceState s;
        // An empty register reads as -1, the same value that DeviceState starts with.
        s.workMode = _device->registers[0xA0].empty() ? -1 : _device->registers[0xA0][0];
        s.transferEnded = _device->transferEnded;
        s.packetsReceived = _device->packetsReceived;
        s.firmwareLength = _device->firmwareImage.size();
        s.firmwareDigest = Digest(_device->firmwareImage);
        s.disconnectNotices = _device->disconnectNotices;
        for (const auto& w : _sim->Writes())
            ++(w.withResponse ? s.requestWrites : s.commandWrites);
        return s;
    }

private:
    std::shared_ptr<Platform::SimulatedBleCentral> _sim = Platform::SimulatedBleCentral::Create();
    std::shared_ptr<Platform::SimulatedDevice> _device = std::make_shared<Platform::SimulatedDevice>();
};

class BluezBackend final : public Backend {
public:
    // Starts the private bus first, since the central needs its address. The constructor is
    // private, so make_unique cannot be used here.
    static std::unique_ptr<Backend> Make(const Setup& setup, std::string& error) {
        auto b = std::unique_ptr<BluezBackend>(new BluezBackend());
        std::string address = setup.busAddress;
        // An address given in the setup skips the private bus. Then _bus stays null and Command()
        // returns an empty string, so Power and VanishAt report false and Device() gives the
        // default state.
        if (address.empty()) {
            Tools::PrivateBluez::Options o;
            o.standIn = ZOVE_BLUEZ_STANDIN;
            o.withBluez = setup.withBluez;
            o.denyBluez = setup.denyBluez;
            o.args = {"--address",      DEVICE_ADDRESS,
                      "--name",         DEVICE_NAME,
                      "--mac",          DEVICE_MAC,
                      "--mtu",          std::to_string(setup.mtu),
                      "--kill-records", std::to_string(setup.killRecords)};
            // The test's own arguments follow the standard ones.
            o.args.insert(o.args.end(), setup.standInArgs.begin(), setup.standInArgs.end());
            b->_bus = Tools::PrivateBluez::Start(o, error);
            if (!b->_bus)
                return nullptr;
            address = b->_bus->Address();
        }
        b->_central = Platform::BluezBleCentral::Create({.busAddress = address, .nameKeyword = NAME_KEYWORD});
        return b;
    }
    ~BluezBackend() override {
        _central.reset(); // off the bus before the bus goes
    }
    std::shared_ptr<Platform::IBleCentral> Central() override { return _central; }
    std::shared_ptr<Platform::IBluetoothAdapter> Adapter() override { return _central; }
    bool Settle() override { return _central->Settle(5s); }
    bool Sync() override { return _central->Sync(5s); }
    bool Power(bool on) override { return Command(on ? "power on" : "power off") == "ok" && Sync(); }
    bool VanishAt(uint8_t command, int nth) override {
        // The command goes out as two hex digits and the count in decimal: 0x82 and 10 give
        // "vanish-at 82 10".
        return Command(fmt::format("vanish-at {:02X} {}", command, nth)) == "ok";
    }
    DeviceState Device() override {
        DeviceState s;
        // With exceptions turned off, text that is not JSON, including the empty answer without a
        // bus, yields a discarded value, and the default state is returned.
        const auto j = nlohmann::json::parse(Command("state"), nullptr, false);
        if (j.is_discarded())
            return s;
        s.workMode = j.value("workMode", -1);
        s.transferEnded = j.value("transferEnded", false);
        s.packetsReceived = j.value("packetsReceived", 0);
        s.firmwareLength = j.value("firmwareLength", size_t{0});
        // The digest travels as decimal text and is turned back into 64 bits here; a missing key
        // counts as 0.
        s.firmwareDigest = std::stoull(j.value("firmwareDigest", std::string("0")));
        s.disconnectNotices = j.value("disconnectNotices", 0);
        s.requestWrites = j.value("requestWrites", 0);
        s.commandWrites = j.value("commandWrites", 0);
        return s;
    }
    std::string StandIn(const std::string& line) override { return Command(line); }
    void StopBluez() override {
        if (_bus)
            _bus->StopBluez();
    }
    std::string Command(const std::string& line) { return _bus ? _bus->Command(line) : std::string(); }

private:
    BluezBackend() = default;
    std::unique_ptr<Tools::PrivateBluez> _bus;
    std::shared_ptr<Platform::BluezBleCentral> _central;
};

} // namespace

std::unique_ptr<Backend> Backend::Make(const std::string& kind, const Setup& setup, std::string& error) {
    if (kind == "simulated")
        return std::make_unique<SimulatedBackend>(setup);
    if (kind == "bluez")
        return BluezBackend::Make(setup, error);
    error = "unknown backend " + kind;
    return nullptr;
}

// The driver comes first because the objects below live in its runtime. If no backend can be made,
// the constructor returns early with the managers null and the reason in _error, so callers check
// Ok() before anything else.
BackendRig::BackendRig(const std::string& kind, const Backend::Setup& setup) {
    driver = std::make_unique<Runtime::HeadlessDriver>();
    backend = Backend::Make(kind, setup, _error);
    if (!backend)
        return;
    auto* root = Runtime::Object::Create("BLE");
    bt = root->AddComponent<Zove::Bluetooth::BluetoothManager>(backend->Central(), backend->Adapter());
    comm = root->AddComponent<Zove::Bluetooth::BLECommunicationManager>(
        bt->WeakAs<Zove::Bluetooth::BluetoothManager>());
    ota = root->AddComponent<Zove::Bluetooth::OTAManager>();
    caller = Runtime::Object::Create("Page")->AddComponent<Caller>();
    // A counter rather than a flag, so that a second connection on the same rig can be told from
    // the first.
    _subs.push_back(bt->OnConnectedSuccess.Subscribe([this] { ++ready; }));
    _subs.push_back(
        bt->OnDisconnected.Subscribe([this](const std::string& a) { disconnected.push_back(a); }));
    _subs.push_back(
        bt->OnConnectFailed.Subscribe([this](const std::string& a) { connectFailed.push_back(a); }));
    _subs.push_back(bt->OnError.Subscribe([this](const std::string& e) { errors.push_back(e); }));
    _subs.push_back(bt->OnInitialized.Subscribe([this](bool ok) { initialized.push_back(ok); }));
}

BackendRig::~BackendRig() {
    // The handlers capture this rig and write to its lists, so they are removed before the
    // managers are torn down and could raise further events.
    _subs.clear();
    driver.reset(); // the managers go with the runtime, then the backend
    backend.reset();
}

// Tests the condition before each frame and once more after the last, so a condition that already
// holds costs no frame. It gives up at once when the backend does not settle, instead of running
// the clock on without it.
bool BackendRig::Until(const std::function<bool()>& condition, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (condition())
            return true;
        if (!backend->Settle())
            return false;
        driver->Step(1);
    }
    return condition();
}

// Runs the full number of frames even when the backend fails to settle; use Until where that has
// to be noticed.
void BackendRig::Step(int frames) {
    for (int i = 0; i < frames; ++i) {
        backend->Settle();
        driver->Step(1);
    }
}

bool BackendRig::Connect() {
    if (!Initialized())
        return false;
    bt->StartScan(10);
    const auto listed = [this] {
        for (const auto& d : bt->DiscoveredDevices())
            if (d.GetEffectiveAddress() == DEVICE_MAC)
                return true;
        return false;
    };
    if (!Until(listed))
        return false;
    std::string address;
    // The device is recognised by its advertised MAC, but the connection needs the link address,
    // which is looked up here.
    for (const auto& d : bt->DiscoveredDevices())
        if (d.GetEffectiveAddress() == DEVICE_MAC)
            address = d.Address;
    bt->StopScan();
    // Taken before Connect: on a rig that has connected once, ready is already 1 and the wait is
    // for 2.
    const int before = ready;
    bt->Connect(address);
    if (!Until([this, before] { return ready > before; }))
        return false;
    Step(2);
    return true;
}

} // namespace BackendTest
