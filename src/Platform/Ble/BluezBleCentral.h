#pragma once

#include "Platform/Ble/BleCentral.h"
#include "Platform/Ble/BluetoothAdapter.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Platform {

class BluezBus;

// The BLE central of a Linux desktop: the system's BlueZ daemon over D-Bus. BlueZ is spoken on a
// thread of its own (BluezBus); every result is handed to the main thread through the dispatcher
// and taken there as it arrives (between frames), never inside the call, like the simulated
// central's. Bad states (no bus, no BlueZ, access refused, no adapter,
// adapter off) are logged once, in plain words, as they appear, and make the adapter read as
// absent or off; a device that goes away ends its link with the reason logged.
class BluezBleCentral final : public IBleCentral,
                              public IBluetoothAdapter,
                              public std::enable_shared_from_this<BluezBleCentral> {
public:
    struct Options {
        std::string busAddress;  // empty: the system bus
        std::string nameKeyword; // narrows discovery to names starting with it
        // How long the first adapter query may wait for the first look at BlueZ.
        std::chrono::milliseconds firstLook{1000};
    };

    static std::shared_ptr<BluezBleCentral> Create(Options options);
    ~BluezBleCentral() override;

    // IBleCentral
    void Initialize(bool asCentral, bool asPeripheral, std::function<void()> ok,
                    std::function<void(const std::string&)> fail, bool askLocationPermission) override;
    void Deinitialize(std::function<void()> done) override;
    void Scan(std::function<void(const BleScanReport&)> onReport) override;
    void StopScan() override;
    void Connect(const std::string& address, AddressCallback onConnected, ServiceCallback onService,
                 CharacteristicCallback onCharacteristic, AddressCallback onDisconnected) override;
    void Disconnect(const std::string& address, AddressCallback done) override;
    void RequestMtu(const std::string& address, int mtu,
                    std::function<void(const std::string&, int)> granted) override;
    void RequestHighConnectionPriority() override;
    void Subscribe(const std::string& address, const std::string& service, const std::string& characteristic,
                   std::function<void(const std::string&)> subscribed, NotifyCallback onNotify) override;
    void Write(const std::string& address, const std::string& service, const std::string& characteristic,
               std::span<const uint8_t> bytes, bool withResponse,
               std::function<void(const std::string&)> written) override;

    // IBluetoothAdapter: what BlueZ last said; never blocks past the first look.
    AdapterState Query() override;

    // True once every request handed to BlueZ has been answered and its results handed over, within
    // `limit`. Tests pace their manual clock by it, so that the bus's real time does not count.
    bool Settle(std::chrono::milliseconds limit);
    // Settle after a round trip to BlueZ, so that whatever BlueZ sent before is handed over too.
    bool Sync(std::chrono::milliseconds limit);

private:
    class Inbox;
    friend class Inbox;

    struct Link {
        std::string address; // as the caller gave it
        AddressCallback onConnected;
        ServiceCallback onService;
        CharacteristicCallback onCharacteristic;
        AddressCallback onDisconnected;
        NotifyCallback onNotify;
        std::string subscribed;
        bool connected = false;
        std::set<std::pair<std::string, std::string>> known; // lower-cased service, characteristic
    };
    using Done = std::function<void(const std::string& error, int value)>;

    explicit BluezBleCentral(Options options);
    uint64_t Await(Done done);
    Link* Live(const std::string& address, uint64_t* id = nullptr);

    Options _options;
    std::map<uint64_t, Link> _links;
    std::map<uint64_t, Done> _waiting;
    uint64_t _nextId = 1;
    uint64_t _scan = 0;
    std::function<void(const BleScanReport&)> _onReport;
    bool _priorityNoted = false;
    std::shared_ptr<Inbox> _inbox;
    std::unique_ptr<BluezBus> _bus;
};

} // namespace Platform
