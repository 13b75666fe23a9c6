#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace Platform {

// One advertisement as a scan reports it; manufacturerData holds the bytes of record type 0xFF.
struct BleScanReport {
    std::string address;
    std::string name;
    int rssi = 0;
    std::vector<uint8_t> manufacturerData;
};

// The phone's BLE central role. Every callback runs on the main thread in a later frame, never
// inside the call that asked for it. Addresses and identifiers are passed as the caller gives them.
class IBleCentral {
public:
    using AddressCallback = std::function<void(const std::string& address)>;
    using ServiceCallback = std::function<void(const std::string& address, const std::string& service)>;
    using CharacteristicCallback = std::function<void(const std::string& address, const std::string& service,
                                                      const std::string& characteristic)>;
    using NotifyCallback = std::function<void(const std::string& address, const std::string& characteristic,
                                              const std::vector<uint8_t>& bytes)>;

    virtual ~IBleCentral() = default;

    virtual void Initialize(bool asCentral, bool asPeripheral, std::function<void()> ok,
                            std::function<void(const std::string& error)> fail,
                            bool askLocationPermission) = 0;
    virtual void Deinitialize(std::function<void()> done) = 0;

    // No service filter; the central's own peripheral list is cleared, every report is passed on.
    virtual void Scan(std::function<void(const BleScanReport&)> onReport) = 0;
    virtual void StopScan() = 0;

    virtual void Connect(const std::string& address, AddressCallback onConnected, ServiceCallback onService,
                         CharacteristicCallback onCharacteristic, AddressCallback onDisconnected) = 0;
    // Also cancels an attempt still in progress.
    virtual void Disconnect(const std::string& address, AddressCallback done) = 0;
    virtual void RequestMtu(const std::string& address, int mtu,
                            std::function<void(const std::string& address, int granted)> granted) = 0;
    virtual void RequestHighConnectionPriority() = 0;

    // Throws when the characteristic cannot be subscribed.
    virtual void Subscribe(const std::string& address, const std::string& service,
                           const std::string& characteristic,
                           std::function<void(const std::string& characteristic)> subscribed,
                           NotifyCallback onNotify) = 0;
    // One characteristic write; throws when it cannot be handed to the link.
    virtual void Write(const std::string& address, const std::string& service,
                       const std::string& characteristic, std::span<const uint8_t> bytes, bool withResponse,
                       std::function<void(const std::string& characteristic)> written) = 0;
};

} // namespace Platform
