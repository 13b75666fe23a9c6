/*
 * Exercises the connection manager's scanning, linking, time-outs, adapter watch and recovery
 * against the simulated central. Tests subscribe to the manager's events, start an action, then
 * advance runtime time and compare events, state and the central's request counters. The
 * subscriptions are held in local variables for the length of a test. Timing checks allow a small
 * tolerance because time moves in frames. Most tests must first reach the initialised state; those
 * that do not are testing what happens to requests made before it.
 */
#include "BleRig.h"

#include "Runtime/Log.h"
#include "Runtime/Time.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace Zove::Bluetooth;
using Platform::AdapterState;
using Peripheral = Platform::SimulatedBleCentral::Peripheral;

namespace {

// Records when the adapter was looked at; its state is scripted.
struct ScriptedAdapter : Platform::IBluetoothAdapter {
    AdapterState state = AdapterState::On;
    bool throws = false;
    // Runtime times of the queries. Index 0 is the look made by the first initialisation, so the
    // periodic watch starts at index 1.
    std::vector<double> queries;
    AdapterState Query() override {
        // Recorded before the throw, so failing queries are counted as well.
        queries.push_back(Runtime::Time::time());
        if (throws)
            throw std::runtime_error("bridge gone");
        return state;
    }
};

// Has no simulated device behind it; tests that want a link set one. The report interval of 0.3 s
// makes a peripheral show up several times within one scan.
Peripheral Advertiser(std::string address, std::string name, std::vector<uint8_t> data) {
    Peripheral p;
    p.address = std::move(address);
    p.name = std::move(name);
    p.manufacturerData = std::move(data);
    p.reportInterval = 0.3;
    return p;
}

} // namespace

// Eight bytes are needed to reach index 7: seven give no MAC, and a ninth is ignored. The result
// is in uppercase.
TEST(BluetoothDevice, TakesTheMacFromAdvertisementBytesTwoToSeven) {
    struct MacCase {
        std::vector<uint8_t> bytes;
        std::optional<std::string> mac;
    };
    const MacCase cases[] = {
        {{0x01, 0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}, "AA:BB:CC:DD:EE:FF"},
        {{0x01, 0x02, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x99}, "0A:0B:0C:0D:0E:0F"},
        {{0x01, 0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BluetoothDevice::ParseMacFromBytes(c.bytes), c.mac);
    // Three bytes hold no MAC, so the effective address falls back to the one the central
    // reported.
    BluetoothDevice named("aa:01", "X", -50, {1, 2, 3});
    EXPECT_EQ(named.GetEffectiveAddress(), "aa:01");
}

// Repeated reports of one device raise OnDeviceFound once but keep updating the stored entry.
// Devices with an empty or placeholder name are not listed.
TEST(BluetoothManager, ScanListsNamedDevicesOncePerMacAndKeepsTheirSignal) {
    BleRig rig(false);
    rig.sim->AddPeripheral(Advertiser("7c:df:a1:00:00:01", "ZOVE-001",
                                      Platform::SimulatedBleCentral::ManufacturerData("A4:C1:38:0F:22:9B")));
    // One byte short of a MAC, so this device is listed under its central address.
    rig.sim->AddPeripheral(
        Advertiser("7c:df:a1:00:00:02", "ZOVE-002", {0x05, 0x02, 1, 2, 3, 4, 5})); // 7 bytes
    for (const char* hidden : {"", "No Name", "Unknown"})
        rig.sim->AddPeripheral(
            Advertiser(fmt::format("7c:df:a1:00:01:{:02x}", std::string(hidden).size()), hidden,
                       Platform::SimulatedBleCentral::ManufacturerData("11:22:33:44:55:66")));
    std::vector<std::string> found;
    int started = 0, stopped = 0;
    auto s1 = rig.bt->OnDeviceFound.Subscribe(
        [&](const BluetoothDevice& d) { found.push_back(d.GetEffectiveAddress()); });
    auto s2 = rig.bt->OnStartScan.Subscribe([&] { ++started; });
    auto s3 = rig.bt->OnStopScan.Subscribe([&] { ++stopped; });
    rig.bt->StartScan(3); // before initialisation: remembered and run once initialised
    ASSERT_TRUE(rig.Until([&] { return rig.bt->IsScanning(); }));
    // Changed after the scan began, so only a later report can bring -42 into the list.
    rig.sim->FindPeripheral("7c:df:a1:00:00:01")->rssi = -42;
    rig.driver.StepSeconds(2.5);
    EXPECT_EQ(found, (std::vector<std::string>{"A4:C1:38:0F:22:9B", "7c:df:a1:00:00:02"}));
    ASSERT_EQ(rig.bt->DiscoveredDevices().size(), 2u);
    EXPECT_EQ(rig.bt->DiscoveredDevices()[0].Rssi, -42);
    EXPECT_EQ(rig.bt->DiscoveredDevices()[0].Address, "7c:df:a1:00:00:01");
    EXPECT_FALSE(rig.bt->DiscoveredDevices()[1].MacFromBroadcast.has_value());
    EXPECT_EQ(started, 1);
    // 2.5 s + 1.0 s passes the 3 s asked for, while the check above still ran inside the scan.
    rig.driver.StepSeconds(1.0);
    EXPECT_FALSE(rig.bt->IsScanning()); // stopped by itself after 3 s
    EXPECT_EQ(stopped, 1);
    EXPECT_FALSE(rig.sim->IsScanning());
}

// Aiming by MAC starts a search that connects once the device is seen. The name filter comes
// first: a device called "Unknown" is not connected even though its MAC matches.
TEST(BluetoothManager, AimedDeviceIsConnectedWhenSeenUnlessItHidesItsName) {
    struct AimCase {
        const char* name;
        bool connects;
    };
    for (const auto& c : {AimCase{"ZOVE-001", true}, AimCase{"Unknown", false}}) {
        SCOPED_TRACE(c.name);
        BleRig rig(false);
        Peripheral p = Advertiser("7c:df:a1:00:00:01", c.name,
                                  Platform::SimulatedBleCentral::ManufacturerData(BleRig::MAC));
        p.device = rig.device;
        rig.sim->AddPeripheral(p);
        ASSERT_TRUE(rig.Until([&] { return rig.bt->IsInitialized(); }));
        // False means not linked to that device yet. The MAC is given in lowercase while the
        // advertisement yields uppercase, so the match must ignore case.
        EXPECT_FALSE(rig.bt->ChangeAimMac("a4:c1:38:0f:22:9b"));
        rig.driver.StepSeconds(3);
        EXPECT_EQ(rig.bt->IsConnected(), c.connects);
        if (!c.connects)
            continue;
        // The manager reports the address in uppercase, unlike the central's own spelling.
        EXPECT_EQ(rig.bt->ConnectedDeviceAddress(), "7C:DF:A1:00:00:01");
        EXPECT_EQ(rig.bt->ConnectedDeviceMacAddress(), BleRig::MAC);
        // Aiming again at the linked device, in any case, keeps the link and starts no scan.
        EXPECT_TRUE(rig.bt->ChangeAimMac("a4:c1:38:0f:22:9b"));
        EXPECT_FALSE(rig.bt->IsScanning());
        // An empty aim also returns false, but must leave the current link alone.
        EXPECT_FALSE(rig.bt->ChangeAimMac(""));
        EXPECT_TRUE(rig.bt->IsConnected());
    }
}

// Two events mark a link: OnConnected when the central reports it, and OnConnectedSuccess half a
// second later, once the link is ready for use. The MTU and priority requests are each made once.
TEST(BluetoothManager, ConnectRequestsMtuAndPriorityAndIsReadyHalfASecondLater) {
    BleRig rig;
    ASSERT_TRUE(rig.Until([&] { return rig.bt->IsInitialized(); }));
    double connectedAt = 0, readyAt = 0;
    std::string connected;
    auto s1 = rig.bt->OnConnected.Subscribe([&](const std::string& a) {
        connected = a;
        connectedAt = Runtime::Time::time();
    });
    auto s2 = rig.bt->OnConnectedSuccess.Subscribe([&] { readyAt = Runtime::Time::time(); });
    rig.bt->Connect(BleRig::ADDRESS);
    ASSERT_TRUE(rig.Until([&] { return readyAt > 0; }));
    EXPECT_EQ(connected, BleRig::ADDRESS); // as the central spelled it
    EXPECT_NEAR(readyAt - connectedAt, 0.5, 0.02);
    EXPECT_EQ(rig.sim->mtuRequests, std::vector<int>{512});
    EXPECT_EQ(rig.sim->priorityRequests, 1);
    // The count stays at 1, so the second call is stopped before it reaches the central.
    rig.bt->Connect(BleRig::ADDRESS);
    EXPECT_EQ(rig.sim->connectRequests, 1); // refused while linked
}

// The simulated link takes 12 s, longer than the 10 s limit. The time-out is reported first, yet
// the completion at 12 s is still accepted and leads to a ready link.
TEST(BluetoothManager, ConnectTimesOutAfterTenSecondsAndALateCompletionStillCounts) {
    BleRig rig;
    rig.sim->FindPeripheral(BleRig::ADDRESS)->connectDelay = 12.0;
    ASSERT_TRUE(rig.Until([&] { return rig.bt->IsInitialized(); }));
    std::string failed, error;
    double failedAt = 0;
    auto s1 = rig.bt->OnConnectFailed.Subscribe([&](const std::string& a) {
        failed = a;
        failedAt = Runtime::Time::time();
    });
    auto s2 = rig.bt->OnError.Subscribe([&](const std::string& e) { error = e; });
    const double start = Runtime::Time::time();
    rig.bt->Connect(BleRig::ADDRESS);
    // Just short of the limit, to show that the failure does not come early.
    rig.driver.StepSeconds(9.9);
    EXPECT_TRUE(failed.empty());
    ASSERT_TRUE(rig.Until([&] { return !failed.empty(); }));
    EXPECT_NEAR(failedAt - start, 10.0, 0.02);
    // The failure event carries the uppercase form, whereas OnConnected passes on the central's
    // spelling.
    EXPECT_EQ(failed, "7C:DF:A1:00:00:01");
    EXPECT_EQ(error, "连接超时: 无法连接到设备 7C:DF:A1:00:00:01");
    ASSERT_TRUE(rig.Until([&] { return rig.ready == 1; }));
    EXPECT_TRUE(rig.bt->IsConnected());
}

// The first attempt would finish at 2.0 s. The second starts at 0.5 s and finishes at about 1.5 s,
// so without the cancel the first could still complete after it. The remaining time covers both.
TEST(BluetoothManager, AnAbandonedAttemptIsCancelledAtTheCentral) {
    BleRig rig;
    Peripheral other = Advertiser("7c:df:a1:00:00:09", "ZOVE-009", {});
    other.device = std::make_shared<Platform::SimulatedDevice>();
    other.connectDelay = 2.0;
    rig.sim->AddPeripheral(other);
    rig.sim->FindPeripheral(BleRig::ADDRESS)->connectDelay = 1.0;
    ASSERT_TRUE(rig.Until([&] { return rig.bt->IsInitialized(); }));
    std::vector<std::string> connected;
    auto s = rig.bt->OnConnected.Subscribe([&](const std::string& a) { connected.push_back(a); });
    rig.bt->Connect("7c:df:a1:00:00:09");
    rig.driver.StepSeconds(0.5);
    rig.bt->Connect(BleRig::ADDRESS);
    rig.driver.StepSeconds(4);
    EXPECT_EQ(connected, std::vector<std::string>{BleRig::ADDRESS});
    EXPECT_EQ(rig.sim->disconnectRequests, std::vector<std::string>{"7c:df:a1:00:00:09"});
    EXPECT_FALSE(rig.sim->IsLinked("7c:df:a1:00:00:09"));
}

// The first look comes from initialisation; the watch then looks at 4 s and every 2 s after that.
// It acts in both directions: adapter on starts initialisation, adapter off drops the link and the
// initialised state.
TEST(BluetoothManager, AdapterWatchLooksAfterFourSecondsThenEveryTwo) {
    auto adapter = std::make_shared<ScriptedAdapter>();
    adapter->state = AdapterState::Off;
    BleRig rig(true, adapter);
    std::vector<bool> initialised;
    auto s = rig.bt->OnInitialized.Subscribe([&](bool ok) { initialised.push_back(ok); });
    rig.driver.Step(1);
    EXPECT_EQ(rig.Toasts(), std::vector<std::string>{"100334"}); // first Initialize: adapter off
    // Together with the single frame above this just passes 8 s, enough for the look at 8 s but
    // not the one at 10 s.
    rig.driver.StepSeconds(8.05);
    ASSERT_GE(adapter->queries.size(), 4u);
    EXPECT_NEAR(adapter->queries[1], 4.0, 0.02);
    EXPECT_NEAR(adapter->queries[2], 6.0, 0.02);
    EXPECT_NEAR(adapter->queries[3], 8.0, 0.02);

    adapter->state = AdapterState::On; // seen at 10 s: initialise by itself
    rig.driver.StepSeconds(2.1);
    ASSERT_TRUE(rig.bt->IsInitialized());
    rig.bt->Connect(BleRig::ADDRESS);
    ASSERT_TRUE(rig.Until([&] { return rig.ready == 1; }));

    adapter->throws = true; // a failing query counts as off: the link and the init flag go
    ASSERT_TRUE(rig.Until([&] { return !rig.bt->IsInitialized(); }, 400));
    EXPECT_FALSE(rig.bt->IsConnected());
    EXPECT_EQ(initialised, (std::vector<bool>{false, true, false}));
    // The device was still told about the disconnect, and only once.
    EXPECT_EQ(rig.device->disconnectNotices, 1);
}

// The link goes at once, but the scan starts about 1 s later and lasts 10 s, not the 30 asked for.
// It raises no OnStartScan, so listeners must not rely on that event to learn of every scan.
TEST(BluetoothManager, ScanWhileLinkedDropsTheLinkThenScansTenSecondsQuietly) {
    BleRig rig;
    ASSERT_TRUE(rig.Connect());
    int started = 0;
    auto s = rig.bt->OnStartScan.Subscribe([&] { ++started; });
    rig.bt->StartScan(30);
    EXPECT_FALSE(rig.bt->IsConnected());
    rig.driver.StepSeconds(0.9);
    EXPECT_FALSE(rig.bt->IsScanning());
    rig.driver.StepSeconds(0.2);
    EXPECT_TRUE(rig.bt->IsScanning());
    // Now at about 10.9 s, 9.9 s into the scan; the next step goes past its end.
    rig.driver.StepSeconds(9.8);
    EXPECT_TRUE(rig.bt->IsScanning());
    rig.driver.StepSeconds(0.2);
    EXPECT_FALSE(rig.bt->IsScanning());
    EXPECT_EQ(started, 0);
    EXPECT_EQ(static_cast<int>(rig.HomeOpened()), 0);
}

// The reconnect relies on the aimed MAC set here: after the loss nothing in the test calls Connect
// or StartScan.
TEST(BluetoothManager, LinkLossRescansForTheAimedDeviceAndReconnects) {
    BleRig rig;
    ASSERT_TRUE(rig.Until([&] { return rig.bt->IsInitialized(); }));
    rig.bt->ChangeAimMac(BleRig::MAC);
    ASSERT_TRUE(rig.Until([&] { return rig.ready == 1; }));
    rig.sim->DropLink(BleRig::ADDRESS);
    // Waits for the loss to be noticed first, so the later success belongs to a new link.
    ASSERT_TRUE(rig.Until([&] { return !rig.bt->IsConnected(); }));
    ASSERT_TRUE(rig.Until([&] { return rig.ready == 2; }, 1500));
    EXPECT_EQ(rig.bt->ConnectedDeviceMacAddress(), BleRig::MAC);
}

// Each row gives one starting condition and the exact events it must cause. Only the switched-off
// adapter shows a toast, and a "Service not found" error from the plug-in still counts as
// initialised.
TEST(BluetoothManager, InitialisationOutcomes) {
    struct InitCase {
        const char* what;
        AdapterState adapter;
        std::string pluginError;
        std::vector<bool> initialised;
        std::vector<std::string> errors;
        std::vector<std::string> toasts;
    };
    const InitCase cases[] = {
        {"no adapter", AdapterState::NoAdapter, "", {false}, {"设备不支持蓝牙"}, {}},
        {"adapter off", AdapterState::Off, "", {false}, {"蓝牙未开启"}, {"100334"}},
        {"service not found counts as success", AdapterState::On, "Service not found (0x1)", {true}, {}, {}},
        {"plug-in failure", AdapterState::On, "boom", {false}, {"初始化失败: boom"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto adapter = std::make_shared<ScriptedAdapter>();
        adapter->state = c.adapter;
        BleRig rig(true, adapter);
        // Set before the first frame is stepped, because initialisation runs as soon as the driver
        // moves.
        rig.sim->initError = c.pluginError;
        std::vector<bool> initialised;
        std::vector<std::string> errors;
        auto s1 = rig.bt->OnInitialized.Subscribe([&](bool ok) { initialised.push_back(ok); });
        auto s2 = rig.bt->OnError.Subscribe([&](const std::string& e) { errors.push_back(e); });
        // One second ends well before the watch's first look at 4 s, so just one initialisation
        // attempt is seen.
        rig.driver.StepSeconds(1);
        EXPECT_EQ(initialised, c.initialised);
        EXPECT_EQ(errors, c.errors);
        EXPECT_EQ(rig.Toasts(), c.toasts);
        EXPECT_EQ(rig.bt->IsInitialized(), c.initialised == std::vector<bool>{true});
    }
}

TEST(BluetoothManager, AnAdapterSwitchedOffDropsTheConnectionAskedForMeanwhile) {
    auto adapter = std::make_shared<ScriptedAdapter>();
    adapter->state = AdapterState::Off;
    BleRig rig(true, adapter);
    rig.driver.StepSeconds(1);
    rig.bt->Connect(BleRig::ADDRESS); // remembered with a scan, then forgotten: the adapter is still off
    adapter->state = AdapterState::On;
    ASSERT_TRUE(rig.Until([&] { return rig.bt->IsInitialized(); }));
    // Time for a remembered scan or connection to show itself, so the zero below means the request
    // was dropped and not merely late.
    rig.driver.StepSeconds(2);
    EXPECT_EQ(rig.sim->connectRequests, 0);
    EXPECT_FALSE(rig.bt->IsScanning());
    EXPECT_FALSE(rig.bt->IsConnected());
}

// A refusal by the device raises OnConnectFailed only. A second Connect on a live link raises
// OnError only, and leaves the link as it is.
TEST(BluetoothManager, ConnectRefusalsAndASecondConnect) {
    Peripheral refusing = Advertiser("11:22:33:44:55:66", "ZOVE-002", {});
    refusing.refuseConnection = true;
    refusing.device = std::make_shared<Platform::SimulatedDevice>();
    BleRig rig;
    rig.sim->AddPeripheral(refusing);
    ASSERT_TRUE(rig.Until([&] { return rig.bt->IsInitialized(); }));
    std::vector<std::string> failed, errors;
    auto s1 = rig.bt->OnConnectFailed.Subscribe([&](const std::string& a) { failed.push_back(a); });
    auto s2 = rig.bt->OnError.Subscribe([&](const std::string& e) { errors.push_back(e); });
    rig.bt->Connect(refusing.address);
    rig.driver.StepSeconds(1);
    EXPECT_EQ(failed, std::vector<std::string>{refusing.address});
    EXPECT_FALSE(rig.bt->IsConnected());
    EXPECT_TRUE(errors.empty()); // a refusal is not a time-out

    ASSERT_TRUE(rig.Connect());
    // Earlier attempts are already in the counter, so the check compares against this value
    // instead of a fixed number.
    const int requests = rig.sim->connectRequests;
    rig.bt->Connect(BleRig::ADDRESS);
    EXPECT_EQ(errors, std::vector<std::string>{"已连接到设备，请先断开连接"});
    EXPECT_EQ(rig.sim->connectRequests, requests);
    EXPECT_TRUE(rig.bt->IsConnected());
}
