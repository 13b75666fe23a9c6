#pragma once

#include "Bluetooth/Protocol/PeripheralRecords.h"
#include "Managers/DataBase/DeviceRecords.h"
#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"
#include "Runtime/Task.h"

#include <functional>
#include <string>
#include <vector>

namespace Runtime {
class Object;
class Text;
} // namespace Runtime

namespace Zove::UI::Components {
class Switch;
}

namespace Zove::UI::Pages {

// The selected device's page: its name, fingerprint login and RGB light, the sub-pages that
// manage it, the factory reset behind three confirmations and the account password, and, for a
// shared user, leaving the share. Reads and writes go over BLE or through the cloud relay.
class DeviceInfoPage : public Runtime::Component {
public:
    // Templates of the sub-pages in the page's bundle.
    static constexpr const char* BUNDLE = "deviceinfo";
    static constexpr const char* RENAME_PAGE = "RenamePage";
    static constexpr const char* SHARE_DEVICE_PAGE = "ShareDevicePage";
    static constexpr const char* SHARED_USER_PAGE = "DeviceSharedUserPage";
    static constexpr const char* ABOUT_DEVICE_PAGE = "AboutDevicePage";
    static constexpr const char* SET_WIFI_PAGE = "SetWifiPage";
    static constexpr const char* FIRMWARE_UPDATE_PAGE = "FirmwareUpdatePage";
    static constexpr double BACK_HOME_SECONDS = 2.0;

    // The live page, or none.
    static DeviceInfoPage* Instance();
    // The back-action slot back to this page's Back (emptied without a live page).
    static void RestoreBackAction();

    // ---- template members ----
    std::vector<Runtime::WeakRef<Runtime::Object>> pages;
    std::vector<Runtime::WeakRef<Components::Switch>> fingerprintSwitchs;
    std::vector<Runtime::WeakRef<Runtime::Text>> deviceNames;
    std::vector<Runtime::WeakRef<Runtime::Text>> rgbValues;
    Runtime::WeakRef<Runtime::Object> fingerTip;
    std::vector<Runtime::WeakRef<Runtime::Object>> restoreSettingsTips;

    // ---- state ----
    bool isOwner = false;
    std::vector<std::function<void()>> initActions;
    Managers::DeviceInfo deviceInfo;
    Runtime::WeakRef<Components::Switch> fingerprintSwitch;
    Runtime::WeakRef<Runtime::Text> deviceName;
    Runtime::WeakRef<Runtime::Text> rgbValue;
    Bluetooth::Protocol::RGBControl rGBControl;
    std::string nowUserid;
    bool isfingerOn = true;
    std::string password;
    Runtime::WeakRef<Runtime::Object> currentRgbSetting;
    Runtime::WeakRef<Runtime::Object> currentLcdSetting;
    Runtime::WeakRef<Runtime::Object> currentRenamePage;
    Runtime::WeakRef<Runtime::Object> currentVideoAndSoundSetting;
    Runtime::WeakRef<Runtime::Object> currentShareDevicePage;
    Runtime::WeakRef<Runtime::Object> currentDeviceSharedUserPage;
    Runtime::WeakRef<Runtime::Object> currentAboutDevicePage;

    void Back();
    void InitData();
    static std::string GetOnOffValue(bool isOn);

    void OpenRgbSetting();
    void OpenLCDSetting();
    void OpenVideoAndSoundSetting();
    void OpenRenamePage();
    void OpenShareDevicePage();
    void OpenDeviceSharedUserPage();
    void OpenAboutDevicePage();
    void CloseRgbSetting(const Bluetooth::Protocol::RGBControl& setting);
    void CloseRenamePage(const std::string& newName);

    void SetFingerprintSwicth(bool isOn);
    void UpdateLocalFingerprintState(const std::string& username, bool hasFingerprint);

    void RestoreSettings0();
    void RestoreSettings1();
    void CheckPassWord();
    void RestoreSettings2();
    void ResetDeviceBluetooth();
    void CancelShareBySharedUser();

    // A sub-page made from its template as a child of this page, shown; none when the
    // template is missing.
    Runtime::Object* CreateSubPage(const char* templateName);
    // The same for any opener under this page (the about page's own children).
    static Runtime::Object* CreateFromTemplate(const char* templateName, Runtime::Object& parent);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void ReadFingerprint();
    Runtime::Task<> ReadFingerprintFromCloud();
    void ReadLightSettings();
    void NextInitStep();
    void FinishFingerprintRead();
    void SetFingerprint();
    Runtime::Task<> SyncFingerprintsToServerAsync();
    Runtime::Task<> FinishFingerprintChange(bool hasFingerprint);
    Runtime::Task<> CheckPasswordAsync(std::string password);
    Runtime::Task<> ResetDeviceRelayed();
    Runtime::Task<> ResetDeviceAsync();
    Runtime::Task<> BackToHomePage();
    Runtime::Task<> CancelShareAsyncBySharedUser();
    void ShowRestoreTip(size_t index, std::function<void()> confirm);
    bool UsesRelay() const;

    Runtime::Logger _log{"DeviceInfoPage"};
};

} // namespace Zove::UI::Pages
