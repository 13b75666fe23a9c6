/*
 * Connects the add-device page with the templates and with the installation's settings.
 * RegisterAll publishes the page and scanner types with their fields, and the calls that template
 * buttons can bind. Apply stores the device name keyword in one shared settings object and
 * installs the camera service chosen by the installation. The page reads that object through
 * Current when it starts, so Apply has to run before.
 */
#include "UI/Pages/ConnectDevice/ConnectDeviceComponents.h"

#include "Platform/Camera/CameraFeed.h"
#include "Platform/InstallationSettings.h"
#include "Runtime/Object.h"
#include "Runtime/Templates/ComponentFields.h"
#include "Runtime/Templates/ComponentRegistry.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/InputField.h"
#include "Runtime/UI/RawImage.h"
#include "UI/Pages/ConnectDevice/ConnectDevicePageCtrl.h"
#include "UI/Pages/ConnectDevice/ConnectDeviceSettings.h"
#include "UI/Pages/ConnectDevice/ScanQRcode.h"

#include <nlohmann/json.hpp>

namespace Zove::UI::Pages {

namespace {

// One settings object for the whole program, created on first use, so it does not depend on the
// order in which other statics are initialised.
ConnectDeviceSettings& Settings() {
    static ConnectDeviceSettings settings;
    return settings;
}

} // namespace

// Hands out a reference to the live object, not a snapshot: a later Apply is visible through it.
const ConnectDeviceSettings& ConnectDeviceSettings::Current() {
    return Settings();
}

void ConnectDeviceSettings::Apply(const Platform::InstallationSettings& settings) {
    // The page copies this in Start, and just when its template gave no keyword. A page already
    // started keeps the old one.
    Settings().deviceNameKeyword = settings.blueToothNameKeyWord;
    Platform::CameraService::ReplaceInstance(
        Platform::CameraService::Create(settings.cameraBackend, settings.cameraFolder));
}

void ConnectDeviceComponents::RegisterAll(Runtime::ComponentRegistry& r) {
    // One type name stands for the whole set, which is registered together, so a second call
    // changes nothing.
    if (r.Find("ConnectDevicePageCtrl"))
        return;
    Runtime::ComponentFields<ConnectDevicePageCtrl>()
        .Field("sonPages", &ConnectDevicePageCtrl::sonPages)
        .Field("blueToothNameKeyWord", &ConnectDevicePageCtrl::blueToothNameKeyWord)
        .Field("scanningIcon", &ConnectDevicePageCtrl::scanningIcon)
        .Field("fingerprintSetupButton", &ConnectDevicePageCtrl::fingerprintSetupButton)
        .Field("fingerprintSkipButton", &ConnectDevicePageCtrl::fingerprintSkipButton)
        .Field("fingerInitTip", &ConnectDevicePageCtrl::fingerInitTip)
        .Field("qrCodePlane", &ConnectDevicePageCtrl::qrCodePlane)
        .Field("wifiNameInput", &ConnectDevicePageCtrl::wifiNameInput)
        .Field("wifiPasswordInput", &ConnectDevicePageCtrl::wifiPasswordInput)
        .Field("wifiConfirmButtons", &ConnectDevicePageCtrl::wifiConfirmButtons)
        .Field("deviceListParent", &ConnectDevicePageCtrl::deviceListParent)
        .Field("deviceTemplate", &ConnectDevicePageCtrl::deviceTemplate)
        .Field("deviceListUi", &ConnectDevicePageCtrl::deviceListUi)
        .RegisterIn(r, "ConnectDevicePageCtrl");
    Runtime::ComponentFields<ScanQRcode>()
        .Field("cameraPreview", &ScanQRcode::cameraPreview)
        .Field("scanInterval", &ScanQRcode::scanInterval)
        .Enum("scanType", &ScanQRcode::scanType, {"ConnectDevice", "Other"})
        .Field("useAsyncScan", &ScanQRcode::useAsyncScan)
        .Field("centerCropRatio", &ScanQRcode::centerCropRatio)
        .Field("previewUpdateInterval", &ScanQRcode::previewUpdateInterval)
        .RegisterIn(r, "ScanQRcode");
    // Has no template fields; the registration lets templates name the type as the target of
    // StartScan.
    Runtime::ComponentFields<NativeQRScanner>().RegisterIn(r, "NativeQRScanner");

    // These strings are what template buttons refer to, so a renamed method must keep its string.
    r.RegisterCall("ConnectDevicePageCtrl.EnterConnectPage", &ConnectDevicePageCtrl::EnterConnectPage);
    r.RegisterCall("ConnectDevicePageCtrl.OnScanClick", &ConnectDevicePageCtrl::OnScanClick);
    r.RegisterCall("ConnectDevicePageCtrl.OnStopScanClick", &ConnectDevicePageCtrl::OnStopScanClick);
    r.RegisterCall("ConnectDevicePageCtrl.ScanQrCode", &ConnectDevicePageCtrl::ScanQrCode);
    r.RegisterCall("ConnectDevicePageCtrl.OnWifiConfirmClick", &ConnectDevicePageCtrl::OnWifiConfirmClick);
    r.RegisterCall("ConnectDevicePageCtrl.CheckWifiNameAndPassword",
                   &ConnectDevicePageCtrl::CheckWifiNameAndPassword);
    r.RegisterCall("ConnectDevicePageCtrl.ConnectError", &ConnectDevicePageCtrl::ConnectError);
    r.RegisterCall("ConnectDevicePageCtrl.BackToHomePage", &ConnectDevicePageCtrl::BackToHomePage);
    r.RegisterCall("ScanQRcode.TriggerRefocus", &ScanQRcode::TriggerRefocus);
    r.RegisterCall("ScanQRcode.Close", &ScanQRcode::Close);
    r.RegisterCall("NativeQRScanner.StartScan", &NativeQRScanner::StartScan);
}

} // namespace Zove::UI::Pages
