#pragma once

// The link managers on a headless runtime, linked to one simulated device, for the firmware
// transfer benchmarks: a 1 MiB image at 120 frames per second.
#include "Bluetooth/BLECommunicationManager.h"
#include "Bluetooth/BluetoothManager.h"
#include "Bluetooth/OTAManager.h"
#include "Platform/Ble/SimulatedBleCentral.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/Time.h"

#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

namespace OtaBench {

constexpr double FRAME = 1.0 / 120.0;
constexpr size_t IMAGE_SIZE = 1 << 20;
constexpr int PACKETS = 4145;
constexpr const char* ADDRESS = "7C:DF:A1:00:00:01";

struct OtaLink {
    Runtime::HeadlessDriver driver{FRAME};
    std::shared_ptr<Platform::SimulatedBleCentral> sim = Platform::SimulatedBleCentral::Create();
    std::shared_ptr<Platform::SimulatedDevice> device = std::make_shared<Platform::SimulatedDevice>();
    Zove::Bluetooth::BluetoothManager* bt = nullptr;
    Zove::Bluetooth::BLECommunicationManager* comm = nullptr;
    Zove::Bluetooth::OTAManager* ota = nullptr;
    bool ready = false;
    Runtime::Subscription readySub;

    // Makes the managers; the caller that starts the transfer is made next, then Connect(), as the
    // app has its page before the link comes up.
    OtaLink() {
        Platform::SimulatedBleCentral::Peripheral p;
        p.address = ADDRESS;
        p.name = "ZOVE-BENCH";
        p.manufacturerData = Platform::SimulatedBleCentral::ManufacturerData("A4:C1:38:0F:22:9B");
        p.device = device;
        sim->AddPeripheral(p);
        auto* root = Runtime::Object::Create("BLE");
        bt = root->AddComponent<Zove::Bluetooth::BluetoothManager>(sim, sim);
        comm = root->AddComponent<Zove::Bluetooth::BLECommunicationManager>(
            bt->WeakAs<Zove::Bluetooth::BluetoothManager>());
        ota = root->AddComponent<Zove::Bluetooth::OTAManager>();
    }

    void Connect() {
        readySub = bt->OnConnectedSuccess.Subscribe([this] { ready = true; });
        if (!driver.RunUntil([this] { return bt->IsInitialized(); }))
            throw std::runtime_error("no init");
        bt->Connect(ADDRESS);
        if (!driver.RunUntil([this] { return ready; }))
            throw std::runtime_error("no link");
        driver.Step(2);
    }

    // Runs `start`, then frames until `done`; the simulated seconds from the first packet to the
    // last answer. Throws when the device did not end with the image.
    template <typename Start, typename Done>
    double TimeTransfer(const std::vector<uint8_t>& image, Start start, Done done) {
        double firstPacket = -1, lastAnswer = -1;
        auto s1 = ota->OnStateChanged.Subscribe([&](Zove::Bluetooth::OTAState s) {
            if (s == Zove::Bluetooth::OTAState::Transferring && firstPacket < 0)
                firstPacket = Runtime::Time::time();
        });
        auto s2 = ota->OnTransferComplete.Subscribe([&](bool) { lastAnswer = Runtime::Time::time(); });
        start();
        if (!driver.RunUntil(done, 200000) || device->firmwareImage != image)
            throw std::runtime_error("transfer failed");
        return lastAnswer - firstPacket;
    }
};

inline std::vector<uint8_t> Image() {
    std::mt19937 rng(11);
    std::vector<uint8_t> image(IMAGE_SIZE);
    for (auto& b : image)
        b = static_cast<uint8_t>(rng());
    return image;
}

inline void QuietLog() {
    Runtime::Log::SetConsoleLevel(Runtime::LogLevel::Error);
}

} // namespace OtaBench
