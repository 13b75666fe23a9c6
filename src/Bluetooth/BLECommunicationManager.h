#pragma once

#include "Bluetooth/Protocol/AimingRecords.h"
#include "Bluetooth/Protocol/BLEConstants.h"
#include "Bluetooth/Protocol/BLEFrame.h"
#include "Bluetooth/Protocol/BLEResponse.h"
#include "Bluetooth/Protocol/ConnectivityRecords.h"
#include "Bluetooth/Protocol/DeviceInfo.h"
#include "Bluetooth/Protocol/DeviceUserRecords.h"
#include "Bluetooth/Protocol/MosquitoData.h"
#include "Bluetooth/Protocol/PeripheralRecords.h"
#include "Bluetooth/Protocol/ReadReply.h"
#include "Bluetooth/Protocol/ScheduleTask.h"
#include "Bluetooth/Protocol/SensorRecords.h"
#include "Bluetooth/Protocol/StatusRecords.h"
#include "Bluetooth/Protocol/SystemRecords.h"
#include "Runtime/Component.h"
#include "Runtime/Event.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"
#include "Runtime/SingleInstance.h"
#include "Runtime/Task.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Zove::Bluetooth {

class BluetoothManager;

// The device transport and the typed command layer over it. One command in flight at a time
// from a FIFO queue, a reply awaited for ResponseTimeout seconds, notification chunks cut into
// frames and handed over one frame later, everything pending forgotten when the link drops.
// The frame-building operations are static and need no link: the cloud relay builds the very
// same frames with them.
class BLECommunicationManager : public Runtime::Component,
                                public Runtime::SingleInstance<BLECommunicationManager> {
public:
    using ResponseCallback = std::function<void(Protocol::BLEResponse)>;
    template <typename T> using Callback = std::function<void(T)>;
    // A typed read's callback: the record with the reply's status.
    template <typename T> using ReadCallback = std::function<void(Protocol::ReadReply<T>)>;
    using BoolCallback = std::function<void(bool)>;

    // Largest legal frame: 255 data bytes plus the 7 around them.
    static constexpr size_t MAX_FRAME_LENGTH =
        Protocol::BLEFrame::MAX_DATA_LENGTH + Protocol::BLEFrame::OVERHEAD;
    static constexpr size_t MAX_SCHEDULE_COUNT = 5;

    // The link it sends over and listens to; without one every command is refused (logged).
    explicit BLECommunicationManager(Runtime::WeakRef<BluetoothManager> link = {}) : _link(std::move(link)) {}

    struct CommandTask {
        CommandTask(Protocol::BLEFrame frame, ResponseCallback callback, std::string description)
            : Frame(std::move(frame)), Callback(std::move(callback)), Description(std::move(description)) {}
        Protocol::BLEFrame Frame;
        ResponseCallback Callback;
        std::string Description;
    };

    // --- frame building without a link ---
    // The text of a reply status code, for logs and for the device-registration callers.
    static std::string GetStatusMessage(uint8_t status);
    // Complete frame bytes for `command` in direction `readWrite`; nothing is sent.
    // Empty (with an error line) when `data` is longer than a frame can carry.
    static Protocol::Bytes GetCommandBytes(uint8_t command, uint8_t readWrite, std::span<const uint8_t> data);
    // The same as a write.
    static Protocol::Bytes GetCommandBytes(uint8_t command, std::span<const uint8_t> data);
    // The same as a read without data.
    static Protocol::Bytes GetReadCommandBytes(uint8_t command);
    // GetCommandBytes as upper-case hexadecimal pairs joined by "-".
    static std::string GetCommandHexString(uint8_t command, uint8_t readWrite, std::span<const uint8_t> data);
    static Protocol::Bytes GetFrameBytes(const Protocol::BLEFrame& frame);
    static Protocol::BLEFrame MakeFrame(uint8_t command, uint8_t readWrite, Protocol::Bytes data = {});

    // --- events ---
    Runtime::Event<Protocol::DeviceRegistrationStatus> OnRegistrationStatusReceived;
    Runtime::Event<bool, std::string> OnRegisterResult;
    Runtime::Event<Protocol::UserListResponse> OnUserListReceived;
    Runtime::Event<Protocol::UnregisterUserResponse> OnUnregisterUserResult;
    Runtime::Event<Protocol::UserLoginResponse> OnUserLoginResult;
    Runtime::Event<Protocol::FingerprintEnableResponse> OnFingerprintEnableResult;
    Runtime::Event<Protocol::FingerprintRecordResponse> OnFingerprintRecordResult;
    Runtime::Event<Protocol::LanguageSetting> OnLanguageSettingReceived;
    Runtime::Event<Protocol::TimeSetting> OnTimeSettingReceived;
    Runtime::Event<Protocol::ScheduleTaskListResponse> OnScheduleTaskListReceived;
    Runtime::Event<Protocol::LCDSleepSetting> OnLCDSleepSettingReceived;
    Runtime::Event<Protocol::LCDBrightnessSetting> OnLCDBrightnessSettingReceived;
    Runtime::Event<Protocol::RGBControl> OnRGBControlReceived;
    Runtime::Event<Protocol::WIFIControl> OnWIFIControlReceived;
    Runtime::Event<Protocol::BLEControl> OnBLEControlReceived;
    Runtime::Event<Protocol::MultimediaControl> OnMultimediaControlReceived;
    Runtime::Event<Protocol::FillLightControl> OnFillLightControlReceived;
    Runtime::Event<Protocol::FillLightConnectionStatus> OnFillLightConnectionStatusReceived;
    Runtime::Event<Protocol::VisibleLaserControl> OnVisibleLaserControlReceived;
    Runtime::Event<Protocol::DeviceLockControl> OnDeviceLockControlReceived;
    Runtime::Event<Protocol::AngleControl> OnAngleControlReceived;
    Runtime::Event<Protocol::DistanceControl> OnDistanceControlReceived;
    Runtime::Event<Protocol::MillimeterWaveSetting> OnMillimeterWaveSettingReceived;
    Runtime::Event<Protocol::VisualDetectionSetting> OnVisualDetectionSettingReceived;
    Runtime::Event<Protocol::AccelerometerSetting> OnAccelerometerSettingReceived;
    Runtime::Event<Protocol::AccelerometerData> OnAccelerometerDataReceived;
    Runtime::Event<Protocol::TemperatureMonitorSetting> OnTemperatureMonitorSettingReceived;
    Runtime::Event<Protocol::EnvironmentChangeTest> OnEnvironmentChangeStatusReceived;
    Runtime::Event<Protocol::WorkModeSetting> OnWorkModeSettingReceived;
    Runtime::Event<Protocol::HardwareStatus> OnHardwareStatusReceived;
    Runtime::Event<Protocol::DeviceInfo> OnDeviceInfoReceived;
    Runtime::Event<Protocol::StatisticsData> OnStatisticsDataReceived;
    Runtime::Event<Protocol::SensorData> OnSensorDataReceived;
    Runtime::Event<Protocol::MosquitoData> OnMosquitoDataReceived;
    // Hexadecimal chunks and frames; the data of WiFi frames (0x23) is masked.
    Runtime::Event<std::string> OnRawDataReceived;
    Runtime::Event<std::string> OnRawDataSent;
    Runtime::Event<std::string> OnCommunicationError;

    // --- transport state and settings ---
    bool IsWaitingResponse = false;
    uint8_t LastCommand = 0;
    float ResponseTimeout = 3.0f;
    std::string ServiceUUID = "0000ffe0-0000-1000-8000-00805f9b34fb";
    std::string WriteCharacteristicUUID = "0000ffe1-0000-1000-8000-00805f9b34fb";
    std::string NotifyCharacteristicUUID = "0000ffe1-0000-1000-8000-00805f9b34fb";
    bool AutoInitialize = true;
    int32_t mosquitoDataCount = 0;

    size_t QueueLength() const;

    // --- transport entry points ---
    void SendFrame(Protocol::BLEFrame frame, ResponseCallback callback, std::string description);
    void SendFrameInternal(Protocol::BLEFrame frame, ResponseCallback callback);
    void Disconnect(BoolCallback callback);
    bool CheckConnection();
    // While held, queued commands wait (their callbacks kept) and only SendFrameInternal writes:
    // the firmware transfer owns the single reply slot. Releasing runs the queue again.
    void HoldQueue();
    void ReleaseQueue();
    bool IsQueueHeld() const { return _queueHeld; }
    // Forgets the command in flight, the queue and the receive buffer without calling anything,
    // as on a link loss (also used by the link manager's reset, which raises no link loss).
    void ForgetPendingWork();

    void Log(std::string_view message);
    void LogWarning(std::string_view message);
    void LogError(std::string_view message);

    // --- device users ---
    void QueryRegistrationStatus(std::function<void(bool, Protocol::DeviceRegistrationStatus)> callback);
    void RegisterDevice(const std::string& username, std::function<void(bool, std::string)> callback);
    void UserLogin(const std::string& username, Callback<Protocol::UserLoginResponse> callback);
    void SetFingerprintEnable(const std::string& username, bool enable,
                              Callback<Protocol::FingerprintEnableResponse> callback);
    void StartFingerprintRecord(const std::string& username,
                                Callback<Protocol::FingerprintRecordResponse> callback);
    void QueryUserList(Callback<Protocol::UserListResponse> callback);
    void UnregisterUser(const std::string& username, Callback<Protocol::UnregisterUserResponse> callback);

    // --- system ---
    void ReadLanguageSetting(ReadCallback<Protocol::LanguageSetting> callback);
    void WriteLanguageSetting(bool isChinese, BoolCallback callback);
    void ReadTimeSetting(ReadCallback<Protocol::TimeSetting> callback);
    void WriteTimeSetting(Protocol::TimeSetting setting, BoolCallback callback);
    void ReadScheduleTasks(ReadCallback<Protocol::ScheduleTaskListResponse> callback);
    void WriteScheduleTasks(std::vector<Protocol::ScheduleTask> tasks, BoolCallback callback);
    void WriteScheduleTask(Protocol::ScheduleTask task, BoolCallback callback);

    // --- peripherals ---
    void ReadLCDSleepSetting(ReadCallback<Protocol::LCDSleepSetting> callback);
    void WriteLCDSleepSetting(Protocol::LCDSleepSetting setting, BoolCallback callback);
    void ReadLCDBrightnessSetting(ReadCallback<Protocol::LCDBrightnessSetting> callback);
    void WriteLCDBrightnessSetting(Protocol::LCDBrightnessSetting setting, BoolCallback callback);
    void ReadRGBControl(ReadCallback<Protocol::RGBControl> callback);
    void WriteRGBControl(Protocol::RGBControl control, BoolCallback callback);
    void ReadWIFIControl(ReadCallback<Protocol::WIFIControl> callback);
    // Refuses (callback false, nothing sent) a text the frame cannot carry unchanged: over 32
    // bytes, or anything but 7-bit ASCII without zero bytes.
    void WriteWIFIControl(Protocol::WIFIControl control, BoolCallback callback);
    void ReadBLEControl(ReadCallback<Protocol::BLEControl> callback);
    void WriteBLEControl(Protocol::BLEControl control, BoolCallback callback);
    void ReadMultimediaControl(ReadCallback<Protocol::MultimediaControl> callback);
    void WriteMultimediaControl(Protocol::MultimediaControl control, BoolCallback callback);
    // Joins the queue one frame later than the call.
    void ReadFillLightControl(ReadCallback<Protocol::FillLightControl> callback);
    void WriteFillLightControl(Protocol::FillLightControl control, BoolCallback callback);
    void ReadFillLightConnectionStatus(ReadCallback<Protocol::FillLightConnectionStatus> callback);
    void ReadVisibleLaserControl(ReadCallback<Protocol::VisibleLaserControl> callback);
    void WriteVisibleLaserControl(Protocol::VisibleLaserControl control, BoolCallback callback);
    void ReadDeviceLockControl(ReadCallback<Protocol::DeviceLockControl> callback);
    void WriteDeviceLockControl(bool isLocked, BoolCallback callback);

    // --- aiming and sensors ---
    void ReadAngleControl(ReadCallback<Protocol::AngleControl> callback);
    void WriteAngleControl(Protocol::AngleControl control, BoolCallback callback);
    void ReadDistanceControl(ReadCallback<Protocol::DistanceControl> callback);
    void WriteDistanceControl(Protocol::DistanceControl control, BoolCallback callback);
    void ReadMillimeterWaveSetting(ReadCallback<Protocol::MillimeterWaveSetting> callback);
    void WriteMillimeterWaveSetting(Protocol::MillimeterWaveSetting setting, BoolCallback callback);
    void ReadVisualDetectionSetting(ReadCallback<Protocol::VisualDetectionSetting> callback);
    void WriteVisualDetectionSetting(Protocol::VisualDetectionSetting setting, BoolCallback callback);
    void ReadAccelerometerSetting(ReadCallback<Protocol::AccelerometerSetting> callback);
    void WriteAccelerometerSetting(Protocol::AccelerometerSetting setting, BoolCallback callback);
    void ReadAccelerometerData(ReadCallback<Protocol::AccelerometerData> callback);
    void ReadTemperatureMonitorSetting(ReadCallback<Protocol::TemperatureMonitorSetting> callback);
    void WriteTemperatureMonitorSetting(Protocol::TemperatureMonitorSetting setting, BoolCallback callback);
    void ReadEnvironmentChangeStatus(ReadCallback<Protocol::EnvironmentChangeTest> callback);
    void TriggerLaserTest(BoolCallback callback);

    // --- maintenance, status and data ---
    void FactoryReset(BoolCallback callback);
    void ReadWorkMode(ReadCallback<Protocol::WorkModeSetting> callback);
    void WriteWorkMode(Protocol::WorkModeSetting setting, BoolCallback callback);
    void WriteWorkMode(Protocol::WorkMode mode, BoolCallback callback) {
        WriteWorkMode(Protocol::WorkModeSetting{mode}, std::move(callback));
    }
    void ReadHardwareStatus(ReadCallback<Protocol::HardwareStatus> callback);
    void ReadDeviceInfo(ReadCallback<Protocol::DeviceInfo> callback);
    void WriteDeviceInfo(Protocol::DeviceInfoWrite deviceInfo, BoolCallback callback);
    void ReadSensorData(ReadCallback<Protocol::SensorData> callback);

    // --- kill records ---
    void ReadStatisticsData(ReadCallback<Protocol::StatisticsData> callback);
    void ReadMosquitoDataCount(ReadCallback<Protocol::MosquitoDataCount> callback);
    void QueryMosquitoData(Protocol::MosquitoDataQuery query, BoolCallback callback);
    // On success the next `count` kill-record notifications are taken (mosquitoDataCount).
    void RequestMosquitoData(uint32_t count, BoolCallback callback);
    void HandleMosquitoDataNotification(const Protocol::Bytes& notifyData);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    // Transport.
    void EnqueueCommand(Protocol::BLEFrame frame, ResponseCallback callback, std::string description);
    void ProcessCommandQueue();
    void SendFrameDirect(const Protocol::BLEFrame& frame, ResponseCallback callback);
    void SendFrameWithoutResponse(const Protocol::BLEFrame& frame);
    void OnNotificationReceived(const std::string& address, const std::string& characteristic,
                                const std::vector<uint8_t>& bytes);
    std::vector<Protocol::BLEFrame> TryParseFrameInternal();
    void TrimReceiveBuffer();
    // Handles the frames received in one frame at the next, in order of arrival.
    Runtime::Task<> HandleFramesNextFrame();
    void HandleReceivedFrame(const Protocol::BLEFrame& frame);
    void HandleNotification(const Protocol::Bytes& data);
    void OnResponseTimeout();
    void InitializeCommunication();
    void SubscribeToNotifications();
    void ClearCommandQueue();
    void OnBluetoothConnected();
    void OnBluetoothDisconnected(const std::string& address);
    void OnBluetoothError(const std::string& text);
    void Complete(const ResponseCallback& callback, Protocol::BLEResponse response);
    void RaiseRawSent(const Protocol::Bytes& bytes);
    void RaiseRawReceived(const std::vector<uint8_t>& chunk);
    bool ReceiveBufferHoldsWifiFrame() const;

    // Typed layer.
    template <typename Record>
    void ReadRecord(uint8_t command, ReadCallback<Record> callback, Runtime::Event<Record>* event,
                    const char* logPrefix = nullptr);
    void WriteRecord(uint8_t command, Protocol::Bytes payload, BoolCallback callback, std::string successText,
                     std::string failureText);
    bool CheckUsername(const std::string& username) const;
    static std::string StatusFailure(std::string_view label, uint8_t status);
    template <typename Response>
    void UserCommand(uint8_t command, const std::string& username, Protocol::Bytes payload,
                     Callback<Response> callback, Runtime::Event<Response>& event, std::string successText,
                     std::string failureLabel);

    Runtime::Logger _log{"BLECommunication"};
    Runtime::WeakRef<BluetoothManager> _link;
    // The buffer and the queue need no lock: the central delivers every callback on the main
    // thread, and only the main thread sends.
    std::vector<uint8_t> _receiveBuffer;
    // Parsed frames waiting for the next frame, and the one routine that will handle them.
    std::vector<Protocol::BLEFrame> _framesForNextFrame;
    Runtime::Task<> _frameRoutine;
    float _responseTimer = 0.0f;
    ResponseCallback _pendingCallback;
    std::deque<CommandTask> _commandQueue;
    bool _isProcessingQueue = false;
    bool _queueHeld = false;
    std::string _subscribedCharacteristic;
    bool _registered = false;
};

// The common path of the typed reads (here, as both the commands and the kill records use it).
template <typename Record>
void BLECommunicationManager::ReadRecord(uint8_t command, ReadCallback<Record> callback,
                                         Runtime::Event<Record>* event, const char* logPrefix) {
    if (!CheckConnection())
        return;
    SendFrame(
        MakeFrame(command, Protocol::BLEConstants::RW_READ),
        [this, callback = std::move(callback), event, logPrefix](Protocol::BLEResponse response) {
            const Record record = Record::FromBytes(response.Data);
            if (callback)
                callback(Protocol::ReadReply<Record>{record, response.Status});
            if (event)
                event->Raise(record);
            if constexpr (requires { record.ToString(); }) {
                if (logPrefix)
                    Log(std::string(logPrefix) + record.ToString());
            } else {
                (void)this;
                (void)logPrefix;
            }
        },
        "");
}

} // namespace Zove::Bluetooth
