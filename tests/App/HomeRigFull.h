#pragma once

#include "App/HomeRig.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/InputField.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/ScrollRect.h"
#include "UI/Pages/HomePage/CheckPasswordPage.h"
#include "UI/Pages/HomePage/HomePageChartsCtrl.h"
#include "UI/Pages/HomePage/HomePageDevicePage.h"

#include <filesystem>
#include <string>
#include <string_view>

// The home rig on the shipped home page: the charts, the last-kill line, the badge, the password
// panel on the lock plane and the device picker, as a person reaches them.
class HomeRigFull : public HomeRig {
protected:
    static constexpr const char* DEVICE_BUTTON = "TopBar/DeviceButton";
    static constexpr const char* MESSAGE_BUTTON = "TopBar/MessageButton";
    static constexpr const char* CHART_TABS = "Normal/Scroll/Content/ChartsCard/Tabs/Tab";
    static constexpr const char* PICKER_CLOSE = "SelectDevicePage/Panel/Close";
    static constexpr const char* PASSWORD_PANEL = "LockButtonPlane/CheckPasswordPage";

    void SetUp() override {
        HomeRig::SetUp();
        if (HasFatalFailure())
            return;
        std::filesystem::copy_file(ZOVE_BUILT_SHIPPED_DIR "/home.ab", shipped / "home.ab",
                                   std::filesystem::copy_options::overwrite_existing);
    }

    static Runtime::Object* Home(std::string_view path) {
        return Page() ? Page()->GetObject().Find(path) : nullptr;
    }
    static Zove::UI::Pages::HomePageChartsCtrl* Charts() {
        return Page() ? Page()->chartsCtrl.Get() : nullptr;
    }
    static Zove::UI::Pages::HomePageDevicePage* Picker() {
        auto* picker = Page() ? Page()->selectDevicePage.Get() : nullptr;
        return picker ? picker->GetComponent<Zove::UI::Pages::HomePageDevicePage>() : nullptr;
    }
    static Zove::UI::Pages::CheckPasswordPage* Password() {
        auto* plane = Page() ? Page()->LockButtonPlane.Get() : nullptr;
        return plane ? plane->GetComponentInChildren<Zove::UI::Pages::CheckPasswordPage>(true) : nullptr;
    }
    static Zove::UI::Pages::HomePageDeviceItem* Row(const std::string& mac) {
        auto* picker = Picker();
        if (!picker)
            return nullptr;
        for (auto& r : picker->deviceList)
            if (auto* row = r.Get(); row && row->Mac() == mac)
                return row;
        return nullptr;
    }

    // Everything the home page loads at start has come back, and for the simulated device the BLE
    // status start-up too: its busy overlay would take every tap.
    bool UntilSettled() {
        return StepUntil(
            [this] {
                auto* page = Page();
                auto* none = page ? page->noDevicePage.Get() : nullptr;
                if (!page || !(page->selectedDevice || (none && none->ActiveSelf())) || Busy())
                    return false;
                const bool overBle =
                    deviceInReach && page->selectedDevice && page->selectedDevice->ble_mac == MAC;
                return !overBle || (page->hasBluetooth && !page->isQueryingStatus &&
                                    ReceivedCount(0xA1) > 0 && !page->IsPullingRecords());
            },
            5000);
    }

    // The picker opened from the top bar, the row's menu swiped open and one of its buttons tapped.
    void TapMenu(const std::string& mac, Zove::UI::Pages::HomePageDeviceItem::MenuButton which) {
        if (!Picker()->GetObject().ActiveSelf())
            Tap(Home(DEVICE_BUTTON));
        auto* row = Row(mac);
        ASSERT_NE(row, nullptr) << mac;
        DragBy(&row->GetObject(), -0.6f * row->menuWidth);
        ASSERT_TRUE(row->isMenuOpen) << mac;
        Tap(&row->menuButtons[which]->GetObject());
    }

    // The page scrolled up by finger to its end, where the charts and the heat map are.
    void ScrollToCharts() {
        auto* scroll = Page()->normalScrollRect.Get();
        ASSERT_NE(scroll, nullptr);
        const auto view = scroll->GetComponent<Runtime::RectTransform>()->WorldBounds();
        for (int i = 0; i < 8 && scroll->VerticalNormalizedPosition() > 0.001f; ++i) {
            const Runtime::Vector2 from{view.center().x, view.y + 200.0f};
            Drag(from, {from.x, from.y + 800.0f});
            StepSeconds(1);
        }
        ASSERT_LE(scroll->VerticalNormalizedPosition(), 0.001f) << "the page never reached its end";
        auto* tab = Home(std::string(CHART_TABS) + "0");
        ASSERT_NE(tab, nullptr);
        const float y = CentreOf(*tab).y;
        ASSERT_TRUE(y > view.y && y < view.y + view.height) << "the chart tabs are out of view";
    }
    void TapChartTab(int index) {
        ScrollToCharts();
        Tap(Home(std::string(CHART_TABS) + std::to_string(index)));
    }

    // The lock plane tapped, which brings up the password panel.
    void OpenPasswordPanel() {
        ASSERT_TRUE(Page()->LockButtonPlane->ActiveSelf());
        Tap(Page()->LockButtonPlane.Get());
        ASSERT_TRUE(Password()->GetObject().ActiveSelf());
    }
    // The password field tapped and the text typed into it.
    void TypePassword(std::string_view text) {
        auto* input = Password()->passwordInput.Get();
        Tap(&input->GetObject());
        ASSERT_TRUE(input->IsFocused());
        Type(text);
    }
};
