/*
 * Builds the Bluetooth managers on a headless runtime and links them to a simulated central, so
 * tests can step frames and observe both sides. The constructor only wires things up;
 * initialisation needs frames, so a test first waits through Until or Connect. Events from the
 * connection manager feed the ready counter, log capture feeds the toast and page helpers, and the
 * simulated central records what was written.
 */
#pragma once

#include "Bluetooth/BLECommunicationManager.h"
#include "Bluetooth/BluetoothManager.h"
#include "Bluetooth/OTAManager.h"
#include "Platform/Ble/SimulatedBleCentral.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"
#include "Runtime/Time.h"
#include "UI/ShellOverlays.h"

#include <memory>
#include <string>
#include <vector>

struct Caller : Runtime::Component {};

// The app's BLE managers on the headless runtime, linked to one simulated device.
struct BleRig {
    static constexpr const char* ADDRESS = "7c:df:a1:00:00:01"; // the central's spelling
    static constexpr const char* MAC = "A4:C1:38:0F:22:9B";     // from the advertisement

    Runtime::HeadlessDriver driver;
    std::shared_ptr<Platform::SimulatedBleCentral> sim = Platform::SimulatedBleCentral::Create();
    std::shared_ptr<Platform::SimulatedDevice> device = std::make_shared<Platform::SimulatedDevice>();
    // The rig does not delete these pointers; the components are created through their runtime
    // objects in the constructor.
    Zove::Bluetooth::BluetoothManager* bt = nullptr;
    Zove::Bluetooth::BLECommunicationManager* comm = nullptr;
    Zove::Bluetooth::OTAManager* ota = nullptr;
    Runtime::Component* caller = nullptr; // runs routines the way a page would

    // What the user sees of the link's toasts, busy overlay and page changes.
    Runtime::LogCapture seen;
    ShellOverlays shell;
    // Counts OnConnectedSuccess events. It is never reset, so a reconnect shows as 2.
    int ready = 0;

    // With no adapter given, the simulated central also answers the adapter queries. Pass another
    // one to script the adapter state apart from the central.
    explicit BleRig(bool withDevice = true, std::shared_ptr<Platform::IBluetoothAdapter> adapter = nullptr) {
        if (withDevice) {
            Platform::SimulatedBleCentral::Peripheral p;
            p.address = ADDRESS;
            p.name = "ZOVE-001";
            p.manufacturerData = Platform::SimulatedBleCentral::ManufacturerData(MAC);
            p.device = device;
            sim->AddPeripheral(p);
        }
        auto* root = Runtime::Object::Create("BLE");
        bt = root->AddComponent<Zove::Bluetooth::BluetoothManager>(
            sim, adapter ? adapter : std::shared_ptr<Platform::IBluetoothAdapter>(sim));
        // Needs bt to exist already, as it is handed a weak reference to it.
        comm = root->AddComponent<Zove::Bluetooth::BLECommunicationManager>(
            bt->WeakAs<Zove::Bluetooth::BluetoothManager>());
        ota = root->AddComponent<Zove::Bluetooth::OTAManager>();
        caller = Runtime::Object::Create("Page")->AddComponent<Caller>();
        _ready = bt->OnConnectedSuccess.Subscribe([this] { ++ready; });
    }

    std::vector<std::string> Toasts() const { return ShellOverlays::Toasts(seen); }
    size_t HomeOpened() const { return ShellOverlays::Count(seen, "open:homePage"); }

    // Steps frames until the condition holds and reports whether it did within maxFrames, so a
    // condition that is never met ends in a failed test rather than a hang.
    bool Until(const std::function<bool()>& condition, int maxFrames = 5000) {
        return driver.RunUntil(condition, maxFrames);
    }

    // Initialised, linked and subscribed.
    bool Connect() {
        if (!Until([this] { return bt->IsInitialized(); }))
            return false;
        // Waiting for an increase rather than a fixed value lets Connect work again after an
        // earlier link: from 1 it waits for 2.
        const int before = ready;
        bt->Connect(ADDRESS);
        if (!Until([this, before] { return ready > before; }))
            return false;
        // Two further frames let work started by the success event run before the test goes on.
        driver.Step(2);
        return true;
    }

    // Bytes of every frame the app wrote with a reply awaited.
    std::vector<Platform::SimulatedBleCentral::Bytes> CommandWrites() const {
        // Writes sent without a response are left out; the order is that of the central's record.
        std::vector<Platform::SimulatedBleCentral::Bytes> out;
        for (const auto& w : sim->Writes())
            if (w.withResponse)
                out.push_back(w.bytes);
        return out;
    }

private:
    // The callback captures this, so the rig must stay at one address while subscribed.
    Runtime::Subscription _ready;
};
