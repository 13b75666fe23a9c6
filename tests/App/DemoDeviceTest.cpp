#include "App/ConnectRig.h"
#include "Platform/Ble/BleBackend.h"
#include "cloud/DemoSeed.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Sub = Zove::UI::Pages::ConnectDevicePageCtrl::SubPage;

// The app as scripts/run starts it: the installation's simulated BLE backend and the stand-in
// cloud's demo account.
class DemoDevice : public ConnectRig {
protected:
    bool SignInToTheDemo() {
        ZoveCloud::DemoSeed seed;
        userId = seed.Apply(server.State());
        Platform::Preferences::Instance().SetSealedString("token", server.State().IssueToken(userId));
        settings.bleBackend = "simulated";
        Launch();
        return !HasFatalFailure() && RunStartup() && StepUntil([] { return Page() != nullptr; });
    }
    static int RowOf(const std::string& mac) {
        const auto& list = Connect()->deviceList;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].GetEffectiveAddress() == mac)
                return static_cast<int>(i);
        return -1;
    }
};

} // namespace

TEST_F(DemoDevice, TheSpareSimulatedDeviceIsAddedToTheDemoAccountWhileItsOwnDeviceStays) {
    ASSERT_TRUE(SignInToTheDemo());
    ASSERT_EQ(std::string(ZoveCloud::DemoSeed::DEVICE_MAC), Platform::BleBackend::SPARE_DEVICE_MAC);
    EXPECT_TRUE(server.State().FindDevice(ZoveCloud::DemoSeed::DEVICE_MAC)->ownerId.empty());
    // The account's own device is the one the home page links to.
    ASSERT_TRUE(StepUntil([] { return Zove::Bluetooth::BluetoothManager::Instance()->IsConnected(); }, 100));
    EXPECT_EQ(Page()->selectedDevice->ble_mac.value_or(""), ZoveCloud::DemoSeed::HOME_DEVICE_MAC);
    Zove::UI::UIManager::Instance()->OpenPage(Zove::UI::UIManager::PageName::connectDevicePage, {}, false);
    ASSERT_TRUE(StepUntil([] { return Connect() != nullptr; }));
    // The page lets go of the home page's link and starts its list again a second later.
    StepSeconds(1.5);
    ASSERT_TRUE(StepUntil([] { return RowOf(ZoveCloud::DemoSeed::DEVICE_MAC) >= 0; }, 100));
    TapRow(RowOf(ZoveCloud::DemoSeed::DEVICE_MAC));
    ASSERT_TRUE(StepUntil([] { return Shown() == Sub::Wifi; }, 300));
    EXPECT_EQ(server.State().FindDevice(ZoveCloud::DemoSeed::DEVICE_MAC)->ownerId, userId);
    EXPECT_EQ(server.State().FindDevice(ZoveCloud::DemoSeed::HOME_DEVICE_MAC)->ownerId, userId);
}
