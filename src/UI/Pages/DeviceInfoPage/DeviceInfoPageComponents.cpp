#include "UI/Pages/DeviceInfoPage/DeviceInfoPageComponents.h"

#include "Runtime/Object.h"
#include "Runtime/Templates/ComponentFields.h"
#include "Runtime/Templates/ComponentRegistry.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/InputField.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/Switch.h"
#include "UI/Pages/ConnectDevice/ScanQRcode.h"
#include "UI/Pages/DeviceInfoPage/DeviceDetailPages.h"
#include "UI/Pages/DeviceInfoPage/DeviceInfoPage.h"
#include "UI/Pages/DeviceInfoPage/DeviceManagePages.h"
#include "UI/Pages/DeviceInfoPage/FirmwareUpdatePage.h"

#include <nlohmann/json.hpp>

namespace Zove::UI::Pages {

namespace {

template <typename C> void Call(Runtime::ComponentRegistry& r, const char* name, void (C::*method)()) {
    r.RegisterMethod(name, [method](Runtime::Object& target, const nlohmann::json&) {
        if (auto* c = target.GetComponent<C>())
            (c->*method)();
    });
}

} // namespace

void DeviceInfoPageComponents::RegisterAll(Runtime::ComponentRegistry& r) {
    if (r.Find("DeviceInfoPage"))
        return;
    Runtime::ComponentFields<DeviceInfoPage>()
        .Field("pages", &DeviceInfoPage::pages)
        .Field("fingerprintSwitchs", &DeviceInfoPage::fingerprintSwitchs)
        .Field("deviceNames", &DeviceInfoPage::deviceNames)
        .Field("rgbValues", &DeviceInfoPage::rgbValues)
        .Field("fingerTip", &DeviceInfoPage::fingerTip)
        .Field("restoreSettingsTips", &DeviceInfoPage::restoreSettingsTips)
        .RegisterIn(r, "DeviceInfoPage");
    Runtime::ComponentFields<SetWifiPage>()
        .Field("ssidInput", &SetWifiPage::ssidInput)
        .Field("passwordInput", &SetWifiPage::passwordInput)
        .Field("confirmButton", &SetWifiPage::confirmButton)
        .Field("backButton", &SetWifiPage::backButton)
        .RegisterIn(r, "SetWifiPage");
    Runtime::ComponentFields<ShareDevicePage>()
        .Field("userIdInput", &ShareDevicePage::userIdInput)
        .Field("shareButton", &ShareDevicePage::shareButton)
        .Field("scanQRcode", &ShareDevicePage::scanQRcode)
        .Field("backButton", &ShareDevicePage::backButton)
        .RegisterIn(r, "ShareDevicePage");
    Runtime::ComponentFields<RenamePage>()
        .Field("nameInput", &RenamePage::nameInput)
        .Field("confirmBtn", &RenamePage::confirmBtn)
        .Field("cancelBtn", &RenamePage::cancelBtn)
        .RegisterIn(r, "RenamePage");
    Runtime::ComponentFields<AboutDevicePage>()
        .Field("infoTexts", &AboutDevicePage::infoTexts)
        .Field("backButton", &AboutDevicePage::backButton)
        .Field("wifiButton", &AboutDevicePage::wifiButton)
        .Field("firmwareUpdateButton", &AboutDevicePage::firmwareUpdateButton)
        .RegisterIn(r, "AboutDevicePage");
    Runtime::ComponentFields<DeviceSharedUserPage>()
        .Field("sharedUserListContainer", &DeviceSharedUserPage::sharedUserListContainer)
        .Field("sharedUserItem", &DeviceSharedUserPage::sharedUserItem)
        .Field("stopShareTip", &DeviceSharedUserPage::stopShareTip)
        .Field("backButton", &DeviceSharedUserPage::backButton)
        .Field("noTip", &DeviceSharedUserPage::noTip)
        .RegisterIn(r, "DeviceSharedUserPage");
    Runtime::ComponentFields<FirmwareUpdatePage>()
        .Field("latestTip", &FirmwareUpdatePage::latestTip)
        .Field("getNewVersionTip", &FirmwareUpdatePage::getNewVersionTip)
        .Field("changeLogText", &FirmwareUpdatePage::changeLogText)
        .Field("backButton", &FirmwareUpdatePage::backButton)
        .Field("updateButton", &FirmwareUpdatePage::updateButton)
        .Field("progressPanel", &FirmwareUpdatePage::progressPanel)
        .Field("progressBar", &FirmwareUpdatePage::progressBar)
        .Field("progressText", &FirmwareUpdatePage::progressText)
        .RegisterIn(r, "FirmwareUpdatePage");

    Call(r, "DeviceInfoPage.Back", &DeviceInfoPage::Back);
    Call(r, "DeviceInfoPage.OpenRgbSetting", &DeviceInfoPage::OpenRgbSetting);
    Call(r, "DeviceInfoPage.OpenLCDSetting", &DeviceInfoPage::OpenLCDSetting);
    Call(r, "DeviceInfoPage.OpenVideoAndSoundSetting", &DeviceInfoPage::OpenVideoAndSoundSetting);
    Call(r, "DeviceInfoPage.OpenRenamePage", &DeviceInfoPage::OpenRenamePage);
    Call(r, "DeviceInfoPage.OpenShareDevicePage", &DeviceInfoPage::OpenShareDevicePage);
    Call(r, "DeviceInfoPage.OpenDeviceSharedUserPage", &DeviceInfoPage::OpenDeviceSharedUserPage);
    Call(r, "DeviceInfoPage.OpenAboutDevicePage", &DeviceInfoPage::OpenAboutDevicePage);
    Call(r, "DeviceInfoPage.RestoreSettings0", &DeviceInfoPage::RestoreSettings0);
    Call(r, "DeviceInfoPage.CancelShareBySharedUser", &DeviceInfoPage::CancelShareBySharedUser);
    Call(r, "ShareDevicePage.BeginScan", &ShareDevicePage::BeginScan);
}

} // namespace Zove::UI::Pages
