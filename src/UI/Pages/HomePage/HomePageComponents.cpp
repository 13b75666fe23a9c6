/*
 * Makes the home page's components known to the template system under fixed names. RegisterAll
 * first registers the message page's components, then lists the fields a template may fill for
 * each component, and last the named calls a template may bind to its buttons. Both halves depend
 * on strings: a component, field or call is found by the exact name given here, so code and
 * templates have to change together. The registry is the one piece of shared state, and a second
 * call with the same registry returns early.
 */
#include "UI/Pages/HomePage/HomePageComponents.h"

#include "Runtime/Object.h"
#include "Runtime/Templates/ComponentFields.h"
#include "Runtime/Templates/ComponentRegistry.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/InputField.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/ScrollRect.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/Barchart.h"
#include "UI/Components/RadarHeatmap.h"
#include "UI/Components/SectorScanEffect.h"
#include "UI/Components/WindowTipCtrl.h"
#include "UI/Pages/HomePage/CheckPasswordPage.h"
#include "UI/Pages/HomePage/HomePageChartsCtrl.h"
#include "UI/Pages/HomePage/HomePageCtrl.h"
#include "UI/Pages/HomePage/HomePageDevicePage.h"
#include "UI/Pages/HomePage/HomePagePanels.h"
#include "UI/Pages/HomePage/HomePagePullRefreshTrigger.h"
#include "UI/Pages/HomePage/MessagePageComponents.h"
#include "UI/UIManager.h"

#include <nlohmann/json.hpp>

namespace Zove::UI::Pages {

void HomePageComponents::RegisterAll(Runtime::ComponentRegistry& r) {
    // HomePageCtrl stands for the whole set: once that name is in the registry, everything below,
    // the message page included, is skipped. Registering that name elsewhere beforehand would
    // therefore leave out all the rest.
    if (r.Find("HomePageCtrl"))
        return;
    MessagePageComponents::RegisterAll(r);
    // Each chain ties a template key to a member and reaches the registry only through the closing
    // RegisterIn, so a chain without it would register nothing. The keys repeat the member names
    // letter for letter, odd spellings included; renaming a member alone does not change its key.
    Runtime::ComponentFields<HomePageCtrl>()
        .Field("noDevicePage", &HomePageCtrl::noDevicePage)
        .Field("normalPage", &HomePageCtrl::normalPage)
        .Field("normalScrollRect", &HomePageCtrl::normalScrollRect)
        .Field("selectDeviceButton", &HomePageCtrl::selectDeviceButton)
        .Field("selectDevicePage", &HomePageCtrl::selectDevicePage)
        .Field("selectCountryPage", &HomePageCtrl::selectCountryPage)
        .Field("deviceState", &HomePageCtrl::deviceState)
        .Field("deviceCtrl", &HomePageCtrl::deviceCtrl)
        .Field("deviceSchedule", &HomePageCtrl::deviceSchedule)
        .Field("scheduleSettingButton", &HomePageCtrl::scheduleSettingButton)
        .Field("moreSettingButton", &HomePageCtrl::moreSettingButton)
        .Field("scheduleSettingPage", &HomePageCtrl::scheduleSettingPage)
        .Field("fovSettingPage", &HomePageCtrl::fovSettingPage)
        .Field("lensSettingPage", &HomePageCtrl::lensSettingPage)
        .Field("lightSettingPage", &HomePageCtrl::lightSettingPage)
        .Field("safetySettingPage", &HomePageCtrl::safetySettingPage)
        .Field("messagePage", &HomePageCtrl::messagePage)
        .Field("setWifiPage", &HomePageCtrl::setWifiPage)
        .Field("LockButtonPlane", &HomePageCtrl::LockButtonPlane)
        .Field("errorTipButton", &HomePageCtrl::errorTipButton)
        .Field("deiviceErrorTip", &HomePageCtrl::deiviceErrorTip)
        .Field("lastRecordTimeTexts", &HomePageCtrl::lastRecordTimeTexts)
        .Field("tipPoint", &HomePageCtrl::tipPoint)
        .Field("chartsCtrl", &HomePageCtrl::chartsCtrl)
        .RegisterIn(r, "HomePageCtrl");
    // Texts, selection marks and icons of the device controls. The click handlers that belong to
    // this component are registered separately, near the end of this function.
    Runtime::ComponentFields<HomePageDeviceCtrl>()
        .Field("deviceCtrlButtons", &HomePageDeviceCtrl::deviceCtrlButtons)
        .Field("fovText", &HomePageDeviceCtrl::fovText)
        .Field("lensText", &HomePageDeviceCtrl::lensText)
        .Field("lightText", &HomePageDeviceCtrl::lightText)
        .Field("safeText", &HomePageDeviceCtrl::safeText)
        .Field("lockText", &HomePageDeviceCtrl::lockText)
        .Field("standbySelected", &HomePageDeviceCtrl::standbySelected)
        .Field("scanSelected", &HomePageDeviceCtrl::scanSelected)
        .Field("armedSelected", &HomePageDeviceCtrl::armedSelected)
        .Field("unlockedIcon", &HomePageDeviceCtrl::unlockedIcon)
        .Field("lockedIcon", &HomePageDeviceCtrl::lockedIcon)
        .Field("lockImage", &HomePageDeviceCtrl::lockImage)
        .Field("valueColors", &HomePageDeviceCtrl::valueColors)
        .Field("bowenAni", &HomePageDeviceCtrl::bowenAni)
        .RegisterIn(r, "HomePageDeviceCtrl");
    // The component name passed to RegisterIn is also the prefix of its call further down,
    // HomePageDeviceState.ClickScan; keep the two alike when renaming.
    Runtime::ComponentFields<HomePageDeviceState>()
        .Field("onlineState", &HomePageDeviceState::onlineState)
        .Field("onlineStateIcon", &HomePageDeviceState::onlineStateIcon)
        .Field("onlineStateText", &HomePageDeviceState::onlineStateText)
        .Field("stateBgColor", &HomePageDeviceState::stateBgColor)
        .Field("bluetoothStateIcon", &HomePageDeviceState::bluetoothStateIcon)
        .Field("wifiStateIcon", &HomePageDeviceState::wifiStateIcon)
        .Field("bluetoothSearchIcon", &HomePageDeviceState::bluetoothSearchIcon)
        .RegisterIn(r, "HomePageDeviceState");
    Runtime::ComponentFields<HomePageSchedule>()
        .Field("scheduleText", &HomePageSchedule::scheduleText)
        .Field("scheduleIcon", &HomePageSchedule::scheduleIcon)
        .RegisterIn(r, "HomePageSchedule");
    // Order matters in two of these lists. HomePageChartsCtrl picks from barcharts by period
    // number, daily, weekly, monthly, annual, and expects changeChartBtns to hold the four
    // selected looks followed by the four normal ones. nowChartIndex is not offered as a field, so
    // it starts at daily.
    Runtime::ComponentFields<HomePageChartsCtrl>()
        .Field("barcharts", &HomePageChartsCtrl::barcharts)
        .Field("radarHeatmap", &HomePageChartsCtrl::radarHeatmap)
        .Field("totalText", &HomePageChartsCtrl::totalText)
        .Field("changeChartBtns", &HomePageChartsCtrl::changeChartBtns)
        .RegisterIn(r, "HomePageChartsCtrl");
    // The list page and its rows are two components: this one takes the templates and the parent
    // object, while HomePageDeviceItem below takes the parts of a single row.
    Runtime::ComponentFields<HomePageDevicePage>()
        .Field("deviceTemplate", &HomePageDevicePage::deviceTemplate)
        .Field("typeTemplate", &HomePageDevicePage::typeTemplate)
        .Field("deviceParent", &HomePageDevicePage::deviceParent)
        .Field("selectedDeviceName", &HomePageDevicePage::selectedDeviceName)
        .Field("renamePageTemplate", &HomePageDevicePage::renamePageTemplate)
        .Field("shareDevicePageTemplate", &HomePageDevicePage::shareDevicePageTemplate)
        .Field("cancelShareTip", &HomePageDevicePage::cancelShareTip)
        .RegisterIn(r, "HomePageDevicePage");
    Runtime::ComponentFields<HomePageDeviceItem>()
        .Field("deviceNameText", &HomePageDeviceItem::deviceNameText)
        .Field("topIcon", &HomePageDeviceItem::topIcon)
        .Field("selectedIndicator", &HomePageDeviceItem::selectedIndicator)
        .Field("menuRect", &HomePageDeviceItem::menuRect)
        .Field("menuButtons", &HomePageDeviceItem::menuButtons)
        .Field("button", &HomePageDeviceItem::button)
        .RegisterIn(r, "HomePageDeviceItem");
    // plane is the object that CheckPasswordPage switches off once the password is accepted. The
    // page tests each of these three references before using it, so a template that leaves one out
    // loses just that effect.
    Runtime::ComponentFields<CheckPasswordPage>()
        .Field("passwordInput", &CheckPasswordPage::passwordInput)
        .Field("errorText", &CheckPasswordPage::errorText)
        .Field("plane", &CheckPasswordPage::plane)
        .RegisterIn(r, "CheckPasswordPage");
    // Has no fields to fill, but still needs its name registered so that a template can use it. It
    // comes from the Components namespace, unlike the others here.
    Runtime::ComponentFields<Components::HomePagePullRefreshTrigger>().RegisterIn(
        r, "HomePagePullRefreshTrigger");

    // RegisterCall takes a member function directly and suits handlers that need nothing from the
    // template. Where an argument has to be read or a returned task dropped, RegisterMethod with a
    // lambda is used instead.
    r.RegisterCall("HomePageCtrl.ConnectDevice", &HomePageCtrl::ConnectDevice);
    r.RegisterCall("HomePageCtrl.ShowDeviceList", &HomePageCtrl::ShowDeviceList);
    // These open the setting pages from the home page. FovSettingPage connects its own buttons in
    // BindButtonEvents, so no calls for them are listed here.
    r.RegisterCall("HomePageCtrl.ShowFovSettingPage", &HomePageCtrl::ShowFovSettingPage);
    r.RegisterCall("HomePageCtrl.ShowLensSettingPage", &HomePageCtrl::ShowLensSettingPage);
    r.RegisterCall("HomePageCtrl.ShowLightSettingPage", &HomePageCtrl::ShowLightSettingPage);
    r.RegisterCall("HomePageCtrl.ShowSafetySettingPage", &HomePageCtrl::ShowSafetySettingPage);
    r.RegisterCall("HomePageCtrl.EnterMessagePage", &HomePageCtrl::EnterMessagePage);
    r.RegisterCall("HomePageCtrl.EnterWifiPage", &HomePageCtrl::EnterWifiPage);
    r.RegisterCall("HomePageCtrl.EnterMoreSettingPage", &HomePageCtrl::EnterMoreSettingPage);
    r.RegisterCall("HomePageCtrl.EnterRankingPage", &HomePageCtrl::EnterRankingPage);
    r.RegisterCall("HomePageCtrl.EnterSelfPage", &HomePageCtrl::EnterSelfPage);
    r.RegisterCall("HomePageCtrl.EnterVideoPage", &HomePageCtrl::EnterVideoPage);
    // The pages the home page opens that have no page of their own yet come back with this.
    r.RegisterMethod("HomePage.Open", [](Runtime::Object&, const nlohmann::json&) {
        // Neither the target object nor the argument matters here; without a UIManager the click
        // does nothing.
        if (auto* ui = UIManager::Instance())
            ui->OpenMainPage(UIManager::PageName::homePage);
    });
    r.RegisterMethod(
        "HomePageChartsCtrl.ChangeChart", [](Runtime::Object& target, const nlohmann::json& arg) {
            // The argument must be a JSON integer: 2 is passed on, while "2" or 2.0 is ignored
            // without a log entry. The range is not checked here, because ChangeChart itself
            // refuses and logs anything outside 0 to 3.
            if (auto* c = target.GetComponent<HomePageChartsCtrl>(); c && arg.is_number_integer())
                c->ChangeChart(arg.get<int>());
        });
    // OnConfirm returns a task, which this lambda starts and lets go; the page reports the outcome
    // itself through its error text or by closing.
    r.RegisterMethod("CheckPasswordPage.OnConfirm", [](Runtime::Object& target, const nlohmann::json&) {
        if (auto* c = target.GetComponent<CheckPasswordPage>())
            c->OnConfirm();
    });
    // The remaining calls need no argument. The part before the dot names the component that has
    // the handler, so a new handler needs a line here before a template can bind it.
    r.RegisterCall("HomePageDeviceState.ClickScan", &HomePageDeviceState::ClickScan);
    r.RegisterCall("HomePageDevicePage.ClosePage", &HomePageDevicePage::ClosePage);
    r.RegisterCall("HomePageDevicePage.AddNewDevice", &HomePageDevicePage::AddNewDevice);
    r.RegisterCall("HomePageDeviceCtrl.OnStandbyClick", &HomePageDeviceCtrl::OnStandbyClick);
    r.RegisterCall("HomePageDeviceCtrl.OnScanClick", &HomePageDeviceCtrl::OnScanClick);
    r.RegisterCall("HomePageDeviceCtrl.OnArmedClick", &HomePageDeviceCtrl::OnArmedClick);
    r.RegisterCall("HomePageDeviceCtrl.OnLockClick", &HomePageDeviceCtrl::OnLockClick);
}

} // namespace Zove::UI::Pages
