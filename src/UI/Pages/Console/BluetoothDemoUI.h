#pragma once

#include "Bluetooth/BluetoothDevice.h"
#include "Bluetooth/OTAState.h"
#include "Bluetooth/OTAVersionInfo.h"
#include "Bluetooth/Protocol/AimingRecords.h"
#include "Bluetooth/Protocol/ConnectivityRecords.h"
#include "Bluetooth/Protocol/DeviceInfo.h"
#include "Bluetooth/Protocol/DeviceUserRecords.h"
#include "Bluetooth/Protocol/MosquitoData.h"
#include "Bluetooth/Protocol/PeripheralRecords.h"
#include "Bluetooth/Protocol/ScheduleTask.h"
#include "Bluetooth/Protocol/SensorRecords.h"
#include "Bluetooth/Protocol/StatusRecords.h"
#include "Bluetooth/Protocol/SystemRecords.h"
#include "Runtime/Component.h"
#include "Runtime/Event.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"
#include "Runtime/Task.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Runtime {
class Button;
class InputField;
class Object;
class Text;
class Toggle;
} // namespace Runtime

namespace Zove::Bluetooth {
class BLECommunicationManager;
class BluetoothManager;
class OTAManager;
} // namespace Zove::Bluetooth

namespace Zove::UI::Pages {

// The BLE bench console: a developer screen outside the app's navigation that scans, links,
// sends every device command from a button with its parameters typed as text, logs every frame,
// lists the kill records held on the device and flashes firmware from a local file. Every text,
// field, toggle and button is wired by the layout and may be missing.
class BluetoothDemoUI : public Runtime::Component {
public:
    static constexpr size_t MAX_LOG_LINES = 200;
    static constexpr int64_t MAX_FIRMWARE_SIZE = 1048576;
    static constexpr int64_t MIN_FIRMWARE_SIZE = 256;
    static constexpr std::array<const char*, 3> ALLOWED_EXTENSIONS = {".bin", ".hex", ".fw"};
    static constexpr int PACKET_BYTES = 253;

    template <typename T> struct Parsed {
        std::optional<T> value;
        std::string error; // set when value is none
    };

    // ---- layout members ----
    Runtime::WeakRef<Runtime::Text> StatusText;
    Runtime::WeakRef<Runtime::Text> deviceStatusText;
    Runtime::WeakRef<Runtime::Text> revicedText;
    Runtime::WeakRef<Runtime::InputField> UsernameInput;
    Runtime::WeakRef<Runtime::Toggle> FingerprintEnableToggle;
    Runtime::WeakRef<Runtime::InputField> SettingsInputField;
    Runtime::WeakRef<Runtime::Toggle> LanguageToggle;
    Runtime::WeakRef<Runtime::InputField> PeripheralInputField;
    Runtime::WeakRef<Runtime::InputField> PestControlInputField;
    Runtime::WeakRef<Runtime::InputField> SafetySettingInputField;
    Runtime::WeakRef<Runtime::InputField> StatusQueryInputField;
    Runtime::WeakRef<Runtime::Text> MosquitoDataDisplay;
    Runtime::WeakRef<Runtime::Text> OTAInfoText;
    // Where the desktop's typed-path picker reads its path.
    Runtime::WeakRef<Runtime::InputField> FilePathInput;
    // The command buttons; each is known by its object's name ("ReadLanguageButton").
    std::vector<Runtime::WeakRef<Runtime::Button>> commandButtons;
    Runtime::WeakRef<Runtime::Object> deviceListParent;
    Runtime::WeakRef<Runtime::Object> deviceTemplate;

    // ---- screen (link, log, scan list) ----
    void OnInitializeClick();
    void OnScanClick();
    void OnStopScanClick();
    void OnConnectClick(int index);
    void OnDisconnectClick();
    void OnResetBluetoothClick();
    void UpdateStatus(const std::string& message);
    void Log(const std::string& message);
    void AddOneDevice(const Bluetooth::BluetoothDevice& device);
    // One line into the raw-frame log (the text is already masked by the command layer).
    void AppendRawLine(std::string_view arrow, const std::string& hex);
    const std::vector<Bluetooth::BluetoothDevice>& DeviceList() const { return _deviceList; }
    size_t RowCount() const { return _deviceObjects.size(); }
    // The handler bound to a command button's name; none for an unknown name.
    std::function<void()> HandlerOf(std::string_view buttonName);
    static const std::vector<std::string_view>& CommandButtonNames();

    // ---- command handlers ----
    void OnQueryRegistrationClick();
    void OnRegisterDeviceClick();
    void OnUserLoginClick();
    void OnQueryUserListClick();
    void OnUnregisterUserClick();
    void OnFingerprintEnableClick();
    void OnFingerprintRecordClick();
    void OnReadLanguageClick();
    void OnWriteLanguageClick();
    void OnReadTimeClick();
    void OnWriteTimeClick();
    void OnReadScheduleClick();
    void OnWriteScheduleClick();
    void OnReadLCDSleepClick();
    void OnWriteLCDSleepClick();
    void OnReadLCDBrightnessClick();
    void OnWriteLCDBrightnessClick();
    void OnReadRGBClick();
    void OnWriteRGBClick();
    void OnReadWIFIClick();
    void OnWriteWIFIClick();
    void OnReadBLEClick();
    void OnWriteBLEClick();
    void OnReadMultimediaClick();
    void OnWriteMultimediaClick();
    void OnReadFillLightClick();
    void OnWriteFillLightClick();
    void OnReadVisibleLaserClick();
    void OnWriteVisibleLaserClick();
    void OnReadFillLightConnectionClick();
    void OnReadAngleClick();
    void OnWriteAngleClick();
    void OnReadDistanceClick();
    void OnWriteDistanceClick();
    void OnReadMillimeterWaveClick();
    void OnWriteMillimeterWaveClick();
    void OnReadVisualDetectionClick();
    void OnWriteVisualDetectionClick();
    void OnReadAccelerometerSettingClick();
    void OnWriteAccelerometerSettingClick();
    void OnReadAccelerometerDataClick();
    void OnReadTemperatureMonitorClick();
    void OnWriteTemperatureMonitorClick();
    void OnReadEnvironmentChangeClick();
    void OnTriggerLaserTestClick();
    void OnReadWorkModeClick();
    void OnWriteWorkModeClick();
    void OnReadHardwareStatusClick();
    void OnReadDeviceInfoClick();
    void OnWriteDeviceInfoClick();
    void OnReadStatisticsClick();
    void OnQueryMosquitoDataClick();
    void OnReadSensorDataClick();
    void OnGetAllMosquitoDataClick();
    void OnFactoryResetClick();
    void UpdateMosquitoDataDisplay();
    const std::vector<Bluetooth::Protocol::MosquitoData>& MosquitoDataList() const {
        return _mosquitoDataList;
    }

    // ---- firmware panel ----
    void OnOTAQueryVersionClick();
    void OnOTASelectFileClick();
    void OnAndroidFileSelected(const std::string& filePath, const std::string& fileName,
                               const std::vector<uint8_t>& fileData);
    void OnAndroidFileSelectCanceled();
    void OnAndroidFileError(const std::string& error);
    bool CheckFirmwareFile(const std::string& fileName, int64_t fileSize);
    void OnOTAStartUpgradeClick();
    void OnOTACancelUpgradeClick();
    void LoadFirmwareFile(const std::string& filePath);
    void OnTransferProgress(int current, int total, int retryCount, int maxRetries);
    const std::vector<uint8_t>& SelectedFirmwareData() const { return _selectedFirmwareData; }
    const std::string& SelectedFirmwarePath() const { return _selectedFirmwarePath; }
    bool IsUpgradeRoutineRunning() const { return _upgradeRunning; }
    size_t PickerSubscriptionCount() const;
    static std::string FormatFileSize(int64_t bytes);
    static uint32_t ParseFirmwareVersion(const std::string& filePath);

    // ---- text formats (pure) ----
    static bool IsSwitchOn(std::string_view value);
    static bool TryParseLCDSleepSetting(const std::string& text, Bluetooth::Protocol::LCDSleepSetting& out);
    static bool TryParseLCDBrightnessSetting(const std::string& text,
                                             Bluetooth::Protocol::LCDBrightnessSetting& out);
    static bool TryParseRGBControl(const std::string& text, Bluetooth::Protocol::RGBControl& out);
    static bool TryParseWIFIControl(const std::string& text, Bluetooth::Protocol::WIFIControl& out);
    static bool TryParseBLEControl(const std::string& text, Bluetooth::Protocol::BLEControl& out);
    static bool TryParseMultimediaControl(const std::string& text,
                                          Bluetooth::Protocol::MultimediaControl& out);
    static bool TryParseFillLightControl(const std::string& text, Bluetooth::Protocol::FillLightControl& out);
    static bool TryParseVisibleLaserControl(const std::string& text,
                                            Bluetooth::Protocol::VisibleLaserControl& out);
    static Parsed<Bluetooth::Protocol::AngleControl> ParseAngle(const std::string& text);
    static Parsed<Bluetooth::Protocol::DistanceControl> ParseDistance(const std::string& text);
    static Parsed<Bluetooth::Protocol::MillimeterWaveSetting> ParseMillimeterWave(const std::string& text);
    static Parsed<Bluetooth::Protocol::VisualDetectionSetting> ParseVisualDetection(const std::string& text);
    static Parsed<Bluetooth::Protocol::AccelerometerSetting>
    ParseAccelerometerSetting(const std::string& text);
    static Parsed<Bluetooth::Protocol::TemperatureMonitorSetting>
    ParseTemperatureMonitor(const std::string& text);
    static Parsed<Bluetooth::Protocol::WorkModeSetting> ParseWorkMode(const std::string& text);
    static Parsed<Bluetooth::Protocol::MosquitoDataQuery> ParseMosquitoRange(const std::string& text);
    static bool TryParseTimeString(const std::string& text, Bluetooth::Protocol::TimeSetting& out);
    static std::string FormatScheduleTasks(const std::vector<Bluetooth::Protocol::ScheduleTask>& tasks);
    static std::string GetModeShortString(uint8_t mode);
    static std::string GetRepeatShortString(uint8_t repeat);
    static std::string GenerateScheduleTaskTemplate();
    static bool TryParseScheduleTasksMulti(const std::string& text,
                                           std::vector<Bluetooth::Protocol::ScheduleTask>& out);
    static bool TryParseScheduleTasksOldFormat(const std::string& text,
                                               Bluetooth::Protocol::ScheduleTask& out);
    static uint8_t ParseMode(std::string_view text);
    static uint8_t ParseRepeatShort(std::string_view text);
    static uint8_t ParseRepeat(std::string_view text);
    static bool ParseLanguageWord(std::string_view text);
    static std::string FormatDeviceInfoLine(const Bluetooth::Protocol::DeviceInfo& info);
    static Parsed<Bluetooth::Protocol::DeviceInfoWrite> ParseDeviceInfoLine(const std::string& text);
    static bool ParseVersionString(std::string_view text, uint32_t& version);
    // The WiFi write refuses a password that is only the read's mask.
    static bool IsMaskedPassword(std::string_view password);
    static std::string FormatUserList(const Bluetooth::Protocol::UserListResponse& list);

    // A callback for a typed operation: its arguments are handed to the main thread, where
    // body(console, args...) runs at the next frame while this console lives; a reply that comes
    // after the console is gone reaches nobody.
    template <typename F> auto Reply(F body) {
        return [weak = WeakAs<BluetoothDemoUI>(), body = std::move(body)](auto... args) {
            QueueOnMainThread([weak, body, args...] {
                if (auto* self = weak.Get())
                    body(*self, args...);
            });
        };
    }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    // The handler pattern. Commands: the guards (no command layer, no link); none when one
    // stopped the click. Announce: the sending status and the debug line naming the command.
    // Begin: both, for a command without input. Result: a write's plain result texts.
    Bluetooth::BLECommunicationManager* Commands();
    void Announce(const std::string& sending, const std::string& debug);
    Bluetooth::BLECommunicationManager* Begin(const std::string& sending, const std::string& debug);
    std::function<void(bool)> Result(std::string success, std::string failure);
    std::optional<std::string> UserName();
    // A peripheral write's record from the key=value text of its field, or the group's error.
    template <typename R>
    std::optional<R> PeripheralRecord(bool (*parse)(const std::string&, R&), const std::string& subject);
    template <typename R>
    void WritePeripheral(bool (*parse)(const std::string&, R&),
                         void (Bluetooth::BLECommunicationManager::*op)(R, std::function<void(bool)>),
                         const std::string& subject, const std::string& debug,
                         const std::function<std::string(const R&)>& sending);
    // A write of a typed number list or line: "{sending}{record}...", the debug line
    // "发送{command}命令 ({code}): {record}", then "{success}{record}" or the failure text.
    struct WriteTexts {
        std::string command, code, sending, success, failure;
    };
    template <typename R>
    void WriteParsed(const Runtime::WeakRef<Runtime::InputField>& field,
                     Parsed<R> (*parse)(const std::string&),
                     void (Bluetooth::BLECommunicationManager::*op)(R, std::function<void(bool)>),
                     const WriteTexts& texts);
    static void QueueOnMainThread(std::function<void()> action);
    Bluetooth::OTAManager* LinkedOTA(); // the firmware panel's guards
    std::string ReadField(const Runtime::WeakRef<Runtime::InputField>& field) const;
    void WriteField(const Runtime::WeakRef<Runtime::InputField>& field, const std::string& text);
    // Runs `body` on the main thread at the next frame while this console lives.
    void Later(std::function<void(BluetoothDemoUI&)> body);
    void SubscribeLink();
    void SubscribeCommands();
    void SubscribeFirmware();
    void BindButtons();
    void ClearPickerSubscriptions();
    void ShowLinkState(const std::string& text);

    Runtime::Logger _log{"BluetoothDemo"};
    std::vector<uint8_t> _selectedFirmwareData;
    std::string _selectedFirmwarePath;
    std::vector<Runtime::WeakRef<Runtime::Object>> _deviceObjects; // rows, in step with _deviceList
    std::vector<Bluetooth::Protocol::MosquitoData> _mosquitoDataList;
    std::vector<Bluetooth::BluetoothDevice> _deviceList;
    int32_t _lastProgressCurrent = 0;
    float _lastProgressTime = 0;
    float _transferSpeed = 0;
    std::vector<Runtime::Subscription> _subscriptions;
    std::vector<Runtime::Subscription> _pickerSubscriptions;
    std::vector<std::pair<Runtime::WeakRef<Runtime::Button>, uint64_t>> _bindings;
    Runtime::Task<> _upgrade;
    bool _upgradeRunning = false;
    std::vector<std::string> _logLines; // the raw-frame log, at most MAX_LOG_LINES
};

} // namespace Zove::UI::Pages
