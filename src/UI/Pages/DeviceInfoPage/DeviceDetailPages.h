#pragma once

#include "Managers/DataBase/DeviceRecords.h"
#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"
#include "Runtime/Task.h"

#include <string>
#include <vector>

namespace Runtime {
class Button;
class Object;
class Text;
} // namespace Runtime

namespace Zove::UI::Pages {

// What identifies the selected device: read from the device over BLE, else the cloud's record.
// Opens the WiFi page and the firmware page as its own children.
class AboutDevicePage : public Runtime::Component {
public:
    static constexpr size_t FIELD_COUNT = 6;
    static constexpr double WIFI_READ_DELAY_SECONDS = 0.2;

    // [0] model, [1] id, [2] serial number, [3] BLE MAC, [4] firmware version, [5] WiFi name.
    std::vector<Runtime::WeakRef<Runtime::Text>> infoTexts;
    Runtime::WeakRef<Runtime::Button> backButton;
    Runtime::WeakRef<Runtime::Button> wifiButton;
    Runtime::WeakRef<Runtime::Button> firmwareUpdateButton;

    bool deviceInfoReceived = false;
    bool wifiInfoReceived = false;
    Runtime::WeakRef<Runtime::Object> currentWifiPage;
    Runtime::WeakRef<Runtime::Object> currentFirmwareUpdatePage;

    void InitInfoByOnlineData();
    void OnWifiButtonClick();
    void WIfiCallback(const std::string& ssid);
    void OnFirmwareUpdateButtonClick();
    void Back();

protected:
    void Start() override;

private:
    Runtime::Task<> GetAllInfoByBlueTooth();
    void GetDeviceInfoByBlueTooth();
    void GetWifiInfoByBlueTooth();
    void FillFromCloud(bool withWifiName);
    void SetField(size_t index, const std::string& text);

    Runtime::Logger _log{"AboutDevicePage"};
};

// The owner's list of the users the selected device is shared with; ending a share removes it
// at the cloud and, over a live BLE link, from the device's own user list.
class DeviceSharedUserPage : public Runtime::Component {
public:
    static constexpr const char* SHARE_TIME_LANGUAGE_KEY = "100211";
    // Space between two rows of the list.
    static constexpr float ROW_GAP = 24.0f;

    Runtime::WeakRef<Runtime::Object> sharedUserListContainer;
    Runtime::WeakRef<Runtime::Object> sharedUserItem;
    Runtime::WeakRef<Runtime::Object> stopShareTip;
    Runtime::WeakRef<Runtime::Button> backButton;
    Runtime::WeakRef<Runtime::Object> noTip;

    std::vector<Managers::SharedUserInfo> sharedUsers;
    std::vector<Runtime::WeakRef<Runtime::Object>> sharedUserItems;
    std::string shareTimeString;
    int32_t selectedSharedUserIndex = -1;

    Runtime::Task<> LoadSharedUsersAsync();
    void InitUserList();
    void StopShareByOwner(int index);
    void SureStopShare();
    Runtime::Task<> CancelShareAsync(std::string targetUserId);
    void RemoveUserAndRefresh();
    void Back();
    // "yyyy-MM-dd HH:mm" of the cloud's date and time text.
    static std::string ShareTimeText(const std::string& shareTime);

protected:
    void Start() override;

private:
    Runtime::Subscription _linkDropped;
    Runtime::Logger _log{"DeviceSharedUserPage"};
};

} // namespace Zove::UI::Pages
