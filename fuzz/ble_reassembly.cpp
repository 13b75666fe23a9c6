// Notification chunks from a linked device, cut and mixed at will: the transport reassembles
// frames, hands them to their handlers and keeps its buffer bounded, whatever arrives.
#include "common.h"

#include "Bluetooth/BLECommunicationManager.h"
#include "Bluetooth/BluetoothManager.h"
#include "Platform/Ble/SimulatedBleCentral.h"
#include "Platform/Ble/SimulatedDevice.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// One linked device for the whole run: linking costs far more than one input.
struct Link {
    Runtime::HeadlessDriver driver;
    std::shared_ptr<Platform::SimulatedBleCentral> sim = Platform::SimulatedBleCentral::Create();
    Zove::Bluetooth::BluetoothManager* bt = nullptr;
    Zove::Bluetooth::BLECommunicationManager* comm = nullptr;

    Link() {
        Platform::SimulatedBleCentral::Peripheral p;
        p.address = "7c:df:a1:00:00:01";
        p.name = "ZOVE-001";
        p.manufacturerData = Platform::SimulatedBleCentral::ManufacturerData("A4:C1:38:0F:22:9B");
        p.device = std::make_shared<Platform::SimulatedDevice>();
        sim->AddPeripheral(p);
        auto* root = Runtime::Object::Create("BLE");
        bt = root->AddComponent<Zove::Bluetooth::BluetoothManager>(sim, sim);
        comm = root->AddComponent<Zove::Bluetooth::BLECommunicationManager>();
        driver.RunUntil([this] { return bt->IsInitialized(); }, 5000);
        Relink();
    }
    // A frame may well tell the app to let the link go.
    void Relink() {
        if (bt->IsConnected())
            return;
        bt->Connect("7c:df:a1:00:00:01");
        driver.RunUntil([this] { return bt->IsConnected(); }, 5000);
        driver.Step(60);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::Quiet();
    static Link link;
    link.Relink();
    FuzzedDataProvider in(data, size);
    std::vector<Platform::SimulatedBleCentral::Bytes> chunks;
    while (in.remaining_bytes() > 0) {
        const size_t n = in.ConsumeIntegralInRange<size_t>(1, 260);
        auto bytes = in.ConsumeBytes<uint8_t>(n);
        if (bytes.empty())
            break;
        chunks.push_back(std::move(bytes));
    }
    link.sim->Inject(std::move(chunks));
    link.driver.Step(3);
    return 0;
}
