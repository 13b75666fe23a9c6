// The console's firmware panel: the versions, the file picked through the native picker and its
// checks, the whole transfer as the console's own routine, its progress and the cancel command.
#include "UI/Pages/Console/BluetoothDemoUI.h"

#include "Bluetooth/BluetoothManager.h"
#include "Bluetooth/OTAManager.h"
#include "Core/Utils/AndroidFilePicker.h"
#include "Runtime/Time.h"
#include "Runtime/UI/Text.h"
#include "Utils/NumberFormat.h"

#include <fmt/format.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace Zove::UI::Pages {

using Bluetooth::BluetoothManager;
using Bluetooth::OTAManager;
using Bluetooth::OTAState;
using Utils::NumberFormat;
using Self = BluetoothDemoUI;

namespace {

// Maps each state to the text used in the panel and the log. The switch has no default, so a value
// outside the listed states drops through to "Unknown" instead of leaving the function without a
// return.
const char* StateName(OTAState state) {
    switch (state) {
    case OTAState::Idle:
        return "Idle";
    case OTAState::QueryingVersion:
        return "QueryingVersion";
    case OTAState::Starting:
        return "Starting";
    case OTAState::Transferring:
        return "Transferring";
    case OTAState::Ending:
        return "Ending";
    case OTAState::Cancelling:
        return "Cancelling";
    case OTAState::Completed:
        return "Completed";
    case OTAState::Error:
        return "Error";
    }
    return "Unknown";
}

// A manager that does not exist counts as not connected, so callers need no null test of their
// own.
bool Linked() {
    auto* bm = BluetoothManager::Instance();
    return bm && bm->IsConnected();
}

// Changes only the ASCII letters A to Z, independent of the locale: 'B' - 'A' + 'a' gives 'b'.
// Bytes of multi-byte characters pass through unchanged. The parameter is a copy, so the caller's
// string keeps its case.
std::string Lower(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

// Appends its handlers without clearing earlier ones, so a second call on the same manager would
// handle each event twice. Without a manager it returns silently and nothing is subscribed. The
// handlers capture this directly and therefore must not outlive the page.
void BluetoothDemoUI::SubscribeFirmware() {
    auto* ota = OTAManager::Instance();
    if (!ota)
        return;
    _subscriptions.push_back(ota->OnVersionInfoReceived.Subscribe([this](Bluetooth::OTAVersionInfo info) {
        if (auto* t = OTAInfoText.Get())
            t->text = "=== 设备版本信息 ===\n固件版本: " + info.GetFirmwareVersionString() +
                      "\n硬件版本: " + info.GetHardwareVersionString() +
                      "\nOTA版本: " + info.GetOtaVersionString();
    }));
    _subscriptions.push_back(
        ota->OnTransferProgress.Subscribe([this](int current, int total, int retry, int maxRetries) {
            OnTransferProgress(current, total, retry, maxRetries);
        }));
    _subscriptions.push_back(ota->OnStateChanged.Subscribe([this](OTAState state) {
        // OnTransferProgress fills the same text field during a transfer, so the state text stays
        // out of its way for Transferring. The log line below is still written for every state.
        if (state != OTAState::Transferring)
            if (auto* t = OTAInfoText.Get())
                t->text = std::string("=== OTA状态 ===\n") + StateName(state);
        Log(std::string("OTA状态变化: ") + StateName(state));
    }));
    _subscriptions.push_back(
        ota->OnError.Subscribe([this](const std::string& text) { UpdateStatus("OTA错误: " + text); }));
}

// Shared gate for commands that need both the manager and a connection. It reports the reason
// itself, so callers just return on null without adding a message.
OTAManager* BluetoothDemoUI::LinkedOTA() {
    auto* ota = OTAManager::Instance();
    if (!ota) {
        UpdateStatus("错误: OTAManager 未初始化");
        return nullptr;
    }
    if (!Linked()) {
        UpdateStatus("错误: 蓝牙未连接");
        return nullptr;
    }
    return ota;
}

void BluetoothDemoUI::OnOTAQueryVersionClick() {
    auto* ota = LinkedOTA();
    if (!ota)
        return;
    UpdateStatus("正在查询OTA版本信息...");
    Log("查询OTA版本信息 (0x80)");
    // An empty optional means the query failed. It has to be tested first, because the lines after
    // it dereference info.
    ota->QueryVersionInfo(Reply([](Self& s, std::optional<Bluetooth::OTAVersionInfo> info) {
        if (!info) {
            s.UpdateStatus("查询OTA版本信息失败");
            return;
        }
        s.UpdateStatus("OTA版本: 固件=" + info->GetFirmwareVersionString() +
                       ", 硬件=" + info->GetHardwareVersionString());
        s.Log("OTA版本信息: " + info->ToString());
    }));
}

// Runs before a new pick and at the start of each result handler, so one set of handlers serves
// one pick.
void BluetoothDemoUI::ClearPickerSubscriptions() {
    _pickerSubscriptions.clear();
}

// Three while a pick is open, one for each possible outcome, and zero again once any of the
// outcome handlers has run.
size_t BluetoothDemoUI::PickerSubscriptionCount() const {
    return _pickerSubscriptions.size();
}

void BluetoothDemoUI::OnOTASelectFileClick() {
    auto* picker = Core::AndroidFilePicker::Instance();
    if (!picker) {
        UpdateStatus("错误: AndroidFilePicker 未初始化");
        Log("错误: AndroidFilePicker 未初始化，请确保场景中有AndroidFilePicker对象");
        return;
    }
    // Subscribed exactly once however often the button is pressed.
    ClearPickerSubscriptions();
    // The picker lives outside the page and may answer after the page is gone. The handlers hold a
    // weak reference, and each does nothing when it no longer resolves.
    auto weak = WeakAs<BluetoothDemoUI>();
    _pickerSubscriptions.push_back(picker->OnFileSelected.Subscribe(
        [weak](std::string path, std::string name, std::vector<uint8_t> data) {
            if (auto* self = weak.Get())
                self->OnAndroidFileSelected(path, name, data);
        }));
    _pickerSubscriptions.push_back(picker->OnFileSelectCanceled.Subscribe([weak] {
        if (auto* self = weak.Get())
            self->OnAndroidFileSelectCanceled();
    }));
    _pickerSubscriptions.push_back(picker->OnError.Subscribe([weak](std::string error) {
        if (auto* self = weak.Get())
            self->OnAndroidFileError(error);
    }));
    // Comes after the subscriptions so that no result can arrive unheard. The wildcard type lets
    // other files through as well; CheckFirmwareFile does the real filtering by name and size once
    // a file is chosen.
    picker->PickFile({"application/octet-stream", "*/*"});
    UpdateStatus("正在打开文件选择器...");
    Log("[FILE-PICKER] [UI] 打开Android文件选择器");
}

void BluetoothDemoUI::OnAndroidFileSelected(const std::string& filePath, const std::string& fileName,
                                            const std::vector<uint8_t>& fileData) {
    // Done before the checks, so the early returns below also end this pick's subscriptions.
    ClearPickerSubscriptions();
    if (fileData.empty()) {
        UpdateStatus("错误: 文件数据为空");
        return;
    }
    if (!CheckFirmwareFile(fileName, static_cast<int64_t>(fileData.size())))
        return;
    // Reached only after every check has passed. A refused file leaves the earlier selection in
    // place, and data and path change together.
    _selectedFirmwareData = fileData;
    _selectedFirmwarePath = filePath;
    const std::string size = FormatFileSize(static_cast<int64_t>(fileData.size()));
    if (auto* t = OTAInfoText.Get())
        t->text = "=== 固件信息 ===\n文件名: " + fileName + "\n大小: " + size + "\n路径: " + filePath;
    UpdateStatus("已选择固件: " + fileName + " (" + size + ")");
}

void BluetoothDemoUI::OnAndroidFileSelectCanceled() {
    ClearPickerSubscriptions();
    UpdateStatus("用户取消选择文件");
}

void BluetoothDemoUI::OnAndroidFileError(const std::string& error) {
    ClearPickerSubscriptions();
    UpdateStatus("文件选择错误: " + error);
    Log("Android文件选择错误: " + error);
}

// Tests the extension first, then the lower and upper size limits, and reports only the first
// failure. Both limits are inclusive: a file of exactly MIN_FIRMWARE_SIZE or MAX_FIRMWARE_SIZE is
// accepted.
bool BluetoothDemoUI::CheckFirmwareFile(const std::string& fileName, int64_t fileSize) {
    const size_t dot = fileName.rfind('.');
    // The dot stays in the extension and only the last one counts, so "fw.v2.BIN" yields ".bin".
    // Entries of ALLOWED_EXTENSIONS must therefore be lower case and start with a dot to match. A
    // name without a dot yields an empty extension.
    const std::string extension = dot == std::string::npos ? std::string() : Lower(fileName.substr(dot));
    bool allowed = false;
    std::string list;
    // Does not stop at a match, because the same pass builds the list shown in the error message.
    for (const char* e : ALLOWED_EXTENSIONS) {
        allowed = allowed || extension == e;
        list += (list.empty() ? "" : ", ") + std::string(e);
    }
    if (!allowed) {
        UpdateStatus("错误: 不支持的文件格式 '" + extension + "'，请使用 " + list + " 文件");
        return false;
    }
    if (fileSize < MIN_FIRMWARE_SIZE) {
        UpdateStatus("错误: 文件太小 (" + FormatFileSize(fileSize) + ")，最小要求 " +
                     FormatFileSize(MIN_FIRMWARE_SIZE));
        return false;
    }
    if (fileSize > MAX_FIRMWARE_SIZE) {
        UpdateStatus("错误: 文件太大 (" + FormatFileSize(fileSize) + ")，最大限制 " +
                     FormatFileSize(MAX_FIRMWARE_SIZE));
        return false;
    }
    return true;
}

void BluetoothDemoUI::LoadFirmwareFile(const std::string& filePath) {
    std::error_code ec;
    // The error_code overload does not throw; a path that cannot be examined also gives false and
    // is reported as missing.
    if (!std::filesystem::exists(filePath, ec)) {
        UpdateStatus("错误: 文件不存在: " + filePath);
        return;
    }
    const std::string name = std::filesystem::path(filePath).filename().string();
    const auto length = std::filesystem::file_size(filePath, ec);
    // On failure file_size returns the largest uintmax_t value, so ec must be checked before
    // length is used for the size rule or the buffer.
    if (ec) {
        UpdateStatus("加载固件文件失败: " + ec.message());
        return;
    }
    // The size rule runs before the file is read.
    if (!CheckFirmwareFile(name, static_cast<int64_t>(length)))
        return;
    std::ifstream in(filePath, std::ios::binary);
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Covers a failed open as well as a short read: read on an unopened stream fails, and a file
    // that shrank after its size was taken sets the fail bit.
    if (!in || static_cast<uintmax_t>(in.gcount()) != length) {
        UpdateStatus("加载固件文件失败: 读取不完整");
        return;
    }
    // The buffer moves in only after a complete read, so a failed load keeps the previous
    // selection. bytes must not be used afterwards, which is why the messages below take their
    // size from length.
    _selectedFirmwareData = std::move(bytes);
    _selectedFirmwarePath = filePath;
    const std::string size = FormatFileSize(static_cast<int64_t>(length));
    if (auto* t = OTAInfoText.Get())
        t->text = "=== 固件信息 ===\n文件名: " + name + "\n大小: " + size + "\n路径: " + filePath;
    UpdateStatus("已选择固件: " + name + " (" + size + ")");
    Log(fmt::format("已选择固件文件: {}, 大小: {}字节", filePath, length));
}

void BluetoothDemoUI::OnOTAStartUpgradeClick() {
    auto* ota = LinkedOTA();
    if (!ota)
        return;
    // Empty data stands for "nothing selected". The data is not cleared when an upgrade ends, so
    // the same file can be sent again without picking it anew.
    if (_selectedFirmwareData.empty()) {
        UpdateStatus("错误: 请先选择固件文件");
        return;
    }
    // Two transfers would interleave their commands on the one link.
    if (_upgradeRunning || ota->IsUpgradeRunning()) {
        UpdateStatus("错误: OTA升级正在进行中，请等待完成或先取消");
        return;
    }
    // The version is taken from the path of the selected file, not from its contents.
    const uint32_t version = ParseFirmwareVersion(_selectedFirmwarePath);
    UpdateStatus("开始OTA升级: 文件大小=" +
                 FormatFileSize(static_cast<int64_t>(_selectedFirmwareData.size())));
    Log(fmt::format("开始OTA升级: 文件={}, 大小={}字节, 版本={}", _selectedFirmwarePath,
                    _selectedFirmwareData.size(), version));
    // Set before the routine starts. Were it set afterwards, a completion arriving during
    // StartRoutine would be overwritten and later starts would stay refused.
    _upgradeRunning = true;
    auto shown = Reply([](Self& s, bool ok) {
        if (!ok) {
            s.UpdateStatus("OTA升级失败");
            return;
        }
        s.UpdateStatus("OTA升级成功！设备将重启");
        s.Log("OTA升级成功！设备将重启应用新固件");
    });
    _upgrade =
        StartRoutine(ota->PerformFullUpgrade(_selectedFirmwareData, version, Guard([this, shown](bool ok) {
                                                 // Cleared for success and failure alike, before the
                                                 // result is shown.
                                                 _upgradeRunning = false;
                                                 shown(ok);
                                             })));
}

// Skips the link test of LinkedOTA, so a cancel still reaches the manager when the connection has
// dropped. It leaves _upgradeRunning alone: the completion callback of PerformFullUpgrade clears
// that, and until then a new start is refused.
void BluetoothDemoUI::OnOTACancelUpgradeClick() {
    auto* ota = OTAManager::Instance();
    if (!ota) {
        UpdateStatus("错误: OTAManager 未初始化");
        return;
    }
    UpdateStatus("正在取消OTA升级...");
    Log("取消OTA升级 (0x85)");
    ota->CancelUpgrade(
        Reply([](Self& s, bool ok) { s.UpdateStatus(ok ? "OTA升级已取消" : "取消OTA升级失败"); }));
}

// Counts are in packets; PACKET_BYTES turns them into bytes for speed and sizes. The last packet
// counts as a full one, so the totals shown are whole multiples of PACKET_BYTES.
void BluetoothDemoUI::OnTransferProgress(int current, int total, int retryCount, int maxRetries) {
    const float now = static_cast<float>(Runtime::Time::time());
    const float dt = now - _lastProgressTime;
    // Two reports in one frame give no time between them: the speed stays as it was.
    if (_lastProgressTime > 0 && _lastProgressCurrent < current && dt > 0) {
        // Speed over the latest interval, not an average: going from 10 to 20 packets in 0.5
        // seconds gives 20 * PACKET_BYTES per second. A repeated or lower count, as a retry can
        // give, does not get here and keeps the last speed.
        const float speed = static_cast<float>(current - _lastProgressCurrent) * PACKET_BYTES / dt;
        if (std::isfinite(speed))
            _transferSpeed = speed;
    }
    // Updated on every report, including those that gave no speed, so the next interval starts
    // here.
    _lastProgressCurrent = current;
    _lastProgressTime = now;
    // With 100 packets left at 20 packets per second this gives 5 seconds. Zero means not yet
    // known or nothing left, and the panel then shows the placeholder text.
    const double remaining =
        _transferSpeed > 0 ? static_cast<double>(total - current) * PACKET_BYTES / _transferSpeed : 0.0;
    // 50 of 200 packets gives 25.0; a total of zero gives 0 instead of a division by zero.
    const double percent = total > 0 ? static_cast<double>(current) / total * 100.0 : 0.0;
    const std::string percentText = NumberFormat::Fixed(percent, 1);
    const std::string speedSize = FormatFileSize(NumberFormat::WholePart(_transferSpeed));
    // Only the panel text depends on the field being present; the log entry below is written
    // either way.
    if (auto* t = OTAInfoText.Get()) {
        const std::string retry = retryCount >= 1 ? fmt::format(" (重试 {}/{})", retryCount, maxRetries) : "";
        t->text =
            fmt::format("=== OTA升级中 ===\n进度: {}/{} ({}%){}\n", current, total, percentText, retry) +
            "速度: " + (_transferSpeed > 0 ? speedSize + "/s" : std::string("计算中...")) + "\n剩余时间: " +
            (remaining > 0 ? NumberFormat::Fixed(remaining, 1) + "秒" : std::string("计算中...")) +
            "\n已传输: " + FormatFileSize(static_cast<int64_t>(current) * PACKET_BYTES) + " / " +
            FormatFileSize(static_cast<int64_t>(total) * PACKET_BYTES);
    }
    if (retryCount >= 1)
        Log(fmt::format("OTA传输进度: {}/{} ({}%) - 重试 {}/{}", current, total, percentText, retryCount,
                        maxRetries));
    else
        Log(fmt::format("OTA传输进度: {}/{} ({}%), 速度: {}/s", current, total, percentText, speedSize));
}

} // namespace Zove::UI::Pages
