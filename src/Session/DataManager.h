#pragma once

#include "Managers/DataBase/AccountRecords.h"
#include "Managers/DataBase/DeviceConfig.h"
#include "Managers/DataBase/DeviceRecords.h"
#include "Managers/DataBase/UserRecords.h"
#include "Runtime/Component.h"
#include "Runtime/Event.h"
#include "Runtime/Log.h"
#include "Runtime/SingleInstance.h"
#include "Runtime/Task.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zove::Managers {

// The state that outlives pages: the session (token and user, restored from the preferences and
// renewed by the token login), the account's device lists with a per-user cache, the selected
// device with its link flags, and the cloud copy of that device's settings, fingerprint users and
// schedule tasks. Main thread only. The token is a credential: stored sealed, never logged.
class DataManager : public Runtime::Component, public Runtime::SingleInstance<DataManager> {
public:
    static constexpr const char* TOKEN_KEY = "token";
    static constexpr const char* USER_DATA_KEY = "userData";
    static constexpr const char* SELECTED_DEVICE_MAC_KEY = "selectedDeviceMac";
    static constexpr const char* OWNED_DEVICES_CACHE_PREFIX = "ownedDevicesCache_";
    static constexpr const char* SHARED_DEVICES_CACHE_PREFIX = "sharedDevicesCache_";
    static constexpr const char* TOKEN_HEADER = "token";

    // ---- session ----
    std::string token;
    // Always a record; empty when signed out.
    UserInfo userInfo;
    std::vector<DeviceInfo> OwnedDevices;
    std::vector<DeviceInfo> SharedDevices;
    // Always a record; empty before any device is chosen.
    DeviceInfo selectedDevice;
    std::string selectedDeviceMac;
    bool hasBluetooth = false;
    bool hasWifi = false;

    // ---- device settings snapshot ----
    // The working copy that pages edit in place; every field unset until a load.
    DeviceConfig deviceConfig;
    std::vector<FingerprintUserData> fingerprintUserDatas;
    std::vector<ScheduleTaskData> scheduleTaskDatas;

    // Restores the session, then the remembered device.
    Runtime::Task<> Init();
    void InitUser();
    void GetSelectedDeviceMac();
    void SavaSelectedDeviceMac(const std::string& mac);
    void SetToken(const std::string& newToken, const UserInfo& user);
    void ClearInfo();
    // Signs in again with the stored token; false when refused or when the cloud was not reached.
    Runtime::Task<bool> TokenLogin();
    void SaveDeviceLists();
    bool LoadDeviceLists();

    Runtime::Task<> GetDeviceConfig(std::string deviceSn);
    // Sends the fields of `*config` that differ from `original`, with `device_sn`; true when
    // nothing had to be sent or the cloud accepted them. `config` takes `deviceSn` itself.
    Runtime::Task<bool> UpdateDeviceConfig(std::string deviceSn, DeviceConfig* config,
                                           std::optional<DeviceConfig> original);
    // Sends what changed in `deviceConfig` while the device is online at the cloud.
    Runtime::Task<> SyncDeviceConfigToServer();
    Runtime::Task<> GetFingerprints();
    Runtime::Task<bool> UpdateFingerprintsToServer(std::string deviceSn,
                                                   std::vector<FingerprintUserData> fingerprints);
    // True when the cloud answered with the list (then held in scheduleTaskDatas).
    Runtime::Task<bool> GetScheduleTasks(std::string deviceSn);
    Runtime::Task<bool> UpdateScheduleTasksToServer(std::string deviceSn,
                                                    std::vector<ScheduleTaskData> tasks);

    // Empties the settings snapshot (config, its server copy, schedules) when it was loaded for
    // another device than `deviceSn`, so a failed load never shows one device's state as another's.
    void ForgetDeviceSnapshotUnlessFor(const std::string& deviceSn);

    // The last state known to be on the server; none until a load or a sync succeeded.
    const std::optional<DeviceConfig>& OriginalDeviceConfig() const { return _originalDeviceConfig; }

    // The id the caches are stored under (empty without one).
    std::string UserId() const { return userInfo.id.value_or(""); }

protected:
    void Awake() override;

private:
    Runtime::Subscription _serverChanged;
    void ReplaceTokenHeader(const std::string& value) const;
    // None (logged) when the stored list does not read.
    std::optional<std::vector<DeviceInfo>> ReadDeviceCache(const std::string& key) const;
    // A PUT judged by the shared result handling; true on code 200, failures logged after `failText`.
    Runtime::Task<bool> PutAccepted(std::string path, nlohmann::json body, std::string failText,
                                    bool silentErrorTip);

    std::optional<DeviceConfig> _originalDeviceConfig;
    // The device the snapshot was loaded for.
    std::string _snapshotDeviceSn;
    Runtime::Logger log{"DataManager"};
};

} // namespace Zove::Managers
