#pragma once

#include "Platform/Ble/BleCentral.h"
#include "Platform/Ble/BluetoothAdapter.h"
#include "Platform/Ble/DeviceFrameCodec.h"
#include "Platform/Ble/SimulatedDevice.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

// A BLE central with simulated peripherals in range, on the runtime clock. Callbacks are
// delivered through the main-thread dispatcher when due (between frames, as a real central's
// arrive), never inside the call. It is both the central and the adapter; it
// carries scriptable faults for tests. Create it with Create() (it hands out weak handles to itself).
class SimulatedBleCentral final : public IBleCentral,
                                  public IBluetoothAdapter,
                                  public std::enable_shared_from_this<SimulatedBleCentral> {
public:
    using Bytes = std::vector<uint8_t>;
    using Frame = DeviceFrameCodec::Frame;

    static constexpr const char* SERVICE_UUID = "0000ffe0-0000-1000-8000-00805f9b34fb";
    static constexpr const char* CHARACTERISTIC_UUID = "0000ffe1-0000-1000-8000-00805f9b34fb";
    static constexpr int DEFAULT_MTU = 23;

    struct Peripheral {
        std::string address; // as the central reports it
        std::string name;
        int rssi = -60;
        Bytes manufacturerData;
        std::shared_ptr<SimulatedDevice> device; // none: it advertises but never connects
        bool inRange = true;
        bool refuseConnection = false; // a disconnected callback while connecting
        double connectDelay = 0.2;
        double serviceDelay = 0.05;
        double characteristicDelay = 0.05;
        double firstReportDelay = 0.1;
        double reportInterval = 1.0;
    };

    // How the device's answers are cut into notification chunks.
    struct ChunkPlan {
        int splitInto = 1;                    // each frame in this many chunks
        bool concatenate = false;             // all frames of one answer in one stream
        Bytes junkBefore{};                   // bytes ahead of the answer
        bool corruptCopyBefore = false;       // a copy of the first frame with a broken CRC ahead of it
        std::optional<uint32_t> randomSeed{}; // cut the whole stream at random points
        double chunkInterval = 0.0;           // seconds between chunks
    };

    // Changes the answer to the next `times` frames of one command (times < 0: all of them).
    struct ReplyRule {
        std::optional<uint8_t> status{}; // answer with this status, the device does not act
        std::optional<Bytes> payload{};  // the payload after the status byte
        bool silent = false;
        double delay = 0.0; // on top of the link's reply delay
        int duplicates = 0;
        std::optional<uint8_t> command{}; // answer under another command code
        int times = 1;
    };

    struct WriteRecord {
        std::string address;
        Bytes bytes;
        bool withResponse = false;
        double time = 0.0;
    };

    static std::shared_ptr<SimulatedBleCentral> Create();
    // Company id in bytes 0-1, the MAC ("A4:C1:38:0F:22:9B") in bytes 2-7.
    static Bytes ManufacturerData(const std::string& mac, uint16_t companyId = 0x0502);

    SimulatedBleCentral() = default;

    Peripheral& AddPeripheral(Peripheral peripheral);
    Peripheral* FindPeripheral(const std::string& address);
    std::shared_ptr<SimulatedDevice> Device(const std::string& address);

    // Adapter and initialisation.
    void SetAdapterState(AdapterState state);
    bool adapterQueryThrows = false;
    std::string initError; // empty: success
    bool locationPermissionGranted = true;
    double initDelay = 0.05;
    double deinitDelay = 0.2;
    int initializeCalls = 0;
    int deinitializeCalls = 0;
    bool lastAskedLocationPermission = false;

    // Link.
    int mtuGrant = 512;
    double replyDelay = 0.0; // from the write to the first chunk of the answer
    std::vector<int> mtuRequests;
    int priorityRequests = 0;
    int connectRequests = 0;
    std::vector<std::string> disconnectRequests;
    const std::vector<WriteRecord>& Writes() const { return _writes; }
    void ClearWrites() { _writes.clear(); }
    bool IsLinked(const std::string& address) const;
    bool IsScanning() const { return _scanning; }
    size_t PendingCallbacks() const { return _inFlight; }

    // Faults.
    ChunkPlan chunkPlan;
    int failWrites = 0; // the next writes throw
    bool dropOnDisconnectNotice = false;
    void AddReplyRule(uint8_t command, ReplyRule rule);
    void DropLink(const std::string& address);
    // Drops the link instead of answering the first received frame that matches.
    void DropLinkWhen(std::function<bool(const Frame&)> predicate);
    // Raw chunks through the live subscription, reported with these address and characteristic
    // (defaults: the linked peripheral's own).
    void Inject(std::vector<Bytes> chunks, double delay = 0.0,
                std::optional<std::string> reportedAddress = {},
                std::optional<std::string> reportedCharacteristic = {});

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

    // IBluetoothAdapter
    AdapterState Query() override;

private:
    struct Link {
        uint64_t id = 0;
        std::string address; // the peripheral's own spelling
        bool connected = false;
        AddressCallback onDisconnected;
        NotifyCallback onNotify;
        std::string subscribedCharacteristic;
        DeviceFrameCodec intake;
        int mtu = DEFAULT_MTU;
    };
    // Callbacks are due `delay` seconds after Now().
    static double Now();
    void Later(double delay, std::function<void()> action);
    void Advertise(size_t index, uint64_t scanId);
    Link* FindLink(const std::string& address);
    Link* LinkedLink();
    void EndLink(const std::string& address, bool tell);
    void Answer(Link& link, Peripheral& peripheral, const Frame& request);
    std::vector<std::pair<double, Bytes>> Shape(const std::vector<Bytes>& frames) const;
    void Send(uint64_t linkId, const std::string& address, double delay, Bytes chunk);

    static std::string Upper(std::string text);

    AdapterState _adapter = AdapterState::On;
    bool _initialized = false;
    bool _scanning = false;
    uint64_t _scanId = 0;
    std::function<void(const BleScanReport&)> _onReport;
    std::vector<Peripheral> _peripherals;
    std::map<std::string, Link> _links; // by upper-cased address
    uint64_t _nextLinkId = 1;
    std::map<uint8_t, std::vector<ReplyRule>> _rules;
    std::vector<std::function<bool(const Frame&)>> _dropWhen;
    std::vector<WriteRecord> _writes;
    size_t _inFlight = 0;
};

} // namespace Platform
