/*
 * Finds the latest firmware release, compares it with the selected device's version and carries
 * the update out in one of two ways. If the device has cloud presence, the cloud is asked to push
 * the image and the page follows an event stream; otherwise the app downloads the image, checks
 * its MD5 and sends it over BLE. A cloud transfer is recorded in the preferences per device
 * address, so that reopening the page can pick it up again. GetOtaInfo must have filled otaData
 * before either way starts, and the update button stays hidden until then.
 */
#include "UI/Pages/DeviceInfoPage/FirmwareUpdatePage.h"

#include "Bluetooth/BluetoothManager.h"
#include "Bluetooth/OTAManager.h"
#include "Core/Loom.h"
#include "Managers/DataBase/DeviceRecords.h"
#include "Managers/DataBase/JsonRecord.h"
#include "Managers/LanguageManager.h"
#include "Network/CloudApi.h"
#include "Network/HttpRequestManager.h"
#include "Network/JsonCodec.h"
#include "Network/NetworkCtrl.h"
#include "Network/ResponseCodeHandler.h"
#include "Platform/Http/UrlText.h"
#include "Platform/Preferences.h"
#include "Platform/ScreenAwake.h"
#include "Runtime/Object.h"
#include "Runtime/Scheduler.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/Text.h"
#include "Session/DataManager.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Components/ToastUI.h"
#include "UI/Components/UpdateLoadingUI.h"
#include "UI/Pages/DeviceInfoPage/DeviceInfoPage.h"
#include "UI/Pages/DeviceInfoPage/PageSteps.h"
#include "UI/UIManager.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace Zove::UI::Pages {

using Components::LoadingUI;
using Components::ToastUI;
using Components::UpdateLoadingUI;
using Managers::DataManager;

using DeviceInfoSteps::Rebind;
using DeviceInfoSteps::Toast;

namespace {

// PushThroughCloud reads the transfer id out of the message text when the reply carries this code
// and no id in its data.
constexpr int INVALID_STATUS = 608;

// The parameter is unsigned char because tolower is undefined for negative char values.
std::string LowerAscii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Gives at least one part, even for empty text, and keeps empty parts: "1..2" becomes "1", "" and
// "2". The parts are views, so the text passed in has to outlive them.
std::vector<std::string_view> SplitDots(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t dot = text.find('.', start);
        parts.push_back(
            text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos)
            return parts;
        start = dot + 1;
    }
}

// Accepts a part only if the whole of it is a number that fits N. "12b" fails because parsing
// stops before the b, and a value too large for the type fails as well.
template <typename N> std::optional<N> Number(std::string_view part) {
    N value{};
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (error != std::errc() || end != part.data() + part.size() || part.empty())
        return std::nullopt;
    return value;
}

// The firmware version of the device with this MAC among the owned devices, then the shared ones.
std::optional<std::string> ListedFirmwareVersion(const Managers::DeviceListData& lists,
                                                 const std::string& mac) {
    // Devices without an address are compared as empty text below, so an empty address would match
    // the first of them.
    if (mac.empty())
        return std::nullopt;
    // The first match ends the search, even when that device has no version on record; the result
    // is then none.
    for (const auto* list : {&lists.owned_devices, &lists.shared_devices}) {
        if (!*list)
            continue;
        for (const auto& device : **list)
            if (device.ble_mac.value_or("") == mac)
                return device.firmware_version;
    }
    return std::nullopt;
}

Platform::Preferences& Prefs() {
    return Platform::Preferences::Instance();
}

} // namespace

// The address is part of each key, so transfers of different devices keep separate records and
// don't overwrite one another.
std::string FirmwareUpdatePage::GetTransferIdKey(std::string_view mac) {
    return std::string(OTA_TRANSFER_ID_KEY) + "_" + std::string(mac);
}
std::string FirmwareUpdatePage::GetTransferVerKey(std::string_view mac) {
    return std::string(OTA_TRANSFER_VER_KEY) + "_" + std::string(mac);
}
std::string FirmwareUpdatePage::GetTransferStatusKey(std::string_view mac) {
    return std::string(OTA_TRANSFER_STATUS_KEY) + "_" + std::string(mac);
}
std::string FirmwareUpdatePage::GetTransferDeadlineKey(std::string_view mac) {
    return std::string(OTA_TRANSFER_DEADLINE_KEY) + "_" + std::string(mac);
}

// Reads the selected device afresh on each call, so the record keys follow the selection. Without
// a session the address is empty.
std::string FirmwareUpdatePage::Mac() {
    auto* data = DataManager::Instance();
    return data ? data->selectedDevice.ble_mac.value_or("") : std::string();
}

// Compares part by part as numbers, so "1.10" is above "1.9". Missing or unreadable parts count as
// 0, which makes "1.2" equal to "1.2.0" and the answer true. Empty text on either side gives
// false, which InitOtaUI takes as an update being available.
bool FirmwareUpdatePage::IsVersionGE(std::string_view a, std::string_view b) {
    if (a.empty() || b.empty())
        return false;
    const auto left = SplitDots(a);
    const auto right = SplitDots(b);
    const size_t n = std::max(left.size(), right.size());
    for (size_t i = 0; i < n; ++i) {
        const int32_t x = i < left.size() ? Number<int32_t>(left[i]).value_or(0) : 0;
        const int32_t y = i < right.size() ? Number<int32_t>(right[i]).value_or(0) : 0;
        if (x != y)
            return x > y;
    }
    return true;
}

uint32_t FirmwareUpdatePage::ParseFirmwareVersion(std::string_view version) {
    const auto parts = SplitDots(version);
    if (parts.size() < 3)
        return 1;
    uint32_t value[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < 3; ++i) {
        auto n = Number<uint32_t>(parts[i]);
        if (!n)
            return 1;
        value[i] = *n;
    }
    if (parts.size() > 3)
        value[3] = Number<uint32_t>(parts[3]).value_or(0);
    return value[0] * 1000000u + value[1] * 10000u + value[2] * 100u + value[3];
}

// From "transferId = ab_12-x, busy" this takes "ab_12-x": blanks around the equals sign are
// allowed, and the id ends at the first character outside letters, digits, underscore and hyphen.
// The pattern is static, so it is compiled once.
std::optional<std::string> FirmwareUpdatePage::TransferIdFromMessage(std::string_view message) {
    static const std::regex pattern(R"(transferId\s*=\s*([A-Za-z0-9_\-]+))");
    std::match_results<std::string_view::const_iterator> match;
    if (!std::regex_search(message.begin(), message.end(), match, pattern))
        return std::nullopt;
    return match[1].str();
}

void FirmwareUpdatePage::Start() {
    if (auto* ui = UIManager::Instance())
        ui->backAction = UIManager::BackAction(Guard([this] { Back(); }), "FirmwareUpdatePage.Back");
    if (auto* b = backButton.Get()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(Guard([this] { Back(); }));
    }
    if (auto* b = updateButton.Get()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(Guard([this] { OnUpdateButtonClick(); }));
    }
    // There is nothing to install before the release is known. If the request fails, the button
    // remains hidden.
    ShowUpdateButton(false);
    if (auto* panel = progressPanel.Get())
        panel->SetActive(false);
    StartRoutine(GetOtaInfo());
}

void FirmwareUpdatePage::OnDestroy() {
    // The screen may sleep again once the page is gone, however it went.
    Platform::ScreenAwake::Release(this);
}

// Hands the back slot to the device page before this page goes, so the slot doesn't keep pointing
// at it.
void FirmwareUpdatePage::Back() {
    DeviceInfoPage::RestoreBackAction();
    Runtime::Object::Destroy(&GetObject());
}

void FirmwareUpdatePage::GoHome() {
    if (auto* ui = UIManager::Instance())
        ui->OpenMainPage(UIManager::PageName::homePage);
}

void FirmwareUpdatePage::ShowUpdateButton(bool shown) {
    if (auto* b = updateButton.Get())
        b->GetObject().SetActive(shown);
}

Runtime::Task<> FirmwareUpdatePage::GetOtaInfo() {
    auto* network = Network::NetworkCtrl::Instance();
    if (!network)
        co_return;
    LoadingUI::Show();
    auto response =
        co_await network->Get<Managers::ResponseModels::OTAResponse>(Network::CloudApi::OTA_LATEST);
    LoadingUI::Hide();
    std::optional<Managers::OTAData> release;
    // The reply is copied into a local first, because a reply accepted by the handler can still
    // come without data. In that case otaData stays as it was and the page shows no result.
    Network::ResponseCodeHandler::HandleResponse<Managers::ResponseModels::OTAResponse>(
        response, [&](const Managers::ResponseModels::OTAResponse& reply) { release = reply.data; },
        [this](int code, const std::string& message) {
            _log.Warning("获取最新固件失败: {} - {}", code, message);
        });
    if (!release)
        co_return;
    otaData = std::move(release);
    InitOtaUI();
}

// Needs otaData to be set. An up-to-date device gets latestTip; otherwise the new-version tip, the
// change log and the update button appear. With device "1.2.0" and release "1.3.0", newer is true.
void FirmwareUpdatePage::InitOtaUI() {
    auto* data = DataManager::Instance();
    const std::string deviceVersion = data ? data->selectedDevice.firmware_version.value_or("") : "";
    const std::string release = otaData->version.value_or("");
    const bool newer = !IsVersionGE(deviceVersion, release);
    // The version label is not a template field: it is looked up as the child named "value" of
    // whichever tip is shown.
    auto valueOf = [](const Runtime::WeakRef<Runtime::Object>& panel) -> Runtime::Text* {
        auto* p = panel.Get();
        auto* v = p ? p->Find("value") : nullptr;
        return v ? v->GetComponent<Runtime::Text>() : nullptr;
    };
    if (auto* p = latestTip.Get())
        p->SetActive(!newer);
    if (auto* p = getNewVersionTip.Get())
        p->SetActive(newer);
    if (auto* t = valueOf(newer ? getNewVersionTip : latestTip)) {
        t->text = release;
        versionText = t->WeakAs<Runtime::Text>();
    }
    if (auto* t = changeLogText.Get()) {
        t->GetObject().SetActive(newer);
        if (newer)
            t->text = otaData->release_notes.value_or("");
    }
    ShowUpdateButton(newer);
    // Comes last because a recorded transfer has to override the button state set just above.
    TryResumeWifiOta();
}

// Picks up a cloud transfer left behind by an earlier visit. Without a recorded id the page stays
// as InitOtaUI arranged it.
void FirmwareUpdatePage::TryResumeWifiOta() {
    const std::string mac = Mac();
    const std::string id = Prefs().GetString(GetTransferIdKey(mac));
    const std::string status = Prefs().GetString(GetTransferStatusKey(mac));
    if (id.empty())
        return;
    currentTransferId = id;
    currentTransferStatus = status;
    ShowUpdateButton(false);
    // This status is saved once the stream has reported the end, so there is no progress left to
    // follow. The record is dropped and the button offered again.
    if (status == STATUS_WAITING_REBOOT) {
        ClearTransferId();
        HideProgressPanel();
        ShowUpdateButton(true);
        return;
    }
    _log.Info("继续跟踪固件传输");
    // The percentage is not kept in the record, so the bar starts at 0 until the first event
    // arrives.
    ShowProgressPanel(0);
    _subscription = StartRoutine(SubscribeAndHandle(id));
}

void FirmwareUpdatePage::OnUpdateButtonClick() {
    // isUpdating stops a second click from starting another update. Testing otaData here lets the
    // steps that follow use it without a check of their own.
    if (isUpdating || !otaData)
        return;
    isUpdating = true;
    ShowUpdateButton(false);
    // Keeps the screen on during the update; OnDestroy lets go of it.
    Platform::ScreenAwake::Hold(this);
    StartRoutine(OnUpdateButtonClickAsync());
}

Runtime::Task<> FirmwareUpdatePage::OnUpdateButtonClickAsync() {
    auto* data = DataManager::Instance();
    // Cloud presence takes precedence, even when a BLE link is up as well.
    if (data && data->hasWifi) {
        co_await PushThroughCloud();
        co_return;
    }
    // Without cloud presence only a live BLE link can carry the image; without one the
    // download would be wasted.
    auto* bt = Bluetooth::BluetoothManager::Instance();
    if (!bt || !bt->IsConnected()) {
        Toast("100333");
        // Each failure that leaves the page open has to undo what the click did, clearing the flag
        // and showing the button, or the user couldn't try again.
        isUpdating = false;
        ShowUpdateButton(true);
        co_return;
    }
    co_await UpdateOverBle();
}

// Asks the cloud to push the release and looks for a transfer id, first in the reply's data, then
// in the message of an INVALID_STATUS reply. The second case lets the page follow a transfer named
// in a refusal. No network manager, no reply and no id all end in the same failure message.
Runtime::Task<> FirmwareUpdatePage::PushThroughCloud() {
    auto* network = Network::NetworkCtrl::Instance();
    Managers::OTAPushRequest request{Mac(), otaData->version};
    std::optional<std::string> id;
    if (network) {
        auto response = co_await network->Post<Managers::ResponseModels::OTAPushResponse>(
            Network::CloudApi::OTA_PUSH, request);
        if (response.Data) {
            const auto& reply = *response.Data;
            if (reply.data && !reply.data->transferId.value_or("").empty()) {
                id = reply.data->transferId;
            } else if (reply.code == INVALID_STATUS && !reply.message.value_or("").empty()) {
                id = TransferIdFromMessage(*reply.message);
            }
        }
    }
    // The click's work is over at this point; during the transfer it is the hidden button that
    // prevents another start.
    isUpdating = false;
    if (!id) {
        Toast("100227");
        ShowUpdateButton(true);
        co_return;
    }
    // Recorded before the subscription starts, so a page closed at any later moment can resume by
    // this id.
    SaveTransferId(*id, otaData->version.value_or(""), STATUS_PUSHING);
    StartWifiOtaSubscription(*id);
}

void FirmwareUpdatePage::StartWifiOtaSubscription(const std::string& transferId) {
    ShowProgressPanel(0);
    ShowUpdateButton(false);
    _subscription = StartRoutine(SubscribeAndHandle(transferId));
}

// Follows the event stream until it ends and answers whether the transfer was seen to finish. A
// stream that closes early, without such an event, gives false.
Runtime::Task<bool> FirmwareUpdatePage::SubscribeOtaProgress(std::string transferId,
                                                             std::function<void(int percent)> onProgress) {
    auto* http = Network::HttpRequestManager::Instance();
    auto* data = DataManager::Instance();
    if (!http || !data)
        co_return false;
    bool finished = false;
    // The finished flag lives in this coroutine and is captured by reference, so events may write
    // to it only while the await on StartSSE below lasts.
    auto onEvent = Guard([this, &finished, onProgress = std::move(onProgress)](const std::string& text) {
        auto json = nlohmann::json::parse(text, nullptr, false);
        Managers::OTATransferInfo info;
        std::string error;
        // An event that can't be read is logged and skipped; it neither ends the stream nor
        // changes the result.
        if (json.is_discarded() || !Network::JsonCodec<Managers::OTATransferInfo>::Read(json, info, error)) {
            _log.Warning("OTA 进度解析失败: {}", json.is_discarded() ? "not JSON" : error);
            return;
        }
        if (onProgress)
            onProgress(info.percentage);
        // Once finished, a later event never takes it back.
        if (info.percentage >= 100 ||
            LowerAscii(info.status.value_or("")).find("completed") != std::string::npos)
            finished = true;
    });
    // The error text names neither the address nor its query, which carries the session.
    auto onError = Guard([this](const std::string& error) { _log.Warning("OTA 进度连接错误: {}", error); });
    Platform::HttpFields query;
    query.emplace_back(Network::CloudApi::OTA_PROGRESS_TOKEN_KEY, data->token);
    // The id is the cloud's, kept in the preferences: escaped so that it stays one path segment.
    const std::string path =
        Network::CloudApi::OtaTransferProgress(Platform::UrlText::EscapeSegment(transferId));
    co_await http->StartSSE(path, std::move(query), std::nullopt, onEvent, onError);
    co_return finished;
}

// Turns the end of the stream into the next step: failure clears the record and offers the button
// again, success goes on to wait for the restart.
Runtime::Task<> FirmwareUpdatePage::SubscribeAndHandle(std::string transferId) {
    // Called only from inside the guarded event handler, so it captures the page without a Guard
    // of its own.
    std::function<void(int)> onProgress = [this](int percent) { ShowProgressPanel(percent); };
    const bool finished = co_await SubscribeOtaProgress(transferId, std::move(onProgress));
    if (!finished) {
        Toast("100227");
        // Without this the next visit would find the id and subscribe again to a transfer that was
        // given up.
        ClearTransferId();
        HideProgressPanel();
        ShowUpdateButton(true);
        co_return;
    }
    ShowProgressPanel(100);
    // Saved before the wait begins, so a page reopened during it finds this status and doesn't
    // subscribe again.
    UpdateTransferStatus(STATUS_WAITING_REBOOT);
    // A deadline already on record is kept, so reaching this point again doesn't push it further
    // out.
    if (LoadWaitDeadline() <= 0)
        SetWaitDeadline();
    co_await WaitDeviceRebootAndFinish(std::move(transferId));
}

// Waits a fixed time and does not ask the device whether it is back. Afterwards the recorded id
// must still be this one; if the record was cleared or replaced, or another device selected, it
// ends without a message. The record itself stays, and TryResumeWifiOta removes it on the next
// visit.
Runtime::Task<> FirmwareUpdatePage::WaitDeviceRebootAndFinish(std::string transferId) {
    ShowProgressPanelWaitingForDevice();
    co_await Runtime::WaitSeconds(REBOOT_WAIT_SECONDS);
    // A routine of the page ends with it, so reaching here means the page is still open.
    if (LoadTransferId() != transferId)
        co_return;
    Toast("100226");
    GoHome();
}

// Downloads the image, checks it, loads it into memory and passes it on to the BLE transfer. A
// failure at any of these steps leaves the page open with the update button back.
Runtime::Task<> FirmwareUpdatePage::UpdateOverBle() {
    auto* network = Network::NetworkCtrl::Instance();
    auto* progress = UpdateLoadingUI::Instance();
    Toast("100294");
    if (progress)
        progress->Show();
    const std::string path = network ? (network->localPath / IMAGE_FILE).string() : std::string(IMAGE_FILE);
    bool downloaded = false;
    if (network) {
        // The overlay is held weakly because it can disappear while the download is still
        // reporting progress.
        auto onProgress =
            [weak = progress ? progress->WeakAs<UpdateLoadingUI>()
                             : Runtime::WeakRef<UpdateLoadingUI>()](const Network::DownloadProgress& p) {
                if (auto* overlay = weak.Get())
                    overlay->GetDownloadProcess(p);
            };
        auto response = co_await network->DownloadFile(otaData->download_url.value_or(""), path, onProgress);
        downloaded = response.IsSuccess;
    }
    // Looked up again instead of using the pointer from before the download, which may no longer
    // be valid after the wait.
    if (auto* overlay = UpdateLoadingUI::Instance())
        overlay->Hide();
    // Past this check network is known to exist, since downloaded becomes true only inside its
    // branch; the digest call below relies on that.
    if (!downloaded) {
        Toast("100224");
        isUpdating = false;
        ShowUpdateButton(true);
        co_return;
    }
    // Hex digests compare without regard to case.
    const auto md5 = network->CalculateMD5(path);
    // A release without an MD5 is refused too, as a computed digest can't equal empty text.
    if (!md5 || LowerAscii(*md5) != LowerAscii(otaData->md5.value_or(""))) {
        Toast("100223");
        _log.Warning("固件 MD5 校验失败");
        std::error_code ignored;
        // The rejected image is deleted so it doesn't remain on disk. The error_code form doesn't
        // throw, so a failed deletion can't interrupt the recovery below.
        std::filesystem::remove(path, ignored);
        isUpdating = false;
        ShowUpdateButton(true);
        co_return;
    }
    // An empty file loads without an error, so its size is tested separately before anything is
    // sent.
    if (!LoadFirmwareFile(path) || _selectedFirmwareData.empty()) {
        isUpdating = false;
        ShowUpdateButton(true);
        co_return;
    }
    co_await SendFirmwareOverBle();
}

// Expects the image in _selectedFirmwareData. Each outcome, a missing upgrade manager included,
// goes through OnUpgradeResult, which restores the state.
Runtime::Task<> FirmwareUpdatePage::SendFirmwareOverBle() {
    Toast("100225");
    if (auto* overlay = UpdateLoadingUI::Instance()) {
        overlay->SetPrecent(0);
        overlay->Show();
    }
    const uint32_t version = ParseFirmwareVersion(otaData->version.value_or(""));
    auto* ota = Bluetooth::OTAManager::Instance();
    if (!ota) {
        OnUpgradeResult(false);
        co_return;
    }
    // The subscription is kept in a member so that it lasts for the whole transfer;
    // OnUpgradeResult ends it.
    _progressSubscription =
        ota->OnTransferProgress.Subscribe(Guard([this](int current, int total, int retry, int max) {
            OnOTATransferProgress(current, total, retry, max);
        }));
    // With the slot emptied, the back action no longer leads to this page's Back while the image
    // is being sent.
    if (auto* ui = UIManager::Instance())
        ui->ClearBackAction();
    // The result is passed to the main thread before it touches the UI, and guarded at both steps
    // because the page may be gone by then.
    auto callback =
        Guard([this](bool ok) { Core::Loom::QueueOnMainThread(Guard([this, ok] { OnUpgradeResult(ok); })); });
    // The image is moved out rather than copied, so a new attempt has to load the file again, as
    // UpdateOverBle does.
    co_await ota->PerformFullUpgrade(std::move(_selectedFirmwareData), version, callback);
}

bool FirmwareUpdatePage::LoadFirmwareFile(const std::string& filePath) {
    // Binary mode keeps the bytes as they are; text mode may translate line ends on some platforms
    // and damage the image.
    std::ifstream in(filePath, std::ios::binary);
    if (!in) {
        Toast("100224");
        _log.Error("固件文件读取失败");
        return false;
    }
    // assign replaces whatever an earlier attempt left in the buffer.
    _selectedFirmwareData.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        _selectedFirmwareData.clear();
        Toast("100224");
        return false;
    }
    _selectedFirmwarePath = filePath;
    return true;
}

void FirmwareUpdatePage::OnOTATransferProgress(int current, int total, int, int) {
    // A total of 0 is skipped to avoid dividing by it. The casts matter too: 30 of 120 gives 0.25,
    // where whole-number division would give 0.
    if (auto* overlay = UpdateLoadingUI::Instance(); overlay && total > 0)
        overlay->SetPrecent(static_cast<float>(current) / static_cast<float>(total));
}

// Ends the BLE update either way. Success leaves the overlay up until DelayedGoHome hides it;
// failure hides it and goes home at once.
void FirmwareUpdatePage::OnUpgradeResult(bool success) {
    isUpdating = false;
    _progressSubscription = {};
    if (success) {
        // The local record takes on the new version straight away, so a page opened afterwards
        // compares against it without waiting for a fresh device list.
        if (auto* data = DataManager::Instance())
            data->selectedDevice.firmware_version = otaData->version;
        Toast("100226");
        StartRoutine(DelayedGoHome(BLE_DONE_HOME_SECONDS));
        return;
    }
    Toast("100227");
    if (auto* overlay = UpdateLoadingUI::Instance())
        overlay->Hide();
    GoHome();
}

Runtime::Task<> FirmwareUpdatePage::DelayedGoHome(double delay) {
    co_await Runtime::WaitSeconds(delay);
    // Fetched after the wait, as the overlay may have gone in the meantime.
    if (auto* overlay = UpdateLoadingUI::Instance())
        overlay->Hide();
    GoHome();
}

void FirmwareUpdatePage::ShowProgressPanel(int percent) {
    if (auto* panel = progressPanel.Get())
        panel->SetActive(true);
    // The bar's fill is limited to 0 to 1, so 45 gives 0.45 and anything above 100 a full bar. The
    // text shows the number as received.
    if (auto* bar = progressBar.Get())
        bar->fillAmount = std::clamp(static_cast<float>(percent) / 100.0f, 0.0f, 1.0f);
    if (auto* t = progressText.Get())
        t->text = fmt::format("{}%", percent);
}

// Reuses the progress panel with a full bar and a waiting text in place of the percentage. Without
// a language manager the text key itself is shown.
void FirmwareUpdatePage::ShowProgressPanelWaitingForDevice() {
    if (auto* panel = progressPanel.Get())
        panel->SetActive(true);
    if (auto* bar = progressBar.Get())
        bar->fillAmount = 1.0f;
    if (auto* t = progressText.Get()) {
        auto* language = Managers::LanguageManager::Instance();
        t->text = language ? language->GetLanguage("ota_waiting_reboot") : "ota_waiting_reboot";
    }
}

// The values are reset before the panel is hidden, so it doesn't come back showing an old
// percentage.
void FirmwareUpdatePage::HideProgressPanel() {
    if (auto* bar = progressBar.Get())
        bar->fillAmount = 0.0f;
    if (auto* t = progressText.Get())
        t->text = "0%";
    if (auto* panel = progressPanel.Get())
        panel->SetActive(false);
}

// Stores id, version and status under the selected device's keys, writes them out once, then
// mirrors id and status in the members. The deadline isn't touched; SetWaitDeadline stores it
// later.
void FirmwareUpdatePage::SaveTransferId(const std::string& transferId, const std::string& version,
                                        const std::string& status) {
    const std::string mac = Mac();
    Prefs().SetString(GetTransferIdKey(mac), transferId);
    Prefs().SetString(GetTransferVerKey(mac), version);
    Prefs().SetString(GetTransferStatusKey(mac), status);
    Prefs().Save();
    currentTransferId = transferId;
    currentTransferStatus = status;
}

// Changes the status alone; the id has to stay, because WaitDeviceRebootAndFinish compares against
// it.
void FirmwareUpdatePage::UpdateTransferStatus(const std::string& status) {
    Prefs().SetString(GetTransferStatusKey(Mac()), status);
    Prefs().Save();
    currentTransferStatus = status;
}

// Uses the system clock because the value is stored and must still mean the same after the app
// restarts, which a steady clock doesn't promise.
void FirmwareUpdatePage::SetWaitDeadline() {
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    Prefs().SetString(GetTransferDeadlineKey(Mac()), std::to_string(now + OTA_WAIT_DEADLINE_SECONDS));
    Prefs().Save();
}

// A missing or unreadable deadline comes back as 0, which SubscribeAndHandle takes as none set.
int64_t FirmwareUpdatePage::LoadWaitDeadline() const {
    return Number<int64_t>(Prefs().GetString(GetTransferDeadlineKey(Mac()))).value_or(0);
}

std::string FirmwareUpdatePage::LoadTransferId() const {
    return Prefs().GetString(GetTransferIdKey(Mac()));
}

// Removes the whole record, the deadline included: one left behind would be taken over by the
// device's next transfer, as SubscribeAndHandle sets a new one only when none is stored.
void FirmwareUpdatePage::ClearTransferId() {
    // Read once, so that all four keys belong to the same device.
    const std::string mac = Mac();
    Prefs().DeleteKey(GetTransferIdKey(mac));
    Prefs().DeleteKey(GetTransferVerKey(mac));
    Prefs().DeleteKey(GetTransferStatusKey(mac));
    Prefs().DeleteKey(GetTransferDeadlineKey(mac));
    Prefs().Save();
    currentTransferId.clear();
    currentTransferStatus.clear();
}

// Callback form of the query below, for callers that aren't coroutines. The callback also runs on
// failure, with no value.
void FirmwareUpdatePage::FetchDeviceFirmwareVersion(
    std::function<void(std::optional<std::string>)> onResult) {
    StartRoutine(ReportFirmwareVersion(std::move(onResult)));
}

Runtime::Task<>
FirmwareUpdatePage::ReportFirmwareVersion(std::function<void(std::optional<std::string>)> onResult) {
    auto version = co_await FetchDeviceFirmwareVersionAsync();
    if (onResult)
        onResult(std::move(version));
}

// Asks the cloud for the user's device list and picks out the selected device's version. The
// result is none without a network manager or user id, after a failed request, or when the device
// isn't listed.
Runtime::Task<std::optional<std::string>> FirmwareUpdatePage::FetchDeviceFirmwareVersionAsync() {
    auto* network = Network::NetworkCtrl::Instance();
    auto* data = DataManager::Instance();
    const std::string userId = data ? data->UserId() : std::string();
    if (!network || userId.empty()) {
        _log.Warning("获取设备固件版本失败: 用户未登录");
        co_return std::nullopt;
    }
    // Taken before the request, so a change of selection while it is under way doesn't change
    // which device is looked up.
    const std::string mac = Mac();
    // The id goes into the path escaped, so it can never add or change a query parameter.
    const std::string path = Network::CloudApi::DeviceUserList(Platform::UrlText::EscapeComponent(userId));
    const auto response = co_await network->Get<Managers::ResponseModels::DeviceListResponse>(path);
    // HTTP success alone isn't enough: the body must have been read, must carry data, and its own
    // code must be the success code. The order matters, as data is reached through the body tested
    // before it.
    if (!response.IsSuccess || !response.Data || !response.Data->data ||
        Network::ReplyEnvelope::Code(response.Data) != Network::ReplyEnvelope::SUCCESS_CODE) {
        _log.Warning("获取设备固件版本失败");
        co_return std::nullopt;
    }
    co_return ListedFirmwareVersion(*response.Data->data, mac);
}

} // namespace Zove::UI::Pages
