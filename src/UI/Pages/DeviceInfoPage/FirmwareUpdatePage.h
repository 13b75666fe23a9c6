#pragma once

#include "Managers/DataBase/FirmwareRecords.h"
#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"
#include "Runtime/Task.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Runtime {
class Button;
class Image;
class Object;
class Text;
} // namespace Runtime

namespace Zove::UI::Pages {

// Compares the device's firmware with the cloud's latest release and updates it: through the
// cloud (a push followed on the transfer's event stream, kept in the preferences per device so
// that a restarted app resumes it) or over BLE (download, MD5 check, the link's transfer).
class FirmwareUpdatePage : public Runtime::Component {
public:
    static constexpr const char* OTA_TRANSFER_ID_KEY = "otaTransferId";
    static constexpr const char* OTA_TRANSFER_VER_KEY = "otaTransferVer";
    static constexpr const char* OTA_TRANSFER_STATUS_KEY = "otaTransferStatus";
    static constexpr const char* OTA_TRANSFER_DEADLINE_KEY = "otaTransferDeadline";
    static constexpr int64_t OTA_WAIT_DEADLINE_SECONDS = 30;
    static constexpr const char* STATUS_PUSHING = "pushing";
    static constexpr const char* STATUS_WAITING_REBOOT = "waiting_reboot";
    static constexpr double REBOOT_WAIT_SECONDS = 3.0;
    static constexpr double BLE_DONE_HOME_SECONDS = 15.0;
    static constexpr const char* IMAGE_FILE = "ota.bin";

    // ---- template members ----
    Runtime::WeakRef<Runtime::Object> latestTip;
    Runtime::WeakRef<Runtime::Object> getNewVersionTip;
    Runtime::WeakRef<Runtime::Text> changeLogText;
    Runtime::WeakRef<Runtime::Button> backButton;
    Runtime::WeakRef<Runtime::Button> updateButton;
    Runtime::WeakRef<Runtime::Object> progressPanel;
    Runtime::WeakRef<Runtime::Image> progressBar;
    Runtime::WeakRef<Runtime::Text> progressText;

    // ---- state ----
    std::optional<Managers::OTAData> otaData;
    std::string currentTransferId;
    std::string currentTransferStatus;
    bool isUpdating = false;
    std::vector<uint8_t> _selectedFirmwareData;
    std::string _selectedFirmwarePath;
    // The "value" text of the tip panel shown.
    Runtime::WeakRef<Runtime::Text> versionText;

    void Back();
    void OnUpdateButtonClick();
    // The BLE procedure from a checked image in `_selectedFirmwareData` on: the link's transfer,
    // its progress on the overlay, then the result.
    Runtime::Task<> SendFirmwareOverBle();
    void ShowProgressPanel(int percent);
    void ShowProgressPanelWaitingForDevice();

    // Follows a cloud transfer's progress stream until the stream ends, reporting each event's
    // percentage; completes with whether the transfer finished (100 % or a "completed" status).
    Runtime::Task<bool> SubscribeOtaProgress(std::string transferId,
                                             std::function<void(int percent)> onProgress);
    // The selected device's firmware version in the account's device list (owned devices, then
    // shared ones); none without a signed-in user, when the call fails or the device is not listed.
    void FetchDeviceFirmwareVersion(std::function<void(std::optional<std::string>)> onResult);
    Runtime::Task<std::optional<std::string>> FetchDeviceFirmwareVersionAsync();
    void HideProgressPanel();

    // Transfer keys of the selected device.
    void SaveTransferId(const std::string& transferId, const std::string& version, const std::string& status);
    void UpdateTransferStatus(const std::string& status);
    void SetWaitDeadline();
    int64_t LoadWaitDeadline() const;
    std::string LoadTransferId() const;
    void ClearTransferId();
    static std::string GetTransferIdKey(std::string_view mac);
    static std::string GetTransferVerKey(std::string_view mac);
    static std::string GetTransferStatusKey(std::string_view mac);
    static std::string GetTransferDeadlineKey(std::string_view mac);

    // Dot-separated versions, part by part; an empty text is never "at least".
    static bool IsVersionGE(std::string_view a, std::string_view b);
    // 1.2.3 gives 1020300, 01.02.03.04 gives 1020304; a malformed version gives 1.
    static uint32_t ParseFirmwareVersion(std::string_view version);
    // The running transfer named in a refusal's message ("... transferId=T7").
    static std::optional<std::string> TransferIdFromMessage(std::string_view message);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    Runtime::Task<> GetOtaInfo();
    void InitOtaUI();
    void TryResumeWifiOta();
    Runtime::Task<> OnUpdateButtonClickAsync();
    Runtime::Task<> PushThroughCloud();
    void StartWifiOtaSubscription(const std::string& transferId);
    Runtime::Task<> SubscribeAndHandle(std::string transferId);
    Runtime::Task<> WaitDeviceRebootAndFinish(std::string transferId);
    Runtime::Task<> UpdateOverBle();
    Runtime::Task<> DelayedGoHome(double delay);
    Runtime::Task<> ReportFirmwareVersion(std::function<void(std::optional<std::string>)> onResult);
    bool LoadFirmwareFile(const std::string& filePath);
    void OnOTATransferProgress(int current, int total, int retryCount, int maxRetries);
    void OnUpgradeResult(bool success);
    void ShowUpdateButton(bool shown);
    static std::string Mac();
    static void GoHome();

    Runtime::Task<> _subscription;
    Runtime::Subscription _progressSubscription;
    Runtime::Logger _log{"FirmwareUpdatePage"};
};

} // namespace Zove::UI::Pages
