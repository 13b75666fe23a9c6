// The resource-bundle update of NetworkCtrl: the version request, the clean-up of superseded
// downloads, and the download of new and changed bundles.
#include "Managers/LoadRes.h"
#include "Network/BundlePath.h"
#include "Network/BundleVersionResponse.h"
#include "Network/CloudApi.h"
#include "Network/NetworkCtrl.h"
#include "Network/ResponseCodeHandler.h"
#include "Platform/Digest.h"
#include "Platform/Files.h"
#include "Platform/Http/HttpRequest.h"
#include "Runtime/Scheduler.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Components/ToastUI.h"
#include "UI/Components/UpdateLoadingUI.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <system_error>

namespace Zove::Network {

namespace {

using UI::Components::LoadingUI;
using UI::Components::ToastUI;
using UI::Components::UpdateLoadingUI;

const Runtime::Logger log("NetworkCtrl");

// Body of a plain GET (no base URL, no headers), awaited frame by frame; the platform client's
// connect and stall limits keep a dead server from holding it for ever. With `saveTo` the body
// goes to that file as it arrives instead.
struct PlainGet {
    // On success body is filled and error stays empty; on failure it is the other way round.
    bool ok = false;
    // Lets DownloadSingleFile give up at once, where other failed requests are tried again.
    bool tooLarge = false;
    std::string body;
    std::string error;
};

// The parameters are taken by value so that the coroutine owns them across the frames it waits.
Runtime::Task<PlainGet> GetPlain(std::string url, int64_t maxBytes, std::string limitName,
                                 std::filesystem::path saveTo = {}) {
    PlainGet result;
    Platform::HttpRequestSpec spec;
    spec.url = std::move(url);
    spec.maxBodyBytes = maxBytes;
    spec.limitName = std::move(limitName);
    spec.saveTo = std::move(saveTo);
    Platform::HttpRequest request = Platform::HttpRequest::Start(std::move(spec));
    while (!request.IsDone())
        co_await Runtime::NextFrame();
    result.ok = request.Succeeded();
    if (result.ok)
        result.body = request.Body();
    else
        result.error = request.ErrorText();
    result.tooLarge = request.LimitPassed();
    co_return result;
}

// None (logged as a failed version check) when the text is no manifest.
std::optional<Runtime::BundleManifest> ParseManifest(std::string_view text, std::string_view source) {
    // The source is only wording for the log line and plays no part in the parsing.
    std::string error;
    auto manifest = Runtime::BundleManifest::Parse(text, error);
    if (!manifest)
        log.Error("检查资源版本时出错: {} 不是资源列表: {}", source, error);
    return manifest;
}

// None (logged as a failed version check) when the version is not dotted numbers.
std::optional<Runtime::DottedVersion> VersionOf(const Runtime::BundleManifest& manifest,
                                                std::string_view source) {
    auto version = Runtime::DottedVersion::Parse(manifest.version);
    if (!version)
        log.Error("检查资源版本时出错: {} 的版本号无法解析: \"{}\"", source, manifest.version);
    return version;
}

// Compares without regard to letter case, so "AB12" equals "ab12" and a manifest may write its
// digests either way. An empty expected digest never matches a computed one, because the lengths
// differ.
bool SameDigest(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Beside the target, so that the rename never crosses file systems.
std::filesystem::path PartFile(const std::filesystem::path& target) {
    // Appending keeps the full name, so "main.ab" becomes "main.ab.part"; two bundles that differ
    // only in extension therefore get separate part files.
    std::filesystem::path part = target;
    part += ".part";
    return part;
}

} // namespace

// Rebuilds the entry list: intact or undownloaded entries pass through, damaged ones are swapped
// for the shipped entry or dropped. GetUpdateList compares MD5s by name, so it then lists such a
// bundle again unless the shipped copy already has the cloud's MD5.
void NetworkCtrl::HealDownloadedBundles() {
    const std::filesystem::path localManifest = localPath / MANIFEST_FILE;
    if (!Platform::Files::Exists(localManifest))
        return;
    const auto text = Platform::Files::ReadText(localManifest);
    std::string error;
    auto local = text ? Runtime::BundleManifest::Parse(*text, error) : std::nullopt;
    if (!local)
        return; // an unreadable list counts as none later on
    std::optional<Runtime::BundleManifest> shipped;
    // The shipped list is optional here. When it is missing or does not parse, a damaged entry has
    // no substitute and is simply dropped.
    if (const auto shippedText = Platform::Files::ReadText(streamingPath / MANIFEST_FILE)) {
        shipped = Runtime::BundleManifest::Parse(*shippedText, error);
    }
    bool changed = false;
    std::vector<Runtime::BundleManifestEntry> kept;
    // The entry is a copy, so moving it into kept does not disturb the list being walked.
    for (auto entry : local->assetbundles) {
        const auto file = BundlePath::Resolve(localPath, entry.name);
        // Not downloaded (the shipped copy serves it) or not a name of ours: nothing to check.
        if (!file || !Platform::Files::Exists(*file)) {
            kept.push_back(std::move(entry));
            continue;
        }
        const auto size = Platform::Files::Size(*file);
        // An entry size of 0 or less means there is no size to compare. Otherwise a wrong size
        // settles the matter without reading the file: an entry of 100 bytes against a file of 80
        // fails before any MD5 is computed.
        const bool sizeOk = entry.size <= 0 || (size && static_cast<int64_t>(*size) == entry.size);
        const auto digest = sizeOk ? Platform::Digest::Md5OfFile(*file) : std::nullopt;
        if (sizeOk && digest && SameDigest(*digest, entry.md5)) {
            kept.push_back(std::move(entry));
            continue;
        }
        log.Warning("下载的资源包已损坏，已删除: {} (大小 {}，期望 {})", entry.name, size.value_or(0),
                    entry.size);
        Platform::Files::Delete(*file);
        changed = true;
        // The list now says what is at hand: the shipped copy, or nothing.
        if (shipped) {
            const auto it =
                std::find_if(shipped->assetbundles.begin(), shipped->assetbundles.end(),
                             [&](const Runtime::BundleManifestEntry& e) { return e.name == entry.name; });
            if (it != shipped->assetbundles.end())
                kept.push_back(*it);
        }
    }
    // When every file passed, neither the list nor the marker is written.
    if (!changed)
        return;
    local->assetbundles = std::move(kept);
    // The marker is written only once the corrected list has been saved, as || stops at the first
    // failure.
    if (!Platform::Files::WriteAtomic(localManifest, local->ToJson()) ||
        !Platform::Files::WriteAtomic(localPath / REFETCH_MARKER, std::string_view("damaged downloads\n"))) {
        log.Error("资源列表保存失败: {}", localManifest.string());
    }
}

Runtime::Task<> NetworkCtrl::GetNewBundle() {
    LoadingUI::Show();
    const auto reply = co_await Get<BundleVersionResponse>(CloudApi::AppVersionBundle(appVersion, platform));
    // A reply without data leaves both fields as they were. A reply with data but no address still
    // sets the version and makes the address empty.
    ResponseCodeHandler::HandleResponse<BundleVersionResponse>(reply, [this](const BundleVersionResponse& r) {
        if (!r.data)
            return;
        resourceVersion = r.data->bundle_version;
        nowResourceUrl = r.data->bundle_url.value_or("");
    });
    LoadingUI::Hide();
}

Runtime::Task<> NetworkCtrl::CheckAndCleanOutdatedResources() {
    const auto shippedText = co_await ReadShippedTextFile(streamingPath / MANIFEST_FILE);
    // With no shipped list there is nothing to compare against, so the downloads stay untouched.
    if (!shippedText || shippedText->empty()) {
        log.Info("没有跟包资源");
        co_return;
    }
    const auto shipped = ParseManifest(*shippedText, "跟包资源列表");
    if (!shipped)
        co_return;
    const std::filesystem::path localManifest = localPath / MANIFEST_FILE;
    if (!Platform::Files::Exists(localManifest)) {
        log.Info("没有本地资源");
        co_return;
    }
    const auto localText = Platform::Files::ReadText(localManifest);
    if (!localText) {
        log.Error("检查资源版本时出错: 无法读取 {}", localManifest.string());
        co_return;
    }
    const auto local = ParseManifest(*localText, "本地资源列表");
    if (!local)
        co_return;
    const auto shippedVersion = VersionOf(*shipped, "跟包资源列表");
    // The local version is parsed only if the shipped one was, so at most one error is logged.
    // When either cannot be read no order can be told, and nothing is deleted.
    const auto localVersion = shippedVersion ? VersionOf(*local, "本地资源列表") : std::nullopt;
    if (!shippedVersion || !localVersion)
        co_return;
    // Equal versions are cleaned too, because the shipped copies are then as new as the downloaded
    // ones. Shipped 1.2.0 over local 1.1.0 or 1.2.0 cleans; over local 1.3.0 it does not.
    if (*shippedVersion >= *localVersion) {
        log.Info("跟包资源版本: {} ->本地资源版本： {}，正在清理本地过期资源...", shipped->version,
                 local->version);
        CleanLocalAssetBundleFiles();
    } else {
        log.Info("本地资源版本({})更新，无需清理", local->version);
    }
}

void NetworkCtrl::CleanLocalAssetBundleFiles() {
    // Unloading comes before the deletion, so that LoadRes is not left holding bundles whose files
    // are gone.
    if (auto* res = Managers::LoadRes::Instance())
        res->UnloadAllBundles(true);
    // A file that cannot be deleted is logged and the loop goes on, so one failure does not keep
    // the others.
    for (const auto& file : Platform::Files::Find(localPath, "*.ab")) {
        if (Platform::Files::Delete(file))
            log.Info("已删除过期资源文件: {}", file.string());
        else
            log.Error("删除文件失败 {}: cannot delete", file.string());
    }
    // The list has to go with the files: if it stayed, GetNowBundleList would read it, and
    // GetUpdateList would count the deleted bundles as held and not fetch them.
    Platform::Files::Delete(localPath / MANIFEST_FILE);
    log.Info("本地过期资源清理完成");
}

Runtime::Task<std::optional<std::string>> NetworkCtrl::ReadShippedTextFile(std::filesystem::path filePath) {
    // The shipped folder is a plain folder here; its few small texts are read at once.
    auto text = Platform::Files::ReadText(filePath);
    if (!text)
        log.Error("读取跟包文件失败 {}: cannot read", filePath.string());
    co_return text;
}

Runtime::Task<> NetworkCtrl::GetNowBundleList() {
    // The downloaded list takes precedence whenever its file exists; the shipped one is read only
    // when there is none, not when the downloaded one fails to parse.
    const std::filesystem::path localManifest = localPath / MANIFEST_FILE;
    if (Platform::Files::Exists(localManifest)) {
        // A manifest that no longer reads counts as none: everything is fetched again.
        const auto text = Platform::Files::ReadText(localManifest);
        std::string error;
        nowBundleList = text ? Runtime::BundleManifest::Parse(*text, error) : std::nullopt;
        if (nowBundleList)
            log.Info("===获取本地资源列表成功");
        else
            log.Error("本地资源列表无法读取: {}", text ? error : "cannot read");
    } else {
        // With nothing downloaded, the shipped list describes what is at hand, so bundles whose
        // MD5 already equals the cloud's are not downloaded.
        const auto text = co_await ReadShippedTextFile(streamingPath / MANIFEST_FILE);
        std::string error;
        nowBundleList = text && !text->empty() ? Runtime::BundleManifest::Parse(*text, error) : std::nullopt;
        if (nowBundleList)
            log.Info("===获取更包资源列表成功");
        else
            log.Info("===没有获取资源列表");
    }
    // Without a list, or with a version that does not parse, nowResVersion keeps its earlier
    // value, which is 0.0.0 at the start.
    if (!nowBundleList)
        co_return;
    if (auto version = Runtime::DottedVersion::Parse(nowBundleList->version))
        nowResVersion = *version;
    else
        log.Warning("资源列表版本号无法解析: \"{}\"", nowBundleList->version);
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
    if (!newBundleList) {
        log.Error("{}获取资源列表失败{}", url, error);
        co_return;
    }
    // Bundles that only ship with the app are never replaced by a download.
    const auto shippedOnly = Platform::Files::ReadText(streamingPath / SHIPPED_ONLY_FILE).value_or("");
    for (const auto& entry : newBundleList->assetbundles) {
        // A line may name a bundle by its stem or by its full manifest name: for "ui/main.ab" the
        // lines "main" and "ui/main.ab" match, while "main.ab" does not.
        const std::string stem = std::filesystem::path(entry.name).stem().string();
        size_t start = 0;
        while (start < shippedOnly.size()) {
            size_t end = shippedOnly.find('\n', start);
            // The last line may lack a newline. It then ends at the end of the text, and start
            // moves one past the size, which ends the loop.
            if (end == std::string::npos)
                end = shippedOnly.size();
            std::string line = shippedOnly.substr(start, end - start);
            start = end + 1;
            // Only the end of the line is trimmed, which also removes the "\r" of Windows line
            // ends. Leading spaces stay, so an indented name does not match.
            while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
                line.pop_back();
            if (line.empty() || line.front() == '#')
                continue;
            if (line == stem || line == entry.name) {
                log.Error("{}获取资源列表失败: 列表含有仅随包发布的资源 {}", url, entry.name);
                // One such name rejects the whole manifest, not just its entry; GetUpdateList then
                // returns nothing and SaveNewBundleList writes nothing. The reset destroys the
                // list being iterated, so the name is logged before it and the coroutine must
                // return right after it.
                newBundleList.reset();
                co_return;
            }
        }
    }
}

Runtime::Task<> NetworkCtrl::UpdateResources() {
    const auto updateList = GetUpdateList();
    // The list is also empty when there is no cloud manifest; SaveNewBundleList then does nothing.
    if (updateList.empty()) {
        log.Info("资源已是最新版本");
        // Keeping the cloud's manifest saves fetching it again at every start.
        SaveNewBundleList();
        co_return;
    }
    if (auto* progress = UpdateLoadingUI::Instance())
        progress->Show();
    const bool ok = co_await DownloadUpdateFiles(updateList, [](int64_t done, int64_t total) {
        // The division is done in double because float cannot hold every whole number above
        // 16,777,216, which byte counts soon pass. 50 of 200 gives 0.25, logged as 25.00%.
        const float fraction =
            total > 0 ? static_cast<float>(static_cast<double>(done) / static_cast<double>(total)) : 1.f;
        if (auto* progress = UpdateLoadingUI::Instance())
            progress->SetPrecent(fraction);
        log.Info("更新进度: {:.2f}%", fraction * 100.f);
    });
    // Looked up again instead of kept from before the wait, as the panel may have gone during the
    // download. It is hidden whether the update succeeded or not.
    if (auto* progress = UpdateLoadingUI::Instance())
        progress->Hide();
    if (ok) {
        log.Info("资源更新完成");
    } else {
        ToastUI::ShowText(std::string(RESOURCE_ERROR_TEXT));
        log.Error("资源更新失败");
    }
}

std::vector<Runtime::BundleManifestEntry> NetworkCtrl::GetUpdateList() const {
    std::vector<Runtime::BundleManifestEntry> list;
    if (!newBundleList)
        return list;
    // Nothing is known to be held, so the cloud's whole list is wanted.
    if (!nowBundleList || nowBundleList->assetbundles.empty())
        return newBundleList->assetbundles;
    std::map<std::string, std::string, std::less<>> held;
    for (const auto& entry : nowBundleList->assetbundles)
        held[entry.name] = entry.md5;
    for (const auto& entry : newBundleList->assetbundles) {
        const auto it = held.find(entry.name);
        // If a and b are held and the cloud lists the same a, a changed b and a new c, the result
        // is b and c. Bundles that only the old list names are not reported.
        if (it == held.end() || it->second != entry.md5)
            list.push_back(entry);
    }
    return list;
}

// Entries with a negative size add 0, so sizes of 100, -1 and 50 give 150. DownloadUpdateFiles
// counts its progress by the same rule, which is why its last report reaches exactly this total.
int64_t NetworkCtrl::CalculateUpdateSize(const std::vector<Runtime::BundleManifestEntry>& updateList) {
    int64_t total = 0;
    for (const auto& entry : updateList)
        total += std::max<int64_t>(entry.size, 0);
    return total;
}

// Works in three steps: resolve every target path, download the files one after another, then save
// the cloud's list. The first failure ends it with false.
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
        // The pointer stays valid across the waits because targets no longer grows once the loop
        // above is done.
        const auto* target = &targets[static_cast<size_t>(i)];
        if (!Platform::Files::CreateFolders(target->parent_path())) {
            log.Error("下载文件失败: {} (cannot create {})", entry.name, target->parent_path().string());
            co_return false;
        }
        // Files replaced before a failure stay in place, but list.json is not updated, so a later
        // comparison against it still finds them changed.
        if (!co_await DownloadSingleFile(nowResourceUrl + "/" + entry.name, *target, entry.md5)) {
            log.Error("下载文件失败: {}", entry.name);
            co_return false;
        }
        // Counts the size from the manifest, not the bytes received. Entries of 100 and 300 report
        // (100, 400) and then (400, 400); two entries without sizes report (1, 2) and (2, 2).
        downloaded += std::max<int64_t>(entry.size, 0);
        if (progressCallback) {
            if (totalBytes > 0)
                progressCallback(downloaded, totalBytes);
            else
                progressCallback(i + 1, fileCount);
        }
        co_await Runtime::NextFrame();
    }
    // Saving any earlier would record bundles as held that have not arrived, and later updates
    // would skip them.
    SaveNewBundleList();
    co_return true;
}

Runtime::Task<bool> NetworkCtrl::DownloadSingleFile(std::string url, std::filesystem::path savePath,
                                                    std::string expectedMd5) {
    // Everything is received and checked under this name; savePath is touched only by the final
    // rename.
    const std::filesystem::path part = PartFile(savePath);
    for (int attempt = 1; attempt <= DOWNLOAD_ATTEMPTS; ++attempt) {
        // Streamed to the part file (written whole and flushed before it appears) and checked there.
        const PlainGet reply = co_await GetPlain(url, replyLimits.bundleBytes, "bundleBytes", part);
        if (reply.ok) {
            // An empty or missing part file ends the download at once, without using the remaining
            // attempts.
            if (Platform::Files::Size(part).value_or(0) == 0) {
                log.Error("下载文件内容为空 {} (尝试 {}/{})", url, attempt, DOWNLOAD_ATTEMPTS);
                Platform::Files::Delete(part);
                co_return false;
            }
            // A part file that cannot be read gives no digest, which is handled like a wrong one:
            // logged, deleted and tried again.
            const auto computed = CalculateMD5(part);
            if (computed && SameDigest(*computed, expectedMd5)) {
                if (Platform::Files::Replace(part, savePath))
                    co_return true;
                log.Error("保存文件失败 {}: cannot rename", savePath.string());
                Platform::Files::Delete(part);
                co_return false;
            }
            log.Error("MD5校验失败 {}: 期望 {}, 实际 {}", url, expectedMd5, computed.value_or(""));
            Platform::Files::Delete(part);
        } else {
            log.Error("下载失败 {}: {} (尝试 {}/{})", url, reply.error, attempt, DOWNLOAD_ATTEMPTS);
            if (reply.tooLarge)
                co_return false; // the same bundle would come again
        }
        // The pause grows with the attempt number: 1, 2, 3, 4 and 5 seconds, 15 in all, with none
        // after the sixth and last attempt.
        if (attempt < DOWNLOAD_ATTEMPTS)
            co_await Runtime::WaitSeconds(attempt);
    }
    co_return false;
}

void NetworkCtrl::SaveNewBundleList() {
    // When no cloud manifest was accepted, the list on disk stays as it is.
    if (!newBundleList)
        return;
    // The refetch marker is removed only after this write succeeds. If the write fails the marker
    // stays, so the healed bundles still count as waiting to be fetched.
    if (Platform::Files::WriteAtomic(localPath / MANIFEST_FILE, newBundleList->ToJson())) {
        log.Info("新的资源列表已保存到本地");
        // What healing took away is in the cloud's list again.
        if (Platform::Files::Exists(localPath / REFETCH_MARKER))
            Platform::Files::Delete(localPath / REFETCH_MARKER);
    } else {
        log.Error("资源列表保存失败: {}", (localPath / MANIFEST_FILE).string());
    }
}

} // namespace Zove::Network
