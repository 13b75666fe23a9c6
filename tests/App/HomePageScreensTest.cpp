/*
 * Brings the home page into its main states, checks that no text overflows and saves a picture of
 * each, in Chinese and in English. The parameter decides what is seeded before the launch, which
 * connection is waited for and which part of the page is brought into view. A second fixture,
 * HomePagePull, covers two ways the page gets rebuilt: a pull on its scroll area by simulated
 * touches, and a country confirmed by a user who had none.
 */
#include "App/HomeRigFull.h"
#include "App/TextOverflow.h"
#include "Runtime/UI/InputField.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/ScrollRect.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/Account/SelectCountry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Chooses both the data seeded before the launch and the steps taken after it. Page asks for
// neither.
enum class Shown { Page, Charts, Picker, Password };

// Name and language together form the test's name and the picture's file name, so each pair may
// occur once, and the name must be made of letters, digits or underscores for gtest to accept it.
struct ScreenCase {
    const char* name;
    HomeOptions options;
    int language; // 0 Chinese, 1 English
    Shown shown = Shown::Page;
};

class HomePageScreens : public HomeRigFull, public ::testing::WithParamInterface<ScreenCase> {};

} // namespace

TEST_P(HomePageScreens, DrawsEveryStateInBothLanguagesWithoutOverflow) {
    const auto& c = GetParam();
    // The stored setting counts from 1 while the case counts from 0: Chinese 0 is stored as 1,
    // English 1 as 2. It is written before OpenHome launches the app.
    Platform::Preferences::Instance().SetInt("LanguageType", c.language + 1);
    if (c.shown == Shown::Charts) {
        // Today's kills spread over the hours and the half-circle.
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        for (int i = 0; i < 40; ++i) {
            // Capped at the current hour so that no record lies in an hour still to come. At 10
            // o'clock, i = 3 gives 21 and becomes 10, while i = 1 stays at 7.
            const int hour = std::min(local.tm_hour, (i * 7) % 24);
            char at[64];
            // std::tm counts years from 1900 and months from 0, hence the two corrections.
            std::snprintf(at, sizeof at, "%04d-%02d-%02d %02d:%02d:00", local.tm_year + 1900,
                          local.tm_mon + 1, local.tm_mday, hour, i % 60);
            // Angles spread over -80 to 79 and distances over 0.5 to 5.4. For i = 1 that is -80 +
            // 37 = -43 and 0.5 + 1.3 = 1.8.
            server.State().AddKillRecord(MAC, at, -80.0 + (i * 37) % 160, 0.5 + (i * 13 % 50) / 10.0);
        }
    } else if (c.shown == Shown::Picker) {
        // A device owned by someone else gives the picker its second group to draw.
        const std::string owner = server.State().AddUser({.email = "bo@zove.test", .pin = "135790"});
        server.State().AddDevice({"A4:C1:38:0F:22:B7", "书房 Zove", owner, false});
        server.State().ShareDevice("A4:C1:38:0F:22:B7", userId);
    }
    ASSERT_TRUE(OpenHome(c.options));
    // The wait follows the connection in the case: Bluetooth when the device is near, otherwise
    // the cloud. Without either there are no controls to wait for.
    if (c.options.devicePresent && c.options.withDevice) {
        ASSERT_TRUE(UntilBleReady());
    } else if (c.options.online) {
        ASSERT_TRUE(StepUntil([] { return Controls() && Controls()->controlsEnabled; }, 3000));
    }
    ASSERT_TRUE(UntilSettled());
    StepSeconds(2);
    if (c.shown == Shown::Password) {
        // Three idle minutes bring the plane up; a tap on it, the panel; a wrong password, its text.
        Unlock();
        StepSeconds(Zove::UI::Pages::HomePageCtrl::LOCK_TIME + 1);
        OpenPasswordPanel();
        TypePassword("135790");
        Tap(Home(std::string(PASSWORD_PANEL) + "/Confirm"));
        auto* check = Password();
        ASSERT_TRUE(StepUntil([&] { return !check->errorText->text.empty() && !Busy(); }, 300));
        // The failed check empties the field, so something is typed again, without sending it, to
        // have a filled field in the picture.
        TypePassword("secret");
    } else {
        Unlock();
        StepSeconds(1);
    }
    if (c.shown == Shown::Charts) {
        ScrollToCharts();
    } else if (c.shown == Shown::Picker) {
        Tap(Home(DEVICE_BUTTON));
        ASSERT_TRUE(Page()->selectDevicePage->ActiveSelf());
    }
    StepSeconds(1);

    std::vector<std::string> overflowing;
    // All overflowing texts are collected before the check, so a single failure message lists them
    // together.
    Overflowing(Page()->GetObject(), "", overflowing);
    EXPECT_TRUE(overflowing.empty()) << ::testing::PrintToString(overflowing);

    const auto folder = std::filesystem::path(ZOVE_BUILT_SHIPPED_DIR).parent_path() / "screenshots";
    std::filesystem::create_directories(folder);
    // The whole display is marked for redrawing and one frame is run with no time passing, so
    // nothing animated moves on before the picture is taken.
    display->Invalidate();
    driver.Step(1, 0.0);
    EXPECT_TRUE(display->SaveScreenshot(
        folder / (std::string("home-") + c.name + (c.language ? "-en" : "-zh") + ".png")));
}

// Six states in two languages. The last argument builds names such as chartsZh and chartsEn, which
// must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    States, HomePageScreens,
    ::testing::Values(ScreenCase{"charts", {.devicePresent = true, .online = false}, 0, Shown::Charts},
                      ScreenCase{"charts", {.devicePresent = true, .online = false}, 1, Shown::Charts},
                      ScreenCase{"picker", {.devicePresent = true, .online = false}, 0, Shown::Picker},
                      ScreenCase{"picker", {.devicePresent = true, .online = false}, 1, Shown::Picker},
                      ScreenCase{"password", {.devicePresent = true, .online = false}, 0, Shown::Password},
                      ScreenCase{"password", {.devicePresent = true, .online = false}, 1, Shown::Password},
                      ScreenCase{"ble", {.devicePresent = true, .online = false}, 0},
                      ScreenCase{"ble", {.devicePresent = true, .online = false}, 1},
                      ScreenCase{"cloud", {.devicePresent = false, .online = true}, 0},
                      ScreenCase{"cloud", {.devicePresent = false, .online = true}, 1},
                      ScreenCase{"nodevice", {.devicePresent = false, .withDevice = false}, 0},
                      ScreenCase{"nodevice", {.devicePresent = false, .withDevice = false}, 1}),
    [](const auto& info) { return std::string(info.param.name) + (info.param.language ? "En" : "Zh"); });

namespace {

class HomePagePull : public HomeRigFull {
protected:
    // A finger drags on the home page's scroll area by `dy` screen pixels (up positive).
    void DragOnScrollArea(float dy) {
        // The drag starts in the middle of the scroll area and is split into ten even moves, as a
        // finger would send them. With dy = -60 each move covers 6 pixels, and the finger lifts
        // where the last move ended.
        const auto bounds = Page()->normalScrollRect->GetComponent<Runtime::RectTransform>()->WorldBounds();
        const Runtime::Vector2 start{bounds.center().x, bounds.center().y};
        driver.TouchDown(start);
        for (int i = 1; i <= 10; ++i)
            driver.TouchMove({start.x, start.y + dy * static_cast<float>(i) / 10.0f});
        driver.TouchUp({start.x, start.y + dy});
    }
};

} // namespace

TEST_F(HomePagePull, DraggingTheTopOfThePageDownFarEnoughRebuildsIt) {
    ASSERT_TRUE(OpenHome({}));
    ASSERT_TRUE(UntilBleReady());
    // The lock plane takes taps while it is up, so it is put away before the page is dragged.
    Page()->LockButtonPlane->SetActive(false);
    ASSERT_NE(Page()->normalScrollRect.Get(), nullptr);
    const auto first = Page()->WeakAs<Zove::UI::Pages::HomePageCtrl>();

    DragOnScrollArea(-60.0f); // too short: nothing
    StepSeconds(0.5);
    // The old page must still be alive; a rebuild would have emptied this reference.
    ASSERT_TRUE(first);
    EXPECT_FALSE(Page()->isRefreshing);

    DragOnScrollArea(-400.0f);
    ASSERT_TRUE(StepUntil([&] { return !first && Page() != nullptr; }));
}

TEST_F(HomePagePull, ACountryConfirmedOnThePickerRebuildsThePageWhichThenLoadsTheDevices) {
    ZoveCloud::UserSeed seed;
    seed.email = "ann@zove.test";
    seed.countryCode = "";
    // The user is seeded by hand because this one needs an empty country code. The token is stored
    // before Launch so that the app starts signed in.
    userId = server.State().AddUser(seed);
    Platform::Preferences::Instance().SetSealedString("token", server.State().IssueToken(userId));
    MakeBle(true);
    Launch();
    ASSERT_TRUE(RunStartup());
    SelectCountry* picker = nullptr;
    ASSERT_TRUE(StepUntil([&] {
        // Looked up afresh on each try, since the page may not be there yet. The pointer belongs
        // to the first page and must not be used after the rebuild.
        picker = Page() ? Page()->GetObject().GetComponentInChildren<SelectCountry>() : nullptr;
        return picker && !Busy();
    }));
    // With a count of 0 here, the single request awaited below can only come from the rebuilt
    // page.
    EXPECT_EQ(Requests("GET", "/api/v1/device/user/list"), 0u);

    const auto first = Page()->WeakAs<Zove::UI::Pages::HomePageCtrl>();
    picker->SelectCountryByCode("CN");
    picker->OnSubmit();
    ASSERT_TRUE(StepUntil([&] { return !first && Page() != nullptr; }));
    ASSERT_TRUE(StepUntil([&] { return Requests("GET", "/api/v1/device/user/list") == 1; }));
    EXPECT_EQ(server.State().User(userId)->countryCode, "CN");
}
