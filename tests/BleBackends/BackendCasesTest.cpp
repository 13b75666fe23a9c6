// The same link cases over the simulated central and over BlueZ (the stand-in on a private bus).
#include "BackendRig.h"

#include "Bluetooth/Protocol/DeviceInfo.h"
#include "Bluetooth/Protocol/MosquitoData.h"
#include "Bluetooth/Protocol/SystemRecords.h"
#include "Runtime/Log.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace BackendTest;
using namespace Zove::Bluetooth;
using namespace Zove::Bluetooth::Protocol;

namespace {

class LinkCases : public ::testing::TestWithParam<std::string> {
protected:
    // Builds the rig for the backend named by the test parameter. A failed EXPECT only records the
    // error and still returns the rig, so each test asserts Ok() itself before it touches the
    // managers, which stay null when no backend could be made.
    std::unique_ptr<BackendRig> Rig(Backend::Setup setup = {}) {
        auto rig = std::make_unique<BackendRig>(GetParam(), setup);
        EXPECT_TRUE(rig->Ok()) << rig->Error();
        return rig;
    }
};

// The fixed seed makes every run send the same bytes, so a failing transfer can be repeated
// exactly.
std::vector<uint8_t> Image(size_t n) {
    std::mt19937 rng(29);
    std::vector<uint8_t> image(n);
    for (auto& b : image)
        b = static_cast<uint8_t>(rng());
    return image;
}

// Keeps the console at warnings for one scope. The destructor sets Info rather than the level
// found on entry. Declared before the rig, it is destroyed after it, so the rig's tear-down is
// quiet as well.
struct QuietConsole {
    QuietConsole() { Runtime::Log::SetConsoleLevel(Runtime::LogLevel::Warning); }
    ~QuietConsole() { Runtime::Log::SetConsoleLevel(Runtime::LogLevel::Info); }
};

} // namespace

TEST_P(LinkCases, ScanListsTheDeviceUnderTheMacOfItsAdvertisement) {
    auto rig = Rig();
    ASSERT_TRUE(rig->Ok());
    ASSERT_TRUE(rig->Initialized());
    rig->bt->StartScan(10);
    ASSERT_TRUE(rig->Until([&] { return !rig->bt->DiscoveredDevices().empty(); }));
    const auto& device = rig->bt->DiscoveredDevices().front();
    EXPECT_EQ(device.Name, DEVICE_NAME);
    // The device has two addresses: the MAC carried in its advertisement, which identifies it to
    // the app, and the link address, which is the one to connect to. The constants differ, so
    // mixing them up fails here.
    EXPECT_EQ(device.GetEffectiveAddress(), DEVICE_MAC);
    EXPECT_EQ(device.Address, DEVICE_ADDRESS);
    EXPECT_LT(device.Rssi, 0);
    rig->bt->StopScan();
    // A few frames let the stop take effect before the flag is read.
    rig->Step(3);
    EXPECT_FALSE(rig->bt->IsScanning());
}

TEST_P(LinkCases, ConnectsAndTakesTheMtuTheLinkSettledOn) {
    // 185 differs from the setup's default of 247, so the logged figure has to come from the link.
    auto rig = Rig({.mtu = 185});
    ASSERT_TRUE(rig->Ok());
    ASSERT_TRUE(rig->Connect());
    EXPECT_TRUE(rig->bt->IsConnected());
    EXPECT_EQ(rig->bt->ConnectedDeviceAddress(), DEVICE_ADDRESS);
    EXPECT_EQ(rig->bt->ConnectedDeviceMacAddress(), DEVICE_MAC);
    EXPECT_TRUE(rig->driver->Logs().Contains("MTU 协商完成: 185 字节"));
    EXPECT_TRUE(rig->driver->Logs().Contains("[BLE-DEBUG] 订阅成功: 0000ffe1-0000-1000-8000-00805f9b34fb"));
}

TEST_P(LinkCases, TypedWriteAndReadGoRoundTheDeviceState) {
    auto rig = Rig();
    ASSERT_TRUE(rig->Ok());
    ASSERT_TRUE(rig->Connect());
    std::optional<bool> written;
    // The write and the read are issued back to back without waiting in between. Only the read is
    // waited for, so the check on the write's result also requires that it was answered by then.
    rig->comm->WriteWorkMode(WorkMode::Eliminate, [&](bool ok) { written = ok; });
    std::optional<WorkModeSetting> read;
    rig->comm->ReadWorkMode([&](ReadReply<WorkModeSetting> r) { read = r.Record; });
    ASSERT_TRUE(rig->Until([&] { return read.has_value(); }));
    EXPECT_EQ(written, true);
    EXPECT_EQ(read->Mode, WorkMode::Eliminate);
    // Looks at the byte the device itself holds, so a reply made up on the app's side would not
    // pass.
    EXPECT_EQ(rig->backend->Device().workMode, 2);
}

// An MTU of 23 leaves 20 bytes per notification after the 3-byte ATT header, so the 79-byte reply
// arrives as 20 + 20 + 20 + 19 and must be joined before it can be decoded.
TEST_P(LinkCases, RepliesLongerThanTheMtuAreReassembled) {
    // 20-byte notifications: the 79-byte identity reply comes in four.
    auto rig = Rig({.mtu = 23, .killRecords = 5});
    ASSERT_TRUE(rig->Ok());
    ASSERT_TRUE(rig->Connect());
    std::optional<DeviceInfo> info;
    rig->comm->ReadDeviceInfo([&](ReadReply<DeviceInfo> r) { info = r.Record; });
    ASSERT_TRUE(rig->Until([&] { return info.has_value(); }));
    EXPECT_EQ(std::string(info->SerialNumber.begin(), info->SerialNumber.begin() + 11), "SN-SIM-0001");
    EXPECT_EQ(info->FirmwareVersion, 1020304u);

    std::vector<MosquitoData> kills;
    // Subscribed before the request goes out, so no record can arrive unheard.
    auto sub = rig->comm->OnMosquitoDataReceived.Subscribe([&](MosquitoData d) { kills.push_back(d); });
    std::optional<bool> asked;
    rig->comm->RequestMosquitoData(5, [&](bool ok) { asked = ok; });
    ASSERT_TRUE(rig->Until([&] { return kills.size() == 5; }));
    EXPECT_EQ(asked, true);
    // Records count from 1 while the loop counts from 0: the last one, at i = 4, has index 5,
    // angle 45004 and distance 1204.
    for (size_t i = 0; i < kills.size(); ++i) {
        EXPECT_EQ(kills[i].Index, i + 1);
        EXPECT_EQ(kills[i].Angle, static_cast<int32_t>(45000 + i));
        EXPECT_EQ(kills[i].Distance, 1200 + i);
    }
}

TEST_P(LinkCases, AFirmwareImageOf64KiBArrivesWhole) {
    QuietConsole quiet;
    auto rig = Rig();
    ASSERT_TRUE(rig->Ok());
    ASSERT_TRUE(rig->Connect());
    const auto image = Image(64 * 1024);
    std::optional<bool> result;
    rig->caller->StartRoutine(rig->ota->PerformFullUpgrade(image, 2030405, [&](bool ok) { result = ok; }));
    // A transfer of this size takes many frames, so the limit is raised from the default 5000.
    ASSERT_TRUE(rig->Until([&] { return result.has_value(); }, 20000));
    EXPECT_TRUE(*result);
    const auto device = rig->backend->Device();
    EXPECT_TRUE(device.transferEnded);
    EXPECT_EQ(device.packetsReceived, 260);
    EXPECT_EQ(device.firmwareLength, image.size());
    // The packet count and length would still match if bytes were damaged on the way; the digest
    // covers the content.
    EXPECT_EQ(device.firmwareDigest, Digest(image));
    EXPECT_EQ(rig->ota->CurrentState(), OTAState::Completed);
}

TEST_P(LinkCases, TheDeviceVanishingMidTransferEndsTheUpgradeAndTheLink) {
    QuietConsole quiet;
    auto rig = Rig();
    ASSERT_TRUE(rig->Ok());
    ASSERT_TRUE(rig->Connect());
    // Armed before the upgrade starts, so that the tenth 0x82 frame of this transfer is the one
    // that cuts the link. That frame is not taken by the device, which is why the count below is
    // 9.
    ASSERT_TRUE(rig->backend->VanishAt(0x82, 10));
    std::optional<bool> result;
    rig->caller->StartRoutine(
        rig->ota->PerformFullUpgrade(Image(64 * 1024), 2030405, [&](bool ok) { result = ok; }));
    ASSERT_TRUE(rig->Until([&] { return result.has_value(); }, 20000));
    // The upgrade has to report failure through its callback; if it just stopped, the wait above
    // would run out.
    EXPECT_FALSE(*result);
    // Comparing the whole list also checks that the loss is reported once and not repeated.
    EXPECT_EQ(rig->disconnected, std::vector<std::string>{DEVICE_ADDRESS});
    EXPECT_FALSE(rig->bt->IsConnected());
    const auto device = rig->backend->Device();
    EXPECT_EQ(device.packetsReceived, 9);
    EXPECT_FALSE(device.transferEnded);
}

TEST_P(LinkCases, TheAdapterSwitchedOffEndsTheLinkAndSwitchedOnInitialisesAgain) {
    auto rig = Rig();
    ASSERT_TRUE(rig->Ok());
    ASSERT_TRUE(rig->Connect());
    rig->Step(600); // the adapter watch has seen it on
    ASSERT_TRUE(rig->backend->Power(false));
    ASSERT_TRUE(rig->Until([&] { return !rig->bt->IsInitialized(); }));
    EXPECT_FALSE(rig->bt->IsConnected());
    EXPECT_EQ(rig->disconnected, std::vector<std::string>{DEVICE_ADDRESS});
    EXPECT_EQ(rig->initialized.back(), false);

    ASSERT_TRUE(rig->backend->Power(true));
    // The test makes no call to initialise again: the manager has to notice the adapter by itself.
    ASSERT_TRUE(rig->Until([&] { return rig->bt->IsInitialized(); }));
    EXPECT_TRUE(rig->driver->Logs().Contains("检测到蓝牙已开启，自动初始化..."));
    ASSERT_TRUE(rig->Connect());
    std::optional<WorkModeSetting> read;
    // A read after reconnecting shows that the new link carries traffic, not merely that it is
    // reported as up.
    rig->comm->ReadWorkMode([&](ReadReply<WorkModeSetting> r) { read = r.Record; });
    ASSERT_TRUE(rig->Until([&] { return read.has_value(); }));
    EXPECT_EQ(read->Mode, WorkMode::Standby);
}

TEST_P(LinkCases, CommandsAreWrittenWithResponseAndTheDisconnectNoticeWithout) {
    auto rig = Rig();
    ASSERT_TRUE(rig->Ok());
    ASSERT_TRUE(rig->Connect());
    std::optional<bool> written;
    rig->comm->WriteWorkMode(WorkMode::Scan, [&](bool ok) { written = ok; });
    ASSERT_TRUE(rig->Until([&] { return written.has_value(); }));
    rig->bt->Disconnect(false);
    ASSERT_TRUE(rig->Until([&] { return !rig->bt->IsConnected(); }));
    // The notice is sent without a response, so nothing tells the app that it arrived. The extra
    // frames and the Sync let it reach the device before the device's state is read.
    rig->Step(5);
    ASSERT_TRUE(rig->backend->Sync());
    const auto device = rig->backend->Device();
    EXPECT_EQ(device.disconnectNotices, 1);
    // The single command write is the disconnect notice and the single request write is the work
    // mode, so a change of write type in either one shifts both counts.
    EXPECT_EQ(device.commandWrites, 1);
    EXPECT_EQ(device.requestWrites, 1);
    EXPECT_EQ(rig->disconnected, std::vector<std::string>{DEVICE_ADDRESS});
}

// Each case runs once per name. The name is also used as the test's suffix, so it must be one that
// Backend::Make accepts and hold only characters that gtest allows in test names.
INSTANTIATE_TEST_SUITE_P(Backends, LinkCases, ::testing::Values("simulated", "bluez"),
                         [](const auto& info) { return info.param; });
