/*
 * Holds the account session and the selected device's cloud data, and moves them between memory,
 * the preferences and the server. A session enters through InitUser, SetToken or TokenLogin and
 * ends in ClearInfo; the token travels in a global request header, so it must be set before calls
 * that depend on it. Device settings go through load, edit and sync: GetDeviceConfig keeps a
 * working copy beside a copy of the server's state, and SyncDeviceConfigToServer sends the
 * difference. ResponseCodeHandler sorts the replies, except for the token login, which reads the
 * reply code itself.
 */
#include "Session/DataManager.h"

#include "Managers/DataBase/JsonRecord.h"
#include "Network/CloudApi.h"
#include "Network/NetworkCtrl.h"
#include "Network/ReplyEnvelope.h"
#include "Network/ResponseCodeHandler.h"
#include "Platform/Preferences.h"
#include "Session/DeviceInfoListWrapper.h"
#include "UI/Components/LoadingUI.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>

namespace Zove::Managers {

using Network::CloudApi;
using Network::ResponseCodeHandler;
using namespace Managers::ResponseModels;

namespace {

Platform::Preferences& Prefs() {
    return Platform::Preferences::Instance();
}

Platform::HttpFields DeviceQuery(const std::string& deviceSn) {
    return {{"device_sn", deviceSn}};
}

} // namespace

void DataManager::Awake() {
    // Returning here also skips the subscription below, so a duplicate does not wipe the stored
    // session when the server changes.
    if (!RegisterInstance(this)) {
        log.Warning("another DataManager is already live; this one stays unregistered");
        return;
    }
    // A token is for the server that issued it: after a switch the session starts anew.
    _serverChanged = Network::NetworkCtrl::OnServerOriginChanged().Subscribe([this] { ClearInfo(); });
}

// ---- session ----

Runtime::Task<> DataManager::Init() {
    // Both steps read the preferences synchronously; nothing is awaited and the cloud is not asked
    // whether the token still holds.
    InitUser();
    GetSelectedDeviceMac();
    co_return;
}

// Replaces the session in memory with the stored one and publishes its token as the request
// header. A user record that does not parse is only logged, and the token stays in use.
void DataManager::InitUser() {
    Platform::Preferences& prefs = Prefs();
    token = prefs.GetSealedString(TOKEN_KEY);
    // A text value (rather than a sealed one) was left in clear by an older installation:
    // seal it now so the plain copy does not stay on disk until the next sign-in.
    if (!token.empty() && !prefs.GetString(TOKEN_KEY).empty()) {
        if (!prefs.SetSealedString(TOKEN_KEY, token))
            log.Warning("stored token could not be sealed yet");
    }

    // Reset first, so that a missing record leaves an empty user and not the one from before.
    userInfo = UserInfo{};
    const std::string userData = prefs.GetString(USER_DATA_KEY);
    if (!userData.empty()) {
        std::string error;
        if (!JsonRecord::Parse(userData, userInfo, &error))
            log.Warning("stored user record unreadable: {}", error);
    }
    ReplaceTokenHeader(token);
}

void DataManager::GetSelectedDeviceMac() {
    selectedDeviceMac = Prefs().GetString(SELECTED_DEVICE_MAC_KEY);
}

// Remembers the address for the next start. The selectedDevice record, which the sync and the
// fingerprint load read, is separate and left alone.
void DataManager::SavaSelectedDeviceMac(const std::string& mac) {
    selectedDeviceMac = mac;
    Prefs().SetString(SELECTED_DEVICE_MAC_KEY, mac);
}

// Starts a session in memory, in the preferences and in the request header. When sealing fails the
// session still works for this run, and the user record is stored all the same.
void DataManager::SetToken(const std::string& newToken, const UserInfo& user) {
    token = newToken;
    userInfo = user;
    Platform::Preferences& prefs = Prefs();
    if (!prefs.SetSealedString(TOKEN_KEY, token)) {
        // Never fall back to a plain copy; an older one must not outlive the new session either.
        prefs.DeleteKey(TOKEN_KEY);
        log.Error("token could not be stored; the next start asks for a sign-in");
    }
    prefs.SetString(USER_DATA_KEY, JsonRecord::Serialize(userInfo));
    ReplaceTokenHeader(token);
}

// Ends the session in memory, in the preferences and in the request header. The device lists, the
// selected device and the settings snapshot are not touched.
void DataManager::ClearInfo() {
    token.clear();
    userInfo = UserInfo{};
    Prefs().DeleteKey(TOKEN_KEY);
    Prefs().DeleteKey(USER_DATA_KEY);
    // A signed-out app must not keep sending the old session with every request.
    if (auto* network = Network::NetworkCtrl::Instance())
        network->RemoveGlobalHeader(TOKEN_HEADER);
}

void DataManager::ReplaceTokenHeader(const std::string& value) const {
    auto* network = Network::NetworkCtrl::Instance();
    if (!network)
        return;
    // Removed before adding, so that the old token is gone whatever adding does with a name
    // already present.
    network->RemoveGlobalHeader(TOKEN_HEADER);
    network->AddGlobalHeader(TOKEN_HEADER, value);
}

// The request has no body: the token goes along in the global header, so InitUser or SetToken must
// have run while a network client existed. A request that fails keeps the session for a later try,
// a refusal clears it, and success replaces both token and user.
Runtime::Task<bool> DataManager::TokenLogin() {
    auto* network = Network::NetworkCtrl::Instance();
    if (!network) {
        log.Error("TokenLogin 异常: no cloud client");
        co_return false;
    }
    UI::Components::LoadingUI::Show();
    auto response = co_await network->Post<LoginResponse>(std::string(CloudApi::AUTH_TOKEN_LOGIN));
    // Hidden before the checks below, so none of their early returns leaves the loading display
    // up.
    UI::Components::LoadingUI::Hide();
    if (!response.IsSuccess || !response.Data) {
        log.Error("TokenLogin 异常: {}", response.ErrorMessage.empty() ? "no reply" : response.ErrorMessage);
        co_return false;
    }
    const LoginResponse& reply = *response.Data;
    if (Network::ReplyEnvelope::Code(reply) != Network::ReplyEnvelope::SUCCESS_CODE) {
        // Any reply code other than success counts as a refusal and removes the stored token too.
        ClearInfo();
        co_return false;
    }
    if (!reply.data || !reply.data->token || reply.data->token->empty()) {
        // An accepted login that hands out no token would leave an empty session behind.
        log.Error("TokenLogin 异常: reply without a token");
        co_return false;
    }
    SetToken(*reply.data->token, reply.data->user.value_or(UserInfo{}));
    co_return true;
}

// Files both lists under the current user's id, which keeps accounts on one installation apart.
// Call it while userInfo still belongs to the lists' owner: after ClearInfo the id is empty and
// the keys are the bare prefixes.
void DataManager::SaveDeviceLists() {
    const std::string id = UserId();
    Platform::Preferences& prefs = Prefs();
    prefs.SetString(OWNED_DEVICES_CACHE_PREFIX + id,
                    JsonRecord::Serialize(DeviceInfoListWrapper(OwnedDevices)));
    prefs.SetString(SHARED_DEVICES_CACHE_PREFIX + id,
                    JsonRecord::Serialize(DeviceInfoListWrapper(SharedDevices)));
    if (!prefs.Save())
        log.Error("保存设备列表缓存失败: the preferences could not be written");
}

// Keeps two cases apart: a key without text gives an empty list, while text that does not parse
// gives nullopt.
std::optional<std::vector<DeviceInfo>> DataManager::ReadDeviceCache(const std::string& key) const {
    const std::string text = Prefs().GetString(key);
    if (text.empty())
        return std::vector<DeviceInfo>{};
    DeviceInfoListWrapper wrapper;
    std::string error;
    if (!JsonRecord::Parse(text, wrapper, &error)) {
        log.Error("读取设备列表缓存失败: {}", error);
        return std::nullopt;
    }
    return wrapper.ToList();
}

// Takes both lists or neither, so one unreadable cache empties both. False also comes back when
// both read well but hold no device, so it means "nothing to show" and not necessarily an error.
bool DataManager::LoadDeviceLists() {
    const std::string id = UserId();
    auto owned = ReadDeviceCache(OWNED_DEVICES_CACHE_PREFIX + id);
    auto shared = owned ? ReadDeviceCache(SHARED_DEVICES_CACHE_PREFIX + id) : std::nullopt;
    if (!owned || !shared) {
        OwnedDevices.clear();
        SharedDevices.clear();
        return false;
    }
    OwnedDevices = std::move(*owned);
    SharedDevices = std::move(*shared);
    return !OwnedDevices.empty() || !SharedDevices.empty();
}

// ---- device settings snapshot ----

Runtime::Task<> DataManager::GetDeviceConfig(std::string deviceSn) {
    auto* network = Network::NetworkCtrl::Instance();
    if (!network)
        co_return;
    auto response = co_await network->Get<DeviceConfigResponse>(std::string(CloudApi::DEVICE_CONFIG),
                                                                DeviceQuery(deviceSn));
    ResponseCodeHandler::HandleResponse<DeviceConfigResponse>(
        response,
        [this, deviceSn](const DeviceConfigResponse& reply) {
            // Set only on an accepted reply: after a failed load the old snapshot keeps the mark
            // of its own device, which ForgetDeviceSnapshotUnlessFor compares.
            _snapshotDeviceSn = deviceSn;
            deviceConfig = reply.data.value_or(DeviceConfig{});
            if (reply.data) {
                // A separate copy, since pages edit deviceConfig in place and the next sync needs
                // the unedited state to compare with.
                _originalDeviceConfig = deviceConfig.Clone();
            } else {
                // Without data there is no known server state, and a copy kept from an earlier
                // load would make the next comparison wrong.
                _originalDeviceConfig.reset();
            }
        },
        [this](int, const std::string& message) { log.Error("获取设备配置失败: {}", message); }, true);
}

// `config` is used only before the request is awaited; the body sent is a JSON copy, so later
// edits do not reach it.
Runtime::Task<bool> DataManager::UpdateDeviceConfig(std::string deviceSn, DeviceConfig* config,
                                                    std::optional<DeviceConfig> original) {
    if (!config) {
        log.Error("UpdateDeviceConfig: config 为 null");
        co_return false;
    }
    config->device_sn = deviceSn;
    nlohmann::ordered_json changed = config->GetChangedFields(original);
    if (changed.empty()) {
        log.Info("UpdateDeviceConfig: 没有字段变化，跳过同步");
        co_return true;
    }
    // Added after the empty check, because the id alone is no change worth a request.
    changed["device_sn"] = deviceSn;
    co_return co_await PutAccepted(std::string(CloudApi::DEVICE_CONFIG), nlohmann::json(changed),
                                   "修改设备配置失败: ", true);
}

Runtime::Task<> DataManager::SyncDeviceConfigToServer() {
    if (!hasWifi)
        co_return;
    // The Bluetooth address of the selected device is what goes out as device_sn.
    const std::string mac = selectedDevice.ble_mac.value_or("");
    if (mac.empty()) {
        log.Warning("SyncDeviceConfigToServer: 没有选中设备，跳过同步");
        co_return;
    }
    // What goes out now is what the server will hold; edits made while the request is in
    // flight still differ from it and go with the next sync.
    deviceConfig.device_sn = mac;
    DeviceConfig sent = deviceConfig.Clone();
    const bool ok = co_await UpdateDeviceConfig(mac, &deviceConfig, _originalDeviceConfig);
    // A failed sync keeps the old server copy, so the same fields are sent again next time. After
    // success, a field that went out as 5 and was edited to 7 in flight is compared with 5, and
    // the next sync sends the 7.
    if (ok)
        _originalDeviceConfig = std::move(sent);
}

// Loads for the selected device. An accepted reply replaces the list, even with nothing when it
// carries none; a failure leaves the earlier list in place.
Runtime::Task<> DataManager::GetFingerprints() {
    auto* network = Network::NetworkCtrl::Instance();
    if (!network)
        co_return;
    auto response = co_await network->Get<FingerprintListResponse>(
        std::string(CloudApi::DEVICE_FINGERPRINTS), DeviceQuery(selectedDevice.ble_mac.value_or("")));
    ResponseCodeHandler::HandleResponse<FingerprintListResponse>(
        response,
        [this](const FingerprintListResponse& reply) {
            fingerprintUserDatas.clear();
            if (reply.data && reply.data->list)
                fingerprintUserDatas = *reply.data->list;
            log.Info("获取到 {} 条指纹记录", fingerprintUserDatas.size());
        },
        [this](int, const std::string& message) { log.Error("获取指纹列表失败: {}", message); });
}

// Uploads the whole list it is given, not a difference as for the config, and leaves
// fingerprintUserDatas as it is.
Runtime::Task<bool> DataManager::UpdateFingerprintsToServer(std::string deviceSn,
                                                            std::vector<FingerprintUserData> fingerprints) {
    // Counted before the vector is moved into the request, for the log line after the await.
    const size_t count = fingerprints.size();
    const FingerprintsUploadRequest request{std::move(deviceSn), std::move(fingerprints)};
    const bool accepted =
        co_await PutAccepted(std::string(CloudApi::DEVICE_FINGERPRINTS),
                             nlohmann::json(JsonRecord::ToJson(request)), "同步指纹列表失败: ", false);
    if (accepted)
        log.Info("指纹列表已同步到服务器，共 {} 条", count);
    co_return accepted;
}

// Call it before loading a device's settings. For the same device it keeps everything, unsent
// edits included; fingerprint users are not part of the snapshot and stay.
void DataManager::ForgetDeviceSnapshotUnlessFor(const std::string& deviceSn) {
    if (deviceSn == _snapshotDeviceSn)
        return;
    deviceConfig = DeviceConfig{};
    _originalDeviceConfig.reset();
    scheduleTaskDatas.clear();
    // Marks the emptied snapshot as this device's, so a second call for it does not wipe edits
    // made since.
    _snapshotDeviceSn = deviceSn;
}

Runtime::Task<bool> DataManager::GetScheduleTasks(std::string deviceSn) {
    auto* network = Network::NetworkCtrl::Instance();
    if (!network)
        co_return false;
    auto response = co_await network->Get<ScheduleTaskListDataResponse>(
        std::string(CloudApi::DEVICE_SCHEDULE_TASKS), DeviceQuery(deviceSn));
    bool ok = false;
    ResponseCodeHandler::HandleResponse<ScheduleTaskListDataResponse>(
        response,
        [this, deviceSn, &ok](const ScheduleTaskListDataResponse& reply) {
            // Set even when the reply has no list: true with no tasks means the device has none,
            // false means the answer is not known.
            ok = true;
            // The config shares this mark but is not replaced here. When the device changes,
            // ForgetDeviceSnapshotUnlessFor has to run first, or the earlier device's config would
            // pass as this one's.
            _snapshotDeviceSn = deviceSn;
            scheduleTaskDatas.clear();
            const auto* list = reply.data && reply.data->list ? &*reply.data->list : nullptr;
            log.Info("定时任务API返回: total={}, list count={}", reply.data ? reply.data->total : 0,
                     list ? list->size() : 0);
            if (list) {
                for (const ScheduleTaskData& task : *list) {
                    scheduleTaskDatas.push_back(task);
                    log.Info("任务 ID={}, enabled={}, start={}:{:02}, end={}:{:02}, mode={}, repeat={}",
                             task.task_id, task.enabled, task.start_hour, task.start_minute, task.end_hour,
                             task.end_minute, task.mode.value_or(""), task.repeat_mask);
                }
            }
            log.Info("获取到 {} 条定时任务", scheduleTaskDatas.size());
        },
        [this](int, const std::string& message) { log.Error("获取定时任务列表失败: {}", message); });
    // Relies on HandleResponse running its handler before it returns, as `ok` is a local captured
    // by reference.
    co_return ok;
}

// Sends the full list as given; scheduleTaskDatas does not change, whether the upload is accepted
// or not.
Runtime::Task<bool> DataManager::UpdateScheduleTasksToServer(std::string deviceSn,
                                                             std::vector<ScheduleTaskData> tasks) {
    const size_t count = tasks.size();
    const ScheduleTasksUploadRequest request{std::move(deviceSn), std::move(tasks)};
    const bool accepted =
        co_await PutAccepted(std::string(CloudApi::DEVICE_SCHEDULE_TASKS),
                             nlohmann::json(JsonRecord::ToJson(request)), "同步定时任务失败: ", false);
    if (accepted)
        log.Info("定时任务已同步到服务器，共 {} 条", count);
    co_return accepted;
}

// Path, body and text are taken by value because the coroutine is suspended during the request and
// a caller's temporary could be gone by then; `failText` is still read afterwards. Without a
// network client it returns false and logs nothing.
Runtime::Task<bool> DataManager::PutAccepted(std::string path, nlohmann::json body, std::string failText,
                                             bool silentErrorTip) {
    auto* network = Network::NetworkCtrl::Instance();
    if (!network)
        co_return false;
    auto response = co_await network->Put<NoDataResponse>(std::move(path), body);
    bool accepted = false;
    ResponseCodeHandler::HandleResponse<NoDataResponse>(
        response, [&accepted](const NoDataResponse&) { accepted = true; },
        [this, &failText](int, const std::string& message) { log.Error("{}{}", failText, message); },
        silentErrorTip);
    co_return accepted;
}

} // namespace Zove::Managers
