#pragma once

#include "Bluetooth/BluetoothDevice.h"
#include "Bluetooth/Protocol/DeviceUserRecords.h"
#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"
#include "Runtime/Task.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Runtime {
class Button;
class InputField;
class Object;
} // namespace Runtime

namespace Zove::UI::Pages {

class ScanQRcode;

// The add-device page: from the list of devices nearby (or a scanned label) to a device bound
// to the account, with the user registered on it, the household WiFi written and, when the
// template has that step, the user's fingerprint. Five sub-pages, one shown at a time. Device
// answers are handled one frame later, and nothing runs for a page that is gone.
class ConnectDevicePageCtrl : public Runtime::Component {
public:
    enum SubPage { DeviceList = 0, Error = 1, Success = 2, Wifi = 3, Fingerprint = 4 };
    static constexpr float SCAN_SECONDS = 999.0f;
    static constexpr const char* CONNECT_ERROR_TIP = "100069";
    static constexpr const char* NOT_FOUND_TIP = "100331";
    static constexpr const char* BIND_ERROR_TIP = "100070";
    static constexpr const char* ALREADY_ADDED_TOAST = "100287";
    static constexpr const char* EMPTY_WIFI_TOAST = "100082";
    static constexpr const char* WIFI_REFUSED_TOAST = "100083";
    static constexpr const char* FINGERPRINT_TOAST = "100321";
    // A WiFi name or password the device cannot take unchanged.
    static constexpr const char* WIFI_TEXT_TOAST = "connect_wifi_text_invalid";

    // ---- template members ----
    std::vector<Runtime::WeakRef<Runtime::Object>> sonPages;
    std::string blueToothNameKeyWord;
    Runtime::WeakRef<Runtime::Object> scanningIcon;
    Runtime::WeakRef<Runtime::Button> fingerprintSetupButton;
    Runtime::WeakRef<Runtime::Button> fingerprintSkipButton;
    Runtime::WeakRef<Runtime::Object> fingerInitTip;
    Runtime::WeakRef<Runtime::Object> qrCodePlane;
    Runtime::WeakRef<Runtime::InputField> wifiNameInput;
    Runtime::WeakRef<Runtime::InputField> wifiPasswordInput;
    std::vector<Runtime::WeakRef<Runtime::Object>> wifiConfirmButtons;
    Runtime::WeakRef<Runtime::Object> deviceListParent;
    Runtime::WeakRef<Runtime::Object> deviceTemplate;
    Runtime::WeakRef<Runtime::Object> deviceListUi;

    // ---- state ----
    std::vector<Bluetooth::BluetoothDevice> deviceList;
    std::vector<Runtime::WeakRef<Runtime::Object>> deviceObjects;
    std::string errorTip;
    bool isconnecting = false;
    int selectedIndex = -1;
    std::string nowDeviceMac;

    // ---- operations ----
    void EnterConnectPage();
    void OnScanClick();
    void OnStopScanClick();
    void ScanQrCode();
    void GetQrResult(const std::string& mac);
    void ClickOneDevice(int index);
    void OnWifiConfirmClick();
    void CheckWifiNameAndPassword();
    void OnSetupFingerprintClick();
    void OnSkipFingerprintClick();
    void ConnectError();
    void BackToHomePage();
    void ShowErrorPage();
    void ShowWifiPage();
    void ShowFingerprintPage();
    void ShowSuccessPage();

    // The shown sub-page, or -1.
    int ShownSubPage() const;
    // The phone's WiFi name, cleaned: none for no link, "<unknown ssid>" or a failure.
    static std::optional<std::string> GetCurrentWiFiName();
    static std::string Trim(const std::string& text);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void OnDeviceFound(const Bluetooth::BluetoothDevice& device);
    void AddOneDevice(const Bluetooth::BluetoothDevice& device);
    void OnDeviceConnected();
    void OnConnectFailed(const std::string& address);
    void OnAimScanStopped();
    Runtime::Task<> DelayedQueryRegistration();
    Runtime::Task<> BandDevice();
    Runtime::Task<> ReEnterLater();
    void QueryRegistration();
    void QueryUsers();
    void UnregisterAllUsers(std::vector<Bluetooth::Protocol::UserInfo> users, size_t index);
    void OnRegisterDeviceClick();
    void UserLoginAndContinue();
    void TryUserLoginAfterRegisterFailed();
    void RegistrationFailed();
    void SaveWifiForNewDevice(const std::string& ssid, const std::string& password);
    void SetFingerprint(uint64_t run);
    // The busy overlay of one fingerprint set-up, hidden once when it ends or the step is left.
    void EndFingerprintBusy();
    void TryDisableFingerprint(int attempt);
    void ShowOnly(int index);
    void SetRowMark(int index, const char* mark, bool on);
    bool IsOwnedOrShared(const std::string& mac) const;
    std::string UserName() const;
    ScanQRcode* Scanner() const;
    // On the main thread one frame later, and only while the page lives.
    void Later(std::function<void()> action);

    // Bumped whenever the fingerprint sub-page is opened or left: a retry of an older opening stops.
    uint64_t _fingerprintRun = 0;
    bool _fingerprintBusy = false;
    bool _awaitingAimedDevice = false;
    Runtime::Task<> _reEnter;
    Runtime::Task<> _delayedQuery;
    Runtime::Logger _log{"ConnectDevicePageCtrl"};
};

} // namespace Zove::UI::Pages
