// The resource-bundle update of NetworkCtrl: the version request, the clean-up of superseded
// downloads, and the download of new and changed bundles.
#include "Network/BundlePath.h"
#include "Network/BundleVersionResponse.h"
#include "Network/CloudApi.h"
#include "Network/NetworkCtrl.h"
#include "Network/ResponseCodeHandler.h"
#include "Network/AppSeams.h"
#include "Network/StartupSeams.h"
#include "Platform/Digest.h"
#include "Platform/Files.h"
#include "Platform/Http/HttpRequest.h"
#include "Runtime/Scheduler.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <map>
#include <system_error>

namespace Zove::Network {

namespace {

const Runtime::Logger log("NetworkCtrl");

// Body of a plain GET (no base URL, no headers), awaited frame by frame; the platform client's
// connect and stall limits keep a dead server from holding it for ever. With `saveTo` the body
// goes to that file as it arrives instead.
struct PlainGet {
    bool ok = false;
    bool tooLarge = false;
    std::string body;
    std::string error;
};

Runtime::Task<PlainGet> GetPlain(std::string url, int64_t maxBytes, std::string limitName,
                                 std::filesystem::path saveTo = {}) {
    PlainGet result;
    Platform::HttpRequestSpec spec;
    spec.url = std::move(url);
    spec.maxBodyBytes = maxBytes;
    spec.limitName = std::move(limitName);
    spec.saveTo = std::move(saveTo);
    Platform::HttpRequest request;
    try {
        request = Platform::HttpRequest::Start(std::move(spec));
    } catch (const std::exception& e) {
        result.error = e.what();
        co_return result;
    }
    while (!request.IsDone()) co_await Runtime::NextFrame();
    result.ok = request.Succeeded();
    if (result.ok) result.body = request.Body();
    else result.error = request.ErrorText();
    result.tooLarge = request.LimitPassed();
    co_return result;
}

std::optional<Runtime::BundleManifest> ParseManifest(std::string_view text, std::string_view source) {
    std::string error;
    auto manifest = Runtime::BundleManifest::Parse(text, error);
    if (!manifest) throw std::runtime_error(fmt::format("{} 不是资源列表: {}", source, error));
    return manifest;
}

Runtime::DottedVersion VersionOf(const Runtime::BundleManifest& manifest, std::string_view source) {
    auto version = Runtime::DottedVersion::Parse(manifest.version);
    if (!version) throw std::runtime_error(fmt::format("{} 的版本号无法解析: \"{}\"", source, manifest.version));
    return *version;
}

bool SameDigest(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

// Beside the target, so that the rename never crosses file systems.
std::filesystem::path PartFile(const std::filesystem::path& target) {
    std::filesystem::path part = target;
    part += ".part";
    return part;
}

} // namespace

Runtime::Task<> NetworkCtrl::GetNewBundle() {
    StartupSeams::ShowLoading();
    try {
        const auto reply = co_await Get<BundleVersionResponse>(CloudApi::AppVersionBundle(appVersion, platform));
        ResponseCodeHandler::HandleResponse<BundleVersionResponse>(reply, [this](const BundleVersionResponse& r) {
            if (!r.data) return;
            resourceVersion = r.data->bundle_version;
            nowResourceUrl = r.data->bundle_url.value_or("");
        });
    } catch (const std::exception& e) {
        log.Error("获取资源版本时出错: {}", e.what());
    }
    StartupSeams::HideLoading();
}

Runtime::Task<> NetworkCtrl::CheckAndCleanOutdatedResources() {
    try {
        const auto shippedText = co_await ReadShippedTextFile(streamingPath / MANIFEST_FILE);
        if (!shippedText || shippedText->empty()) {
            log.Info("没有跟包资源");
            co_return;
        }
        const auto shipped = ParseManifest(*shippedText, "跟包资源列表");
        const std::filesystem::path localManifest = localPath / MANIFEST_FILE;
        if (!Platform::Files::Exists(localManifest)) {
            log.Info("没有本地资源");
            co_return;
        }
        const auto localText = Platform::Files::ReadText(localManifest);
        if (!localText) throw std::runtime_error("无法读取 " + localManifest.string());
        const auto local = ParseManifest(*localText, "本地资源列表");
        if (VersionOf(*shipped, "跟包资源列表") >= VersionOf(*local, "本地资源列表")) {
            log.Info("跟包资源版本: {} ->本地资源版本： {}，正在清理本地过期资源...", shipped->version, local->version);
            CleanLocalAssetBundleFiles();
        } else {
            log.Info("本地资源版本({})更新，无需清理", local->version);
        }
    } catch (const std::exception& e) {
        log.Error("检查资源版本时出错: {}", e.what());
    }
}

void NetworkCtrl::CleanLocalAssetBundleFiles() {
    try {
        StartupSeams::UnloadAllBundles();
        for (const auto& file : Platform::Files::Find(localPath, "*.ab")) {
            if (Platform::Files::Delete(file)) log.Info("已删除过期资源文件: {}", file.string());
            else log.Error("删除文件失败 {}: cannot delete", file.string());
        }
        Platform::Files::Delete(localPath / MANIFEST_FILE);
        log.Info("本地过期资源清理完成");
    } catch (const std::exception& e) {
        log.Error("清理本地资源时出错: {}", e.what());
    }
}

Runtime::Task<std::optional<std::string>> NetworkCtrl::ReadShippedTextFile(std::filesystem::path filePath) {
    // The shipped folder is a plain folder here; its few small texts are read at once.
    auto text = Platform::Files::ReadText(filePath);
    if (!text) log.Error("读取跟包文件失败 {}: cannot read", filePath.string());
    co_return text;
}

Runtime::Task<> NetworkCtrl::GetNowBundleList() {
    const std::filesystem::path localManifest = localPath / MANIFEST_FILE;
    if (Platform::Files::Exists(localManifest)) {
        // A manifest that no longer reads counts as none: everything is fetched again.
        const auto text = Platform::Files::ReadText(localManifest);
        std::string error;
        nowBundleList = text ? Runtime::BundleManifest::Parse(*text, error) : std::nullopt;
        if (nowBundleList) log.Info("===获取本地资源列表成功");
        else log.Error("本地资源列表无法读取: {}", text ? error : "cannot read");
    } else {
        const auto text = co_await ReadShippedTextFile(streamingPath / MANIFEST_FILE);
        std::string error;
        nowBundleList = text && !text->empty() ? Runtime::BundleManifest::Parse(*text, error) : std::nullopt;
        if (nowBundleList) log.Info("===获取更包资源列表成功");
        else log.Info("===没有获取资源列表");
    }
    if (!nowBundleList) co_return;
    if (auto version = Runtime::DottedVersion::Parse(nowBundleList->version)) nowResVersion = *version;
    else log.Warning("资源列表版本号无法解析: \"{}\"", nowBundleList->version);
}

Runtime::Task<> NetworkCtrl::GetBundleList() {
    const std::string url = nowResourceUrl + "/" + std::string(MANIFEST_FILE);
    const PlainGet reply = co_await GetPlain(url, replyLimits.jsonReplyBytes, "jsonReplyBytes");
    if (!reply.ok) {
        log.Error("{}获取资源列表失败{}", url, reply.error);
        co_return;
    }
    std::string error;
    newBundleList = Runtime::BundleManifest::Parse(reply.body, error);
    if (!newBundleList) log.Error("{}获取资源列表失败{}", url, error);
}

Runtime::Task<> NetworkCtrl::UpdateResources() {
    const auto updateList = GetUpdateList();
    if (updateList.empty()) {
        log.Info("资源已是最新版本");
        // Keeping the cloud's manifest saves fetching it again at every start.
        SaveNewBundleList();
        co_return;
    }
    StartupSeams::ShowUpdateProgress();
    bool ok = false;
    try {
        ok = co_await DownloadUpdateFiles(updateList, [](int64_t done, int64_t total) {
            const float fraction = total > 0 ? static_cast<float>(static_cast<double>(done) / static_cast<double>(total)) : 1.f;
            StartupSeams::SetUpdateProgress(fraction);
            log.Info("更新进度: {:.2f}%", fraction * 100.f);
        });
    } catch (const std::exception& e) {
        log.Error("资源更新出错: {}", e.what());
    }
    StartupSeams::HideUpdateProgress();
    if (ok) {
        log.Info("资源更新完成");
    } else {
        AppSeams::ShowToastText(std::string(RESOURCE_ERROR_TEXT));
        log.Error("资源更新失败");
    }
}

std::vector<Runtime::BundleManifestEntry> NetworkCtrl::GetUpdateList() const {
    std::vector<Runtime::BundleManifestEntry> list;
    if (!newBundleList) return list;
    if (!nowBundleList || nowBundleList->assetbundles.empty()) return newBundleList->assetbundles;
    std::map<std::string, std::string, std::less<>> held;
    for (const auto& entry : nowBundleList->assetbundles) held[entry.name] = entry.md5;
    for (const auto& entry : newBundleList->assetbundles) {
        const auto it = held.find(entry.name);
        if (it == held.end() || it->second != entry.md5) list.push_back(entry);
    }
    return list;
}

int64_t NetworkCtrl::CalculateUpdateSize(const std::vector<Runtime::BundleManifestEntry>& updateList) {
    int64_t total = 0;
    for (const auto& entry : updateList) total += std::max<int64_t>(entry.size, 0);
    return total;
}

Runtime::Task<bool> NetworkCtrl::DownloadUpdateFiles(std::vector<Runtime::BundleManifestEntry> updateList,
                                                    std::function<void(int64_t, int64_t)> progressCallback) {
    const int64_t totalBytes = CalculateUpdateSize(updateList);
    const auto fileCount = static_cast<int64_t>(updateList.size());
    // Names come from the cloud: one that could land outside the data folder stops the update
    // before anything is written.
    std::vector<std::filesystem::path> targets;
    for (const auto& entry : updateList) {
        auto target = BundlePath::Resolve(localPath, entry.name);
        if (!target) {
            log.Error("下载文件失败: {} (not a bundle name inside the data folder)", entry.name);
            co_return false;
        }
        targets.push_back(std::move(*target));
    }
    int64_t downloaded = 0;
    for (int64_t i = 0; i < fileCount; ++i) {
        const auto& entry = updateList[static_cast<size_t>(i)];
        const auto* target = &targets[static_cast<size_t>(i)];
        if (!Platform::Files::CreateFolders(target->parent_path())) {
            log.Error("下载文件失败: {} (cannot create {})", entry.name, target->parent_path().string());
            co_return false;
        }
        if (!co_await DownloadSingleFile(nowResourceUrl + "/" + entry.name, *target, entry.md5)) {
            log.Error("下载文件失败: {}", entry.name);
            co_return false;
        }
        downloaded += std::max<int64_t>(entry.size, 0);
        if (progressCallback) {
            if (totalBytes > 0) progressCallback(downloaded, totalBytes);
            else progressCallback(i + 1, fileCount);
        }
        co_await Runtime::NextFrame();
    }
    SaveNewBundleList();
    co_return true;
}

Runtime::Task<bool> NetworkCtrl::DownloadSingleFile(std::string url, std::filesystem::path savePath, std::string expectedMd5) {
    const std::filesystem::path part = PartFile(savePath);
    for (int attempt = 1; attempt <= DOWNLOAD_ATTEMPTS; ++attempt) {
        // Streamed to the part file (written whole and flushed before it appears) and checked there.
        const PlainGet reply = co_await GetPlain(url, replyLimits.bundleBytes, "bundleBytes", part);
        if (reply.ok) {
            if (Platform::Files::Size(part).value_or(0) == 0) {
                log.Error("下载文件内容为空 {} (尝试 {}/{})", url, attempt, DOWNLOAD_ATTEMPTS);
                Platform::Files::Delete(part);
                co_return false;
            }
            const auto computed = CalculateMD5(part);
            if (computed && SameDigest(*computed, expectedMd5)) {
                if (Platform::Files::Replace(part, savePath)) co_return true;
                log.Error("保存文件失败 {}: cannot rename", savePath.string());
                Platform::Files::Delete(part);
                co_return false;
            }
            log.Error("MD5校验失败 {}: 期望 {}, 实际 {}", url, expectedMd5, computed.value_or(""));
            Platform::Files::Delete(part);
        } else {
            log.Error("下载失败 {}: {} (尝试 {}/{})", url, reply.error, attempt, DOWNLOAD_ATTEMPTS);
            if (reply.tooLarge) co_return false; // the same bundle would come again
        }
        if (attempt < DOWNLOAD_ATTEMPTS) co_await Runtime::WaitSeconds(attempt);
    }
    co_return false;
}

void NetworkCtrl::SaveNewBundleList() {
    if (!newBundleList) return;
    if (Platform::Files::WriteAtomic(localPath / MANIFEST_FILE, newBundleList->ToJson())) log.Info("新的资源列表已保存到本地");
    else log.Error("资源列表保存失败: {}", (localPath / MANIFEST_FILE).string());
}

} // namespace Zove::Network
