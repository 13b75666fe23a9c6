#pragma once

#include "Bluetooth/BLECommunicationManager.h"
#include "Bluetooth/BluetoothManager.h"
#include "Bluetooth/OTAManager.h"
#include "Core/Loom.h"
#include "Platform/Ble/BleCentral.h"
#include "Platform/Ble/BluetoothAdapter.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace BackendTest {

constexpr const char* DEVICE_ADDRESS = "7C:DF:A1:00:00:01";
constexpr const char* DEVICE_NAME = "Zove-SIM";
constexpr const char* DEVICE_MAC = "A4:C1:38:0F:22:9B";
constexpr const char* NAME_KEYWORD = "Zove";

// What the device behind either backend has been through.
struct DeviceState {
    int workMode = -1;
    bool transferEnded = false;
    int packetsReceived = 0;
    size_t firmwareLength = 0;
    uint64_t firmwareDigest = 0;
    int disconnectNotices = 0;
    int requestWrites = 0;
    int commandWrites = 0;
};

uint64_t Digest(const std::vector<uint8_t>& bytes);

// One BLE backend with one device ("Zove-SIM") in range: the simulated central, or the BlueZ
// backend against the stand-in on a private bus. The same device state model answers in both.
class Backend {
public:
    struct Setup {
        int mtu = 247;
        int killRecords = 0;
        // Stand-in only: its command line, and how the bus is set up.
        std::vector<std::string> standInArgs{};
        bool withBluez = true;
        bool denyBluez = false;
        std::string busAddress{}; // overrides the private bus (a bus that is not there)
    };

    virtual ~Backend() = default;
    virtual std::shared_ptr<Platform::IBleCentral> Central() = 0;
    virtual std::shared_ptr<Platform::IBluetoothAdapter> Adapter() = 0;
    // Waits (bounded) until the backend's own work is answered; false when it never was.
    virtual bool Settle() = 0;
    // Settle after something changed outside the app (the adapter, the device).
    virtual bool Sync() = 0;
    virtual bool Power(bool on) = 0;
    // The device goes out of range when it receives its nth frame of `command`.
    virtual bool VanishAt(uint8_t command, int nth) = 0;
    virtual DeviceState Device() = 0;
    // A command line to the stand-in and its answer (BlueZ only).
    virtual std::string StandIn(const std::string&) { return {}; }
    virtual void StopBluez() {}

    // "simulated" or "bluez"; null with the reason in `error`.
    static std::unique_ptr<Backend> Make(const std::string& kind, const Setup& setup, std::string& error);
};

struct Caller : Runtime::Component {};

// The app's BLE managers on the headless runtime over one backend. Until() steps the manual
// clock only while the backend has nothing in flight, so the bus's real time never counts.
class BackendRig {
public:
    BackendRig(const std::string& kind, const Backend::Setup& setup = {});
    ~BackendRig();

    bool Ok() const { return backend != nullptr; }
    const std::string& Error() const { return _error; }

    bool Until(const std::function<bool()>& condition, int maxFrames = 5000);
    void Step(int frames);
    bool Initialized() {
        return Until([this] { return bt->IsInitialized(); });
    }
    // Scans until the device is listed, then connects and waits for the link to be ready.
    bool Connect();

    std::unique_ptr<Runtime::HeadlessDriver> driver;
    std::unique_ptr<Backend> backend;
    Zove::Bluetooth::BluetoothManager* bt = nullptr;
    Zove::Bluetooth::BLECommunicationManager* comm = nullptr;
    Zove::Bluetooth::OTAManager* ota = nullptr;
    Runtime::Component* caller = nullptr;
    int ready = 0;
    std::vector<std::string> disconnected;
    std::vector<std::string> connectFailed;
    std::vector<std::string> errors;
    std::vector<bool> initialized;

private:
    std::string _error;
    std::vector<Runtime::Subscription> _subs;
};

} // namespace BackendTest
