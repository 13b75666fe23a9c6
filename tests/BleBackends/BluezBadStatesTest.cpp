// BlueZ in states where the link cannot be had: each ends in a plain message, never in a hang.
#include "BackendRig.h"

#include "Runtime/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace BackendTest;

namespace {

// One way for the link to be unavailable, with the two messages it must lead to: the backend's
// precise cause and the link manager's broader verdict.
struct BadState {
    const char* what;
    Backend::Setup setup;
    const char* message;   // the backend's own line
    const char* linkError; // what the link manager makes of it
};

// Each entry changes one field of an otherwise default setup, so the failure can only come from
// that field. The link manager tells just two cases apart: an adapter that is there but off, and
// everything else, which it reports as Bluetooth not being supported.
const BadState kBadStates[] = {
    {"no bus at all",
     {.busAddress = "unix:path=/nonexistent/zove-bus"},
     "[BluezBleCentral] cannot reach the system bus",
     "设备不支持蓝牙"},
    {"no BlueZ on the bus",
     {.withBluez = false},
     "[BluezBleCentral] BlueZ (org.bluez) is not on the system bus: is the bluetooth service running?",
     "设备不支持蓝牙"},
    {"the bus policy refuses BlueZ",
     {.denyBluez = true},
     "[BluezBleCentral] the system bus policy refuses this user access to BlueZ "
     "(org.freedesktop.DBus.Error.AccessDenied)",
     "设备不支持蓝牙"},
    {"no adapter",
     {.standInArgs = {"--no-adapter"}},
     "[BluezBleCentral] BlueZ reports no Bluetooth adapter",
     "设备不支持蓝牙"},
    {"adapter powered off",
     {.standInArgs = {"--powered-off"}},
     "[BluezBleCentral] adapter hci0 (00:1A:7D:DA:71:13) is powered off",
     "蓝牙未开启"},
};

} // namespace

TEST(BluezBadStates, EachIsNamedInPlainWordsAndTheLinkManagerGivesUp) {
    // Every state gets a fresh rig. A failed ASSERT ends the whole test, so later entries are not
    // tried; the trace names the entry that was running.
    for (const auto& c : kBadStates) {
        SCOPED_TRACE(c.what);
        BackendRig rig("bluez", c.setup);
        // Holds even for the bus that does not exist: making the backend succeeds, and the failure
        // shows up later through the manager's error event.
        ASSERT_TRUE(rig.Ok()) << rig.Error();
        ASSERT_TRUE(rig.Until([&] { return !rig.errors.empty(); }, 600));
        EXPECT_EQ(rig.errors.front(), c.linkError);
        EXPECT_TRUE(rig.driver->Logs().Contains(Runtime::LogLevel::Error, c.message));
        // Exactly one event, and it is a failure; a retry that raised another one would fail here.
        EXPECT_EQ(rig.initialized, std::vector<bool>{false});
        EXPECT_FALSE(rig.bt->IsInitialized());
        // It stays so, and says it once.
        rig.Step(600);
        // Counted after 600 further frames, so a message repeated on every look at the adapter
        // would be caught.
        EXPECT_EQ(rig.driver->Logs().Count(c.message), 1u);
        EXPECT_FALSE(rig.bt->IsInitialized());
    }
}

TEST(BluezBadStates, AnAdapterSwitchedOnLaterIsTakenUp) {
    BackendRig rig("bluez", {.standInArgs = {"--powered-off"}});
    ASSERT_TRUE(rig.Ok()) << rig.Error();
    ASSERT_TRUE(rig.Until([&] { return !rig.errors.empty(); }, 600));
    // Only the adapter changes here. The manager has already given up once and must come back
    // without being asked.
    ASSERT_TRUE(rig.backend->Power(true));
    ASSERT_TRUE(rig.Until([&] { return rig.bt->IsInitialized(); }));
    EXPECT_TRUE(
        rig.driver->Logs().Contains("[BluezBleCentral] adapter hci0 (00:1A:7D:DA:71:13) is powered on"));
    EXPECT_TRUE(rig.Connect());
}

TEST(BluezBadStates, ADeviceThatDisappearsWhileConnectingFailsTheAttempt) {
    BackendRig rig("bluez");
    ASSERT_TRUE(rig.Ok()) << rig.Error();
    ASSERT_TRUE(rig.Initialized());
    rig.bt->StartScan(10);
    ASSERT_TRUE(rig.Until([&] { return !rig.bt->DiscoveredDevices().empty(); }));
    // Armed after the scan and before Connect, because the device has to be listed first and then
    // vanish during the attempt itself.
    ASSERT_EQ(rig.backend->StandIn("vanish-on-connect"), "ok");
    rig.bt->Connect(DEVICE_ADDRESS);
    ASSERT_TRUE(rig.Until([&] { return !rig.connectFailed.empty(); }, 600));
    EXPECT_EQ(rig.connectFailed, std::vector<std::string>{DEVICE_ADDRESS});
    EXPECT_TRUE(rig.driver->Logs().Contains(
        Runtime::LogLevel::Warning,
        "[BluezBleCentral] device 7C:DF:A1:00:00:01 disappeared while connecting"));
    EXPECT_FALSE(rig.bt->IsConnected());
    // The attempt must not have passed through a ready state before it failed.
    EXPECT_EQ(rig.ready, 0);
}

TEST(BluezBadStates, ADeviceBlueZHasNotSeenIsRefusedAtOnce) {
    BackendRig rig("bluez");
    ASSERT_TRUE(rig.Ok()) << rig.Error();
    ASSERT_TRUE(rig.Initialized());
    rig.bt->Connect("00:11:22:33:44:55");
    // No scan has run, so BlueZ has no such device. The limit of 60 frames, against 600 for the
    // vanishing device, is what checks that the refusal is prompt.
    ASSERT_TRUE(rig.Until([&] { return !rig.connectFailed.empty(); }, 60));
    EXPECT_TRUE(rig.driver->Logs().Contains("[BluezBleCentral] BlueZ knows no device 00:11:22:33:44:55"));
}

TEST(BluezBadStates, BlueZLeavingTheBusEndsTheLinkAndTheAdapterReadsAsAbsent) {
    BackendRig rig("bluez");
    ASSERT_TRUE(rig.Ok()) << rig.Error();
    ASSERT_TRUE(rig.Connect());
    rig.Step(600); // the adapter watch has seen it on
    rig.backend->StopBluez();
    // The bus tells of it by a signal of its own; this waits for that, a bounded number of frames.
    ASSERT_TRUE(rig.Until([&] { return !rig.bt->IsInitialized(); }, 200000));
    // The device sent no disconnect of its own; the loss of BlueZ alone has to end the link, and
    // be reported once.
    EXPECT_EQ(rig.disconnected, std::vector<std::string>{DEVICE_ADDRESS});
    EXPECT_TRUE(rig.driver->Logs().Contains(Runtime::LogLevel::Warning,
                                            "[BluezBleCentral] BlueZ left the system bus"));
    EXPECT_TRUE(rig.driver->Logs().Contains(Runtime::LogLevel::Error,
                                            "[BluezBleCentral] BlueZ (org.bluez) is not on the system bus"));
    EXPECT_EQ(rig.initialized.back(), false);
}

TEST(BluezBackend, ScansLowEnergyOnlyForNamesStartingWithTheKeyword) {
    BackendRig rig("bluez");
    ASSERT_TRUE(rig.Ok()) << rig.Error();
    ASSERT_TRUE(rig.Initialized());
    rig.bt->StartScan(10);
    ASSERT_TRUE(rig.Until([&] { return !rig.bt->DiscoveredDevices().empty(); }));
    const auto state = rig.backend->StandIn("state");
    // The state is searched as plain text, so these checks depend on JSON without spaces after the
    // colons as well as on the values.
    EXPECT_NE(state.find("\"pattern\":\"Zove\""), std::string::npos) << state;
    EXPECT_NE(state.find("\"transport\":\"le\""), std::string::npos) << state;
    EXPECT_NE(state.find("\"discovering\":true"), std::string::npos) << state;
    rig.bt->StopScan();
    ASSERT_TRUE(rig.backend->Sync());
    EXPECT_NE(rig.backend->StandIn("state").find("\"discovering\":false"), std::string::npos);
}
