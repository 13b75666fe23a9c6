/*
 * Checks how the home page starts and is replaced: which device it selects, what it must not load
 * or show, and how pulls and sub-pages behave. Users and devices are seeded in the simulated
 * cloud, and preferences are written before Launch because the app reads them while starting.
 * Several tests assert that something did not happen, so they step a few seconds first and then
 * look at the server's request log and at the frames the simulated device received.
 */
#include "App/HomeRig.h"
#include "Platform/Preferences.h"
#include "Runtime/UI/Button.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Zove::Managers::DataManager;
using Zove::UI::UIManager;

class HomePageStart : public HomeRig {
protected:
    // Uses userId as the owner, so it has to be called after StoreSession or AddUser has provided
    // one. A pin is kept as a pair of user and MAC, so it belongs to this user and not to the
    // device itself.
    void AddDevice(const std::string& mac, const std::string& name, bool online, bool pinned = false) {
        ZoveCloud::DeviceSeed seed;
        seed.bleMac = mac;
        seed.name = name;
        seed.ownerId = userId;
        seed.online = online;
        server.State().AddDevice(seed);
        if (pinned)
            server.State().With([&](ZoveCloud::CloudData& d) { d.pinned.insert({userId, mac}); });
    }
    // A device without a name gives an empty string, so the result keeps one entry for each
    // device.
    std::vector<std::string> Names(const std::vector<Zove::Managers::DeviceInfo>& list) {
        std::vector<std::string> out;
        for (const auto& d : list)
            out.push_back(d.device_name.value_or(""));
        return out;
    }
};

} // namespace

// Pinned devices move ahead while the order within each group stays as it was added: one, two,
// three, four with two and four pinned becomes two, four, one, three.
TEST_F(HomePageStart, PinnedDevicesComeFirstAndAnUnknownStoredMacSelectsTheFirstOwned) {
    StoreSession();
    AddDevice("AA:00:00:00:00:01", "one", false);
    AddDevice("AA:00:00:00:00:02", "two", false, true);
    AddDevice("AA:00:00:00:00:03", "three", false);
    AddDevice("AA:00:00:00:00:04", "four", false, true);
    // This MAC belongs to none of the four devices, so the page has to choose for itself and takes
    // the first of the sorted list.
    Platform::Preferences::Instance().SetString("selectedDeviceMac", "AA:00:00:00:00:99");
    MakeBle(false);
    Launch();
    ASSERT_TRUE(RunStartup());
    ASSERT_TRUE(StepUntil([] { return Page() && Page()->selectedDevice; }, 500));
    EXPECT_EQ(Names(Page()->OwnedDevices), (std::vector<std::string>{"two", "four", "one", "three"}));
    EXPECT_EQ(Page()->selectedDevice->device_name, "two");
    // The replacement is written back both in memory and in the preferences, so the unknown MAC is
    // gone for the next start as well.
    EXPECT_EQ(DataManager::Instance()->selectedDeviceMac, "AA:00:00:00:00:02");
    EXPECT_EQ(Platform::Preferences::Instance().GetString("selectedDeviceMac"), "AA:00:00:00:00:02");
    EXPECT_EQ(DataManager::Instance()->userInfo.device_count, 4);
    for (const auto& d : Page()->OwnedDevices)
        EXPECT_EQ(d.owner_id, userId);
    auto* label = Page()->selectDeviceButton->GetObject().Find("Label")->GetComponent<Runtime::Text>();
    EXPECT_EQ(label->text, "two");
}

TEST_F(HomePageStart, ADeviceSwitchNeverShowsThePreviousDevicesSettings) {
    StoreSession();
    AddDevice(MAC, "first", true);
    AddDevice("AA:00:00:00:00:02", "second", true);
    auto config = *server.State().StoredDeviceConfig(MAC);
    // The angle is stored in tenths of a degree: 900 is shown as 90.
    config["fov_angle"] = 900;
    server.State().SetDeviceConfig(MAC, config);
    MakeBle(false);
    Launch();
    ASSERT_TRUE(RunStartup());
    // The first device's value must really be on the panel before the switch; otherwise there
    // would be nothing old that could carry over.
    ASSERT_TRUE(StepUntil([] { return Controls() && Controls()->fovDegrees == 90; }, 3000));

    // The second device's loads fail: its panel must stay empty, not show the first's values.
    server.Faults().Add("GET", "/api/v1/device/config",
                        ZoveCloud::FaultAction::Reply(200, R"({"code":500,"message":"busy"})"));
    server.Faults().Add("GET", "/api/v1/device/schedule-tasks",
                        ZoveCloud::FaultAction::Reply(200, R"({"code":500,"message":"busy"})"));
    // The new MAC is saved before the page is opened, because the page takes its device from the
    // stored pick.
    DataManager::Instance()->SavaSelectedDeviceMac("AA:00:00:00:00:02");
    const auto first = Page()->WeakAs<Zove::UI::Pages::HomePageCtrl>();
    UIManager::Instance()->OpenMainPage(UIManager::PageName::homePage);
    ASSERT_TRUE(StepUntil([first] { return Page() && !first && Page()->selectedDevice; }));
    // The controls come on even though both loads failed, which marks the moment when the panel's
    // contents can be judged.
    ASSERT_TRUE(StepUntil([] { return Controls()->controlsEnabled; }, 3000));
    EXPECT_EQ(Page()->selectedDevice->device_name, "second");
    EXPECT_EQ(Controls()->fovDegrees, 0);
    EXPECT_FALSE(DataManager::Instance()->deviceConfig.fov_angle);
    EXPECT_FALSE(DataManager::Instance()->OriginalDeviceConfig());
}

// A user without a country gets no further than the country choice: neither the cloud's device
// list nor the nearby device may be asked.
TEST_F(HomePageStart, ACountryMissingShowsThePickerOnly) {
    ZoveCloud::UserSeed seed;
    seed.email = "ann@zove.test";
    seed.countryCode = "";
    userId = server.State().AddUser(seed);
    Platform::Preferences::Instance().SetSealedString("token", server.State().IssueToken(userId));
    MakeBle(true);
    Launch();
    ASSERT_TRUE(RunStartup());
    ASSERT_TRUE(StepUntil([] { return Page() != nullptr; }));
    // Time is given for any delayed request or Bluetooth frame to show up before the checks for
    // none.
    StepSeconds(3);
    EXPECT_EQ(Requests("GET", "/api/v1/device/user/list"), 0u);
    EXPECT_TRUE(device->received.empty());
    EXPECT_FALSE(Busy());
}

TEST_F(HomePageStart, TheExamComesFirstAndNothingMoreRunsForTheReplacedPage) {
    ZoveCloud::UserSeed seed;
    seed.email = "ann@zove.test";
    seed.examCompleted = false;
    userId = server.State().AddUser(seed);
    Platform::Preferences::Instance().SetSealedString("token", server.State().IssueToken(userId));
    // Comes after AddUser, since the device is owned by the userId set there.
    AddDevice(MAC, "first", true);
    MakeBle(true);
    Launch();
    ASSERT_TRUE(RunStartup());
    ASSERT_TRUE(StepUntil([this] { return LogLine("[UIManager] 打开页面：safetylearningPage") >= 0; }, 500));
    // Long enough for leftover work of the replaced page to show. Neither an online query nor a
    // frame to the device may follow, although a device is there for both.
    StepSeconds(12);
    EXPECT_EQ(Requests("GET", "/api/v1/device/online"), 0u);
    EXPECT_TRUE(device->received.empty());
    EXPECT_FALSE(Busy());
}

// The drag handlers are called directly, which allows exact distances. Downward is negative, and
// the total is judged only at the end of the drag.
TEST_F(HomePageStart, PullToRefreshNeedsOneHundredTwentyPixelsFromTheTop) {
    ASSERT_TRUE(OpenHome({.devicePresent = false}));
    auto* page = Page();
    page->OnPullRefreshBeginDrag();
    page->OnPullRefreshDrag(-60.0f);
    page->OnPullRefreshDrag(20.0f); // upwards does not count
    // The total is 60 + 59 = 119, one short of the limit. Had the upward 20 been added as a
    // distance, it would be 139 and the page would be rebuilt.
    page->OnPullRefreshDrag(-59.0f);
    page->OnPullRefreshEndDrag();
    Step();
    EXPECT_EQ(Page(), page);
    // The distance is cleared at the end of a drag, so a later pull starts from 0 and cannot
    // profit from this one.
    EXPECT_EQ(page->pullDistance, 0.0f);

    page->OnPullRefreshBeginDrag();
    // Exactly 120 is already enough.
    page->OnPullRefreshDrag(-120.0f);
    // Taken before the drag ends, since `page` may not be touched once the rebuild has begun.
    const auto before = page->WeakAs<Zove::UI::Pages::HomePageCtrl>();
    page->OnPullRefreshEndDrag();
    ASSERT_TRUE(StepUntil([before] { return Page() && !before; }));
}

TEST_F(HomePageStart, ASettingSubPageOpensOnceAndTheBackKeyClosesIt) {
    ASSERT_TRUE(OpenHome({.devicePresent = false}));
    auto* page = Page();
    page->ShowFovSettingPage();
    page->ShowFovSettingPage();
    Step();
    // Counts the open copies by name. One being destroyed can still be among the children, so it
    // is left out.
    const auto copies = [page] {
        size_t n = 0;
        for (size_t i = 0; i < page->GetObject().ChildCount(); ++i)
            if (auto* c = page->GetObject().Child(i); c->Name() == "Fov" && !c->IsDestroying())
                ++n;
        return n;
    };
    EXPECT_EQ(copies(), 1u);
    ASSERT_TRUE(UIManager::Instance()->backAction);
    // The stored action is what the back key would run. Afterwards it must be empty again, or it
    // would point at a closed sub-page.
    UIManager::Instance()->backAction.action();
    Step();
    EXPECT_EQ(copies(), 0u);
    EXPECT_FALSE(UIManager::Instance()->backAction);

    // A sub-page without a template opens nothing.
    page->ShowLensSettingPage();
    EXPECT_TRUE(driver.Logs().Contains("[HomePageCtrl] 子页面模板缺失: LensSettingPage"));
}
