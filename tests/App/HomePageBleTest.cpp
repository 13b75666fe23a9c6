#include "App/HomeRig.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Command = std::pair<uint8_t, uint8_t>; // command, read (0) or write (1)

class HomePageBle : public HomeRig {
protected:
    std::vector<Command> Received() const {
        std::vector<Command> out;
        for (const auto& f : device->received) out.emplace_back(f.command, f.readWrite);
        return out;
    }
};

} // namespace

TEST_F(HomePageBle, LinkUpLogsInReadsTheLockThenRunsTheEightStepsInOrder) {
    ASSERT_TRUE(OpenHome({}));
    ASSERT_TRUE(UntilBleReady());

    const std::vector<Command> expected = {
        {0x03, 1},                                                     // login with the user id
        {0x29, 0},                                                     // lock
        {0xA0, 0}, {0x12, 0}, {0x40, 0}, {0x41, 0}, {0x26, 0}, {0x51, 0}, // the six reads
        {0x10, 1}, {0x11, 1},                                          // language and clock
        {0xA1, 0},                                                     // first hardware status
    };
    auto got = Received();
    ASSERT_GE(got.size(), expected.size());
    got.resize(expected.size());
    EXPECT_EQ(got, expected);

    // The login carries the account id as the 16-byte name, then the login byte.
    const auto& login = device->received.front();
    ASSERT_EQ(login.data.size(), 17u);
    EXPECT_EQ(std::string(login.data.begin(), login.data.begin() + static_cast<long>(userId.size())), userId);
    EXPECT_EQ(login.data.back(), 1);
    // The language written is the app's: English here.
    EXPECT_EQ(device->received[8].data, std::vector<uint8_t>{0});

    EXPECT_TRUE(Page()->hasBluetooth);
    EXPECT_TRUE(Zove::Managers::DataManager::Instance()->hasBluetooth);
    EXPECT_FALSE(Page()->isDeviceStateInitializing);
    EXPECT_TRUE(Controls()->controlsEnabled);
    EXPECT_FALSE(Busy());
    EXPECT_TRUE(driver.Logs().Contains("[HomePageCtrl] 设备状态初始化完成"));
    EXPECT_FALSE(driver.Logs().Contains("设备状态查询超时"));
}
