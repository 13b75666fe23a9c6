#pragma once

#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"
#include "Runtime/Task.h"
#include "UI/UIManager.h"

#include <functional>
#include <optional>
#include <string>

namespace Runtime {
class Button;
class InputField;
class Object;
} // namespace Runtime

namespace Zove::UI::Pages {

class ScanQRcode;

// Moves an added device to another WiFi network over BLE (0x23), opened from the about page or
// from the home page.
class SetWifiPage : public Runtime::Component {
public:
    static constexpr int FROM_ABOUT_PAGE = 0;
    static constexpr int FROM_HOME_PAGE = 1;

    Runtime::WeakRef<Runtime::InputField> ssidInput;
    Runtime::WeakRef<Runtime::InputField> passwordInput;
    Runtime::WeakRef<Runtime::Button> confirmButton;
    Runtime::WeakRef<Runtime::Button> backButton;
    std::function<void(const std::string&)> callback;
    int comefrom = FROM_HOME_PAGE;
    bool isSending = false;

    void Init(std::function<void(const std::string&)> wifiInfoCallback, int origin);
    void OnWifiConfirmClick();
    void CheckWifiNameAndPassword();
    void Back();
    // The phone's WiFi name (Platform::CurrentWifi): none for an unknown one, surrounding quotes removed.
    static std::optional<std::string> GetCurrentWiFiName();

private:
    Runtime::Logger _log{"SetWifiPage"};
};

// Shares the selected device (or a row's, `deviceMac`) with another user by id, typed or read
// from that user's QR card.
class ShareDevicePage : public Runtime::Component {
public:
    Runtime::WeakRef<Runtime::InputField> userIdInput;
    Runtime::WeakRef<Runtime::Button> shareButton;
    // The scanner on its own layer of the page, in Other mode: it hands over every code's text.
    Runtime::WeakRef<ScanQRcode> scanQRcode;
    Runtime::WeakRef<Runtime::Button> backButton;
    std::string deviceMac;
    UIManager::BackAction closeCallback;

    void Init(const std::string& mac) { deviceMac = mac; }
    void BeginScan();
    // The scanner's answer: the text as scanned.
    void ScanOver(const std::string& scannedData);
    Runtime::Task<> Share();
    void Back();

protected:
    void Start() override;

private:
    Runtime::Logger _log{"ShareDevicePage"};
};

// One dialog for two renames: a device's display name (type 0) and the user's own name (type 1).
class RenamePage : public Runtime::Component {
public:
    static constexpr int TYPE_DEVICE = 0;
    static constexpr int TYPE_USER = 1;

    Runtime::WeakRef<Runtime::InputField> nameInput;
    Runtime::WeakRef<Runtime::Button> confirmBtn;
    Runtime::WeakRef<Runtime::Button> cancelBtn;
    std::string currentName;
    std::function<void(const std::string&)> onConfirmCallback;
    int type = TYPE_DEVICE;
    std::string deviceMac;
    UIManager::BackAction closeMenuPageCallback;

    void Init(const std::string& name, std::function<void(const std::string&)> onConfirm, int renameType,
              const std::string& mac);
    Runtime::Task<> OnConfirmClick();
    void OnCancelClick() { Back(); }
    void Back();

private:
    Runtime::Task<> Send(std::string newName);

    Runtime::Logger _log{"RenamePage"};
};

} // namespace Zove::UI::Pages
