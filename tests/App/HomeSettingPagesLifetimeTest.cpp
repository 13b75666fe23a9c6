#include "App/SettingRig.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Pages/HomePage/FovSettingPage.h"
#include "UI/Pages/HomePage/LensSettingPage.h"
#include "UI/Pages/HomePage/LightSettingPage.h"
#include "UI/Pages/HomePage/SafetySettingPage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

// The home page's four setting pages going away while the device still owes them an answer:
// nothing of theirs runs afterwards, their page-active flag is cleared and the busy overlay goes.

namespace {

using namespace Zove::UI::Pages;
using Bytes = std::vector<uint8_t>;
using Panel = HomePageDeviceCtrl;

struct PageCase {
    const char* name;
    const char* row;     // the home page's row that opens it
    uint8_t read;        // the record the page reads first
    Bytes held;          // what the device holds in it
    const char* control; // a control whose change writes at once
    uint8_t write;
    Runtime::Object* (*root)(); // the open page, or none
    bool (*active)();
    // The home page's panel shows the device's current record.
    bool (*homeShows)(const Panel& values, const Bytes& record);
};

enum class Leave { BackKey, HomeRebuilt };

void PrintTo(const PageCase& c, std::ostream* out) {
    *out << c.name;
}
void PrintTo(Leave leave, std::ostream* out) {
    *out << (leave == Leave::BackKey ? "back key" : "home page rebuilt");
}

class HomeSettingPages : public SettingRig {
public:
    static std::vector<PageCase> Cases() {
        return {
            {"Fov", "Fov", 0x40, U16(450), "Content/Angle45", 0x40, &Root<FovSettingPage>,
             &FovSettingPage::IsSettingPageActive,
             [](const Panel& v, const Bytes& r) { return v.fovDegrees == (r[0] | r[1] << 8) / 10; }},
            {"Distance", "Distance", 0x41, Bytes{45, 0, 45, 0}, "Content/LaserCard/Laser/Toggle", 0x28,
             &Root<LensSettingPage>, &LensSettingPage::IsSettingPageActive,
             [](const Panel& v, const Bytes& r) {
                 return v.lensMetres && std::fabs(*v.lensMetres - static_cast<float>(r[0]) / 10.f) < 0.01f;
             }},
            {"Light", "Light", 0x26, Bytes{1, 0, 1}, "Content/Card/Power/Switch", 0x26,
             &Root<LightSettingPage>, &LightSettingPage::IsSettingPageActive,
             [](const Panel& v, const Bytes& r) { return v.lightOn == (r[0] != 0); }},
            {"Safety", "Safety", 0x51, Bytes{1, 1}, "Content/Card/Visual/Switch", 0x51,
             &Root<SafetySettingPage>, &SafetySettingPage::IsSettingPageActive,
             [](const Panel& v, const Bytes& r) { return v.safeOn == (r[0] != 0); }},
        };
    }

protected:
    template <typename P> static Runtime::Object* Root() {
        auto* p = Live<P>();
        return p ? &p->GetObject() : nullptr;
    }

    // Opened by its row on the home page, read over BLE.
    bool Open(const PageCase& c) {
        Tap(Page()->GetObject().Find(std::string("Normal/Scroll/Content/ValuesCard/") + c.row));
        return StepUntil([&c] { return c.root() != nullptr; }, 20);
    }
    bool HomeShowsTheDevice(const PageCase& c) {
        return Controls() && c.homeShows(*Controls(), device->registers[c.read]);
    }
    // Writes of the records the page deals in.
    size_t PageWrites(const PageCase& c) const {
        return Writes(c.read).size() + (c.write == c.read ? 0 : Writes(c.write).size());
    }
};

class PageLeftWhileItsReadIsOnItsWay : public HomeSettingPages,
                                       public ::testing::WithParamInterface<std::tuple<PageCase, Leave>> {};

class LinkLostWhileAPageIsOpen : public HomeSettingPages, public ::testing::WithParamInterface<PageCase> {};

} // namespace

TEST_P(PageLeftWhileItsReadIsOnItsWay, IsNotTouchedByTheLateAnswerAndLeavesNoOverlay) {
    const PageCase& c = std::get<0>(GetParam());
    const Leave leave = std::get<1>(GetParam());
    device->registers[c.read] = c.held;
    ASSERT_TRUE(OpenBle(false));
    // The answer comes after the overlay's watchdog, which frees the back key meanwhile.
    const double late = Zove::UI::Components::LoadingUI::FORCE_HIDE_SECONDS + 10.0;
    sim->AddReplyRule(c.read, {.delay = late});
    const size_t writes = PageWrites(c);
    ASSERT_TRUE(Open(c));
    EXPECT_TRUE(Busy());
    EXPECT_TRUE(c.active());

    if (leave == Leave::BackKey) {
        PressBack(); // ignored while the overlay shows
        EXPECT_NE(c.root(), nullptr);
        ASSERT_TRUE(StepUntil([this] { return !Busy(); }, 400));
        PressBack();
        ASSERT_TRUE(StepUntil([&c] { return c.root() == nullptr; }, 30));
    } else {
        // The home page rebuilds itself (a pull-to-refresh) and the page goes with it.
        const auto first = Page()->WeakAs<HomePageCtrl>();
        Page()->TriggerPullRefresh();
        ASSERT_TRUE(StepUntil([first] { return Page() && !first; }));
    }
    EXPECT_FALSE(c.active());
    ASSERT_TRUE(
        StepUntil([this] { return Page()->hasBluetooth && !Page()->isQueryingStatus && !Busy(); }, 3000));
    StepSeconds(late); // the late answer has come by now
    EXPECT_EQ(c.root(), nullptr);
    // The home page's own loads may show the overlay for a moment; a showing left behind by the
    // page that went away would keep it up for good.
    EXPECT_TRUE(StepUntil([this] { return !Busy(); }, 3000));
    // The answer is the home page's: nothing was written back, its panel shows the device.
    EXPECT_EQ(PageWrites(c), writes);
    EXPECT_TRUE(HomeShowsTheDevice(c));
}

TEST_P(LinkLostWhileAPageIsOpen, RebuildsTheHomePageAndClearsTheFlag) {
    const auto& c = GetParam();
    device->registers[c.read] = c.held;
    ASSERT_TRUE(OpenBle(false));
    ASSERT_TRUE(Open(c));
    ASSERT_TRUE(UntilIdle());
    StepSeconds(0.5);
    // The link goes with the page's write on its way.
    sim->DropLinkWhen([write = c.write](const auto& f) { return f.command == write && f.readWrite == 1; });
    const auto first = Page()->WeakAs<HomePageCtrl>();
    Tap(c.root(), c.control);
    ASSERT_TRUE(StepUntil([first] { return Page() && !first; }));
    EXPECT_FALSE(c.active());
    EXPECT_EQ(c.root(), nullptr);
    // The rebuilt home page links again and shows the device's values, with no overlay left up.
    EXPECT_TRUE(StepUntil([&] { return Page()->hasBluetooth && HomeShowsTheDevice(c) && !Busy(); }, 3000));
}

namespace {

std::string CaseName(const PageCase& c) {
    return c.name;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(HomeSettingPages, PageLeftWhileItsReadIsOnItsWay,
                         ::testing::Combine(::testing::ValuesIn(HomeSettingPages::Cases()),
                                            ::testing::Values(Leave::BackKey, Leave::HomeRebuilt)),
                         [](const auto& info) {
                             return CaseName(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) == Leave::BackKey ? "ByBackKey"
                                                                               : "ByHomeRebuilt");
                         });
INSTANTIATE_TEST_SUITE_P(HomeSettingPages, LinkLostWhileAPageIsOpen,
                         ::testing::ValuesIn(HomeSettingPages::Cases()),
                         [](const auto& info) { return CaseName(info.param); });
