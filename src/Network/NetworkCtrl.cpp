/*
 * Passes network calls on to manager singletons looked up at each call, and keeps downloaded
 * pictures as files in a cache folder under localPath. A picture load turns the URL into a hashed
 * file name, then either decodes the file found there or downloads the bytes, decodes them and
 * writes the file for next time. The loads are coroutines that wait by frames or for file
 * completions, so widgets can disappear between their steps. Cache paths are built from localPath,
 * which Awake sets, so the cache calls belong after it.
 */
#include "Network/NetworkCtrl.h"

#include "Network/NetworkStateManager.h"
#include "Platform/Digest.h"
#include "Platform/Files.h"
#include "Platform/Folders.h"
#include "Platform/Http/HttpRequest.h"
#include "Platform/Http/UrlText.h"
#include "Runtime/Object.h"
#include "Runtime/Scheduler.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/Sprite.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <exception>

namespace Zove::Network {

namespace {

const Runtime::Logger log("NetworkCtrl");

constexpr std::string_view DEFAULT_IMAGE_EXTENSION = ".jpg";

// A scheme as an absolute URL begins: a letter, then letters, digits, "+", "-" or ".", then ":".
size_t SchemeLength(std::string_view url) {
    // The cast is needed because std::isalpha is undefined for negative values, which bytes above
    // 127 become where char is signed.
    if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0])))
        return 0;
    for (size_t i = 1; i < url.size(); ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        if (c == ':')
            return i;
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return 0;
    }
    return 0;
}

// From the last "." of the path's last segment, when something follows it; the query, the
// fragment and the authority are not part of the path.
std::string_view PathExtension(std::string_view url) {
    const size_t scheme = SchemeLength(url);
    if (scheme == 0)
        return {};
    std::string_view rest = url.substr(scheme + 1);
    if (rest.starts_with("//")) {
        const size_t pathStart = rest.find_first_of("/?#", 2);
        rest = pathStart == std::string_view::npos ? std::string_view() : rest.substr(pathStart);
    }
    rest = rest.substr(0, std::min(rest.find_first_of("?#"), rest.size()));
    // When there is no slash, npos + 1 wraps to 0 and the whole rest is the segment. For
    // "/a/b.png" the last slash is at 2, so the segment starts at 3 and is "b.png".
    const std::string_view segment = rest.substr(std::min(rest.rfind('/') + 1, rest.size()));
    const size_t dot = segment.rfind('.');
    // A name that ends in its dot, such as "photo.", has nothing after it and counts as having no
    // extension.
    if (dot == std::string_view::npos || dot + 1 >= segment.size())
        return {};
    return segment.substr(dot);
}

// The whole text must be one number: "1024" gives 1024, while an empty text, "12a" or a value too
// big for 64 bits gives 0. A negative number does come through, so the caller tests for <= 0.
int64_t ParseLength(std::string_view text) {
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

float DownloadFraction(const Platform::HttpRequest& request) {
    const int64_t total = ParseLength(request.ResponseHeader("Content-Length"));
    // Without a usable length there is nothing to divide by, so the progress stays at 0 until the
    // download is over.
    if (total <= 0)
        return 0.f;
    // 512 bytes of 2048 give 0.25. The clamp holds the result at 1 should more bytes arrive than
    // the header announced.
    return std::clamp(static_cast<float>(request.BytesReceived()) / static_cast<float>(total), 0.f, 1.f);
}

// Plain functions, not coroutines: the completion holds the only source, so when the app closes
// before it runs (the main thread's queue is dropped), the source goes with it and ends the loads
// that await it. A coroutine keeping its own copy would wait forever, frames and picture leaked.
Runtime::Task<std::optional<Platform::Bytes>> ReadFileAsync(const std::filesystem::path& file) {
    Runtime::TaskSource<std::optional<Platform::Bytes>> source;
    Platform::Files::ReadAsync(
        file, [source](std::optional<Platform::Bytes> bytes) mutable { source.SetResult(std::move(bytes)); });
    return source.GetTask();
}

// Through a temporary file renamed over the target, so two loads of one URL never leave a
// torn picture behind.
Runtime::Task<bool> WriteFileAsync(const std::filesystem::path& file, Platform::Bytes bytes) {
    Runtime::TaskSource<bool> source;
    Platform::Files::WriteAsync(file, std::move(bytes), [source](bool ok) mutable { source.SetResult(ok); });
    return source.GetTask();
}

} // namespace

void NetworkCtrl::Awake() {
    // A later instance replaces an earlier one.
    _instance = WeakAs<NetworkCtrl>();
    localPath = Platform::Folders::DataFolder();
    PrepareStartup();
}

// ---- the facade ----

Runtime::Task<HttpResponse<std::string>> NetworkCtrl::DownloadFile(std::string_view url, std::string savePath,
                                                                   ProgressCallback onProgress,
                                                                   std::optional<HttpRequestConfig> config) {
    // Capturing by reference works because Forward runs the lambda before it returns. The URL is
    // copied into a string because the caller's view may end before the task does.
    return Forward<std::string>([&](HttpRequestManager& http) {
        return http.DownloadFile(std::string(url), std::move(savePath), std::move(onProgress),
                                 std::move(config));
    });
}

bool NetworkCtrl::CancelRequest(const std::string& requestId) {
    auto* queue = RequestQueueManager::Instance();
    return queue && queue->CancelRequest(requestId);
}

void NetworkCtrl::CancelAllRequests() {
    if (auto* queue = RequestQueueManager::Instance())
        queue->CancelAllRequests();
}

bool NetworkCtrl::IsNetworkConnected() const {
    const auto* watch = NetworkStateManager::Instance();
    return watch && watch->IsConnected();
}

NetworkConnectivityState NetworkCtrl::CurrentNetworkState() const {
    const auto* watch = NetworkStateManager::Instance();
    return watch ? watch->CurrentState : NetworkConnectivityState::Unknown;
}

void NetworkCtrl::AddGlobalHeader(std::string key, std::string value) {
    if (auto* http = HttpRequestManager::Instance())
        http->AddGlobalHeader(std::move(key), std::move(value));
}

void NetworkCtrl::RemoveGlobalHeader(std::string_view key) {
    if (auto* http = HttpRequestManager::Instance())
        http->RemoveGlobalHeader(key);
}

void NetworkCtrl::SetDefaultTimeout(int32_t seconds) {
    // The config is built from scratch, so the options handed over hold the new timeout and
    // HttpRequestConfig's own values for the rest.
    auto config = std::make_shared<HttpRequestConfig>();
    config->Timeout = seconds;
    if (auto* http = HttpRequestManager::Instance())
        http->SetDefaultConfig(std::move(config));
}

void NetworkCtrl::SetDefaultMaxRetries(int32_t retries) {
    auto config = std::make_shared<HttpRequestConfig>();
    config->MaxRetries = retries;
    if (auto* http = HttpRequestManager::Instance())
        http->SetDefaultConfig(std::move(config));
}

// DownloadSingleFile also calls this on its part file, where a missing digest counts as a
// mismatch.
std::optional<std::string> NetworkCtrl::CalculateMD5(const std::filesystem::path& filePath) const {
    auto digest = Platform::Digest::Md5OfFile(filePath);
    if (!digest)
        log.Error("MD5计算失败，无法读取文件: {}", filePath.string());
    return digest;
}

// ---- the picture cache ----

std::filesystem::path NetworkCtrl::GetImageCacheDirectory() const {
    // The folder is made on demand, so even plain queries such as IsImageCached or
    // GetImageCacheSize may create it.
    const std::filesystem::path folder = localPath / IMAGE_CACHE_DIR;
    if (!Platform::Files::Exists(folder))
        Platform::Files::CreateFolders(folder);
    return folder;
}

std::string NetworkCtrl::GetCacheFileName(std::string_view url) {
    // The hash covers the whole URL, query included: "a.png?s=1" and "a.png?s=2" on one host get
    // two files, both ending in ".png". The fallback extension has no effect on loading, since
    // Decode is given only the bytes.
    const std::string_view extension = PathExtension(url);
    return Platform::Digest::Md5(url) + std::string(extension.empty() ? DEFAULT_IMAGE_EXTENSION : extension);
}

std::filesystem::path NetworkCtrl::GetImageCachePath(std::string_view url) const {
    return GetImageCacheDirectory() / GetCacheFileName(url);
}

bool NetworkCtrl::IsImageCached(std::string_view url) const {
    return Platform::Files::Exists(GetImageCachePath(url));
}

Runtime::Task<NetworkCtrl::TexturePtr> NetworkCtrl::LoadImageAsync(std::string url,
                                                                   ImageProgress onProgress) {
    if (url.empty()) {
        log.Warning("图片URL为空");
        co_return nullptr;
    }
    const std::filesystem::path cachePath = GetImageCachePath(url);
    // A cache hit never calls onProgress; only the download path reports progress.
    if (Platform::Files::Exists(cachePath)) {
        log.Info("从缓存加载图片: {}", Platform::UrlText::Redact(url));
        co_return co_await LoadImageFromCacheAsync(cachePath);
    }
    log.Info("从网络下载图片: {}", Platform::UrlText::Redact(url));
    co_return co_await DownloadAndCacheImageAsync(std::move(url), cachePath, std::move(onProgress));
}

Runtime::Task<NetworkCtrl::TexturePtr> NetworkCtrl::LoadImageFromCacheAsync(std::filesystem::path cachePath) {
    // An oversized file is treated like one that does not decode: it goes, and the next load
    // fetches the picture again.
    const auto size = Platform::Files::Size(cachePath);
    std::optional<Platform::Bytes> bytes;
    // An unknown size still goes on to the read, which reports its own failure. A known size over
    // the limit leaves bytes empty and so ends in the deletion below.
    if (!size || *size <= static_cast<uint64_t>(replyLimits.pictureBytes)) {
        bytes = co_await ReadFileAsync(cachePath);
        // A failed read keeps the file, unlike a failed decode: its content was not seen, so
        // nothing shows that it is bad.
        if (!bytes) {
            log.Error("读取缓存图片失败: cannot read {}", cachePath.string());
            co_return nullptr;
        }
    }
    TexturePtr texture = bytes ? Runtime::Texture2D::Decode(*bytes) : nullptr;
    if (!texture) {
        log.Error("缓存图片加载失败: {}", cachePath.string());
        // Without this, later loads of the same URL would keep finding the same undecodable file
        // instead of downloading it.
        Platform::Files::Delete(cachePath);
        co_return nullptr;
    }
    co_return texture;
}

Runtime::Task<NetworkCtrl::TexturePtr>
NetworkCtrl::DownloadAndCacheImageAsync(std::string url, std::filesystem::path cachePath,
                                        ImageProgress onProgress) {
    // Empty means no failure so far. The branches below put their error text here, and the check
    // after the last progress call decides by it.
    std::string failure;
    Platform::Bytes bytes;
    if (!Platform::UrlText::IsHttp(url)) {
        // Picture addresses come from cloud records: nothing but the web is fetched.
        failure = "only http and https addresses are fetched";
    } else {
        Platform::HttpRequest request;
        try {
            Platform::HttpRequestSpec spec;
            // Copied, not moved, because the error lines further down still print the URL.
            spec.url = url;
            spec.maxBodyBytes = replyLimits.pictureBytes;
            spec.limitName = "pictureBytes";
            request = Platform::HttpRequest::Start(std::move(spec));
        } catch (const std::exception& e) {
            log.Error("下载图片异常: {}", e.what());
            co_return nullptr;
        }
        while (!request.IsDone()) {
            if (onProgress)
                onProgress(DownloadFraction(request));
            co_await Runtime::NextFrame();
        }
        if (!request.Succeeded()) {
            failure = request.ErrorText();
        } else {
            // The body is copied out because the request is destroyed at the end of this block.
            bytes.assign(request.Body().begin(), request.Body().end());
        }
    }
    // Refused addresses and failed requests get this call too, so 1 means the transfer is over,
    // not that a picture arrived.
    if (onProgress)
        onProgress(1.f);
    if (!failure.empty()) {
        log.Error("图片下载失败: {}, 错误: {}", Platform::UrlText::Redact(url), failure);
        co_return nullptr;
    }

    // Decoding has to come first, since the write moves the bytes away. A failed write costs only
    // the cache entry; the decoded picture is still returned.
    TexturePtr texture = Runtime::Texture2D::Decode(bytes);
    if (co_await WriteFileAsync(cachePath, std::move(bytes))) {
        log.Info("图片已缓存: {}", cachePath.string());
    } else {
        log.Warning("图片缓存保存失败: cannot write {}", cachePath.string());
    }
    if (!texture) {
        log.Error("图片数据解析失败: {}", Platform::UrlText::Redact(url));
        co_return nullptr;
    }
    co_return texture;
}

Runtime::Task<> NetworkCtrl::LoadImageToUIImageAsync(std::string url, Runtime::Image* image,
                                                     ImageProgress onProgress) {
    if (!image) {
        log.Warning("Image组件为空");
        co_return;
    }
    // The load can take many frames and the image may be destroyed meanwhile, so after the wait
    // only this weak reference is used, not the raw pointer.
    const Runtime::WeakRef<Runtime::Image> target = image->WeakAs<Runtime::Image>();
    TexturePtr texture = co_await LoadImageAsync(std::move(url), std::move(onProgress));
    if (!target)
        co_return;
    // On a failed load the image keeps the sprite it had.
    if (texture)
        target->sprite = Runtime::Sprite::Create(std::move(texture), std::nullopt, {0.5f, 0.5f});
    target->GetObject().SetActive(true);
}

std::vector<std::filesystem::path> NetworkCtrl::CachedFiles() const {
    const std::filesystem::path folder = GetImageCacheDirectory();
    std::vector<std::filesystem::path> files = Platform::Files::Find(folder, "*");
    // Only paths whose parent is exactly the cache folder stay, so anything Find returns from
    // deeper down is neither counted nor cleared.
    std::erase_if(files, [&](const std::filesystem::path& f) { return f.parent_path() != folder; });
    return files;
}

void NetworkCtrl::ClearImageCache(std::string_view url) {
    const std::filesystem::path cachePath = GetImageCachePath(url);
    if (!Platform::Files::Exists(cachePath))
        return;
    Platform::Files::Delete(cachePath);
    log.Info("已清除图片缓存: {}", Platform::UrlText::Redact(url));
}

void NetworkCtrl::ClearAllImageCache() {
    const auto files = CachedFiles();
    for (const auto& file : files) {
        if (!Platform::Files::Delete(file))
            log.Warning("删除缓存文件失败: cannot delete {}", file.string());
    }
    log.Info("已清除所有图片缓存，共 {} 个文件", files.size());
}

uint64_t NetworkCtrl::GetImageCacheSize() const {
    uint64_t total = 0;
    // A file that vanishes between the listing and this call has no size and adds 0.
    for (const auto& file : CachedFiles())
        total += Platform::Files::Size(file).value_or(0);
    return total;
}

int32_t NetworkCtrl::GetImageCacheCount() const {
    return static_cast<int32_t>(CachedFiles().size());
}

} // namespace Zove::Network
