/*
 * Makes the device information page and its sub-pages known to the component registry, so that
 * templates can refer to them by name. Each page gets a table that ties template field names to
 * the class members they fill, and the page's own code later reads those members as its inputs,
 * buttons, texts and panels. A second group of entries names the methods a template can invoke
 * directly. The strings are the link between template and code, so a string changed here has to
 * change in the templates that use it too.
 */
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

void DeviceInfoPageComponents::RegisterAll(Runtime::ComponentRegistry& r) {
    // The first name stands for the whole batch: once it is found, neither fields nor calls are
    // registered again. Keep the DeviceInfoPage entry in this function, or a repeated call would
    // run through everything a second time.
    if (r.Find("DeviceInfoPage"))
        return;
    // Just the members a template fills are listed. State such as isOwner, deviceInfo or password
    // stays out and is left to the page's code.
    Runtime::ComponentFields<DeviceInfoPage>()
        .Field("pages", &DeviceInfoPage::pages)
        .Field("fingerprintSwitchs", &DeviceInfoPage::fingerprintSwitchs)
        .Field("deviceNames", &DeviceInfoPage::deviceNames)
        .Field("rgbValues", &DeviceInfoPage::rgbValues)
        .Field("fingerTip", &DeviceInfoPage::fingerTip)
        .Field("restoreSettingsTips", &DeviceInfoPage::restoreSettingsTips)
        .RegisterIn(r, "DeviceInfoPage");
    // The two buttons have no named call further down. SetWifiPage::Init attaches their handlers
    // in code, so the template supplies only the references.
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
    // FirmwareUpdatePage::InitOtaUI also looks for a child named "value" inside latestTip and
    // getNewVersionTip. That name is not covered by this table, yet the template has to keep it.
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

    // The methods named from here on take no arguments, so a template can invoke them by name
    // alone.
    r.RegisterCall("DeviceInfoPage.Back", &DeviceInfoPage::Back);
    r.RegisterCall("DeviceInfoPage.OpenRgbSetting", &DeviceInfoPage::OpenRgbSetting);
    r.RegisterCall("DeviceInfoPage.OpenLCDSetting", &DeviceInfoPage::OpenLCDSetting);
    r.RegisterCall("DeviceInfoPage.OpenVideoAndSoundSetting", &DeviceInfoPage::OpenVideoAndSoundSetting);
    r.RegisterCall("DeviceInfoPage.OpenRenamePage", &DeviceInfoPage::OpenRenamePage);
    r.RegisterCall("DeviceInfoPage.OpenShareDevicePage", &DeviceInfoPage::OpenShareDevicePage);
    r.RegisterCall("DeviceInfoPage.OpenDeviceSharedUserPage", &DeviceInfoPage::OpenDeviceSharedUserPage);
    r.RegisterCall("DeviceInfoPage.OpenAboutDevicePage", &DeviceInfoPage::OpenAboutDevicePage);
    r.RegisterCall("DeviceInfoPage.RestoreSettings0", &DeviceInfoPage::RestoreSettings0);
    r.RegisterCall("DeviceInfoPage.CancelShareBySharedUser", &DeviceInfoPage::CancelShareBySharedUser);
    // Scanning is started by name, while ShareDevicePage::Start binds the page's back and share
    // buttons itself.
    r.RegisterCall("ShareDevicePage.BeginScan", &ShareDevicePage::BeginScan);
}

} // namespace Zove::UI::Pages
