/*
 * Tests how NetworkStateManager turns reachability answers into states and events. An override
 * replaces the platform's answer, and the driver moves the clock so that polls come due. Three
 * listeners write what they hear into one list of strings, which lets a test compare kinds,
 * contents and order of events together. The last test drops the override and asks the host
 * itself.
 */
#include "Network/NetworkStateManager.h"
#include "Platform/Reachability/Reachability.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"

#include <gtest/gtest.h>

using namespace Zove::Network;
using Status = Platform::Reachability::Status;

namespace {

class NetworkState : public ::testing::Test {
protected:
    void SetUp() override { Platform::Reachability::SetOverride(Status::ReachableViaLocalAreaNetwork); }
    // The override is static and outlives the test, so it has to be cleared or the next test would
    // inherit it.
    void TearDown() override { Platform::Reachability::SetOverride(std::nullopt); }

    // Listens before Init, so an event raised during startup would land in the list too. The first
    // test relies on this to show that the initial state is read without announcing a change.
    NetworkStateManager* Start() {
        auto* manager = Runtime::Object::Create("NetworkStateManager")->AddComponent<NetworkStateManager>();
        manager->Listen(manager->OnNetworkStateChanged, [this](NetworkStateManager&,
                                                               const NetworkStateChangedEventArgs& e) {
            events.push_back(fmt::format("changed {}->{} {}", NetworkConnectivityStateName(e.PreviousState),
                                         NetworkConnectivityStateName(e.CurrentState), e.IsConnected));
        });
        manager->Listen(manager->OnNetworkConnected,
                        [this](NetworkStateManager&) { events.push_back("connected"); });
        manager->Listen(manager->OnNetworkDisconnected,
                        [this](NetworkStateManager&) { events.push_back("disconnected"); });
        manager->Init();
        return manager;
    }

    // Frames of 0.1 s, fine enough to stop just before or just after a poll.
    Runtime::HeadlessDriver driver{0.1};
    std::vector<std::string> events;
};

} // namespace

TEST_F(NetworkState, ChangesAreSeenAtTheNextPollWithTheirEvents) {
    auto* manager = Start();
    EXPECT_EQ(manager->CurrentState, NetworkConnectivityState::Wifi);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(driver.Logs().Contains("[NetworkStateManager] 开始监控网络状态"));

    Platform::Reachability::SetOverride(Status::NotReachable);
    // Polls come 3 s apart. At 2.9 s the old state still stands although the answer has changed;
    // 0.2 s later, at 3.1 s, the poll has seen it.
    driver.StepSeconds(2.9);
    EXPECT_TRUE(manager->IsConnected());
    driver.StepSeconds(0.2);
    EXPECT_FALSE(manager->IsConnected());
    EXPECT_EQ(events, (std::vector<std::string>{"changed Wifi->Disconnected false", "disconnected"}));
    EXPECT_TRUE(driver.Logs().Contains("[NetworkStateManager] 网络已断开"));

    events.clear();
    Platform::Reachability::SetOverride(Status::ReachableViaCarrierDataNetwork);
    driver.StepSeconds(3.0);
    Platform::Reachability::SetOverride(Status::ReachableViaLocalAreaNetwork);
    driver.StepSeconds(3.0);
    // Cellular to Wifi raises `connected` again although the connection never dropped: the event
    // follows a change to a connected state, not just the end of an outage. `changed` comes first
    // in each pair.
    EXPECT_EQ(events, (std::vector<std::string>{"changed Disconnected->Cellular true", "connected",
                                                "changed Cellular->Wifi true", "connected"}));
    EXPECT_TRUE(driver.Logs().Contains("[NetworkStateManager] 网络已连接: Cellular"));

    // No change, no event and no line.
    events.clear();
    driver.Logs().Clear();
    // Long enough for several polls, which all find the same answer.
    driver.StepSeconds(9.0);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(driver.Logs().Contains("[NetworkStateManager]"));
}

TEST_F(NetworkState, AnUnnamedAnswerIsUnknownAndCountsAsConnected) {
    // A value outside the named ones. It must not block traffic: Unknown counts as connected and,
    // not being cellular, passes even when cellular is not allowed.
    Platform::Reachability::SetOverride(static_cast<Status>(7));
    auto* manager = Start();
    EXPECT_EQ(manager->CurrentState, NetworkConnectivityState::Unknown);
    EXPECT_TRUE(manager->IsConnected());
    EXPECT_TRUE(manager->CanUseNetwork(false));
}

// `strict` is the answer with cellular not allowed, `allowed` the answer with it. Cellular is the
// one row where they differ.
TEST_F(NetworkState, CellularIsUsableOnlyWhenAllowed) {
    struct Case {
        Status status;
        bool strict;
        bool allowed;
    };
    const Case cases[] = {
        {Status::ReachableViaCarrierDataNetwork, false, true},
        {Status::ReachableViaLocalAreaNetwork, true, true},
        {Status::NotReachable, false, false},
    };
    auto* manager = Start();
    for (const auto& c : cases) {
        Platform::Reachability::SetOverride(c.status);
        // Reads the state right away, so the rows need no clock steps.
        manager->CheckNetworkState();
        EXPECT_EQ(manager->CanUseNetwork(false), c.strict);
        EXPECT_EQ(manager->CanUseNetwork(true), c.allowed);
    }
    // The comma operator runs the three parts from left to right and yields the last. The extra
    // parentheses keep the macro from taking the commas as argument separators.
    EXPECT_TRUE((Platform::Reachability::SetOverride(Status::ReachableViaCarrierDataNetwork),
                 manager->CheckNetworkState(),
                 manager->IsCellularConnected() && !manager->IsWifiConnected()));
}

// Init has already started the monitoring, so the second start must do nothing, not even log.
TEST_F(NetworkState, MonitoringStartsOnceAndStops) {
    auto* manager = Start();
    manager->StartMonitoring();
    EXPECT_EQ(driver.Logs().Count("开始监控网络状态"), 1u);
    Platform::Reachability::SetOverride(Status::NotReachable);
    driver.StepSeconds(3.1);
    EXPECT_EQ(events.size(), 2u); // one poll, not two

    manager->StopMonitoring();
    EXPECT_TRUE(driver.Logs().Contains("[NetworkStateManager] 停止监控网络状态"));
    Platform::Reachability::SetOverride(Status::ReachableViaLocalAreaNetwork);
    // Two poll intervals with a changed answer, yet the count stays at 2 because nothing is
    // polling.
    driver.StepSeconds(6.0);
    EXPECT_EQ(events.size(), 2u);
    manager->StartMonitoring();
    // One frame of 0.1 s is enough: a restart checks at once and does not wait 3 s. The change and
    // `connected` bring the count from 2 to 4.
    driver.Step(1);
    EXPECT_EQ(events.size(), 4u);
}

// The host may or may not have a network, so both answers pass; cellular is not among them.
TEST(Reachability, WithoutAnOverrideTheHostsInterfacesAnswer) {
    Platform::Reachability::SetOverride(std::nullopt);
    const auto status = Platform::Reachability::Query();
    EXPECT_EQ(status, Platform::Reachability::FromInterfaces());
    EXPECT_TRUE(status == Status::NotReachable || status == Status::ReachableViaLocalAreaNetwork);
}
