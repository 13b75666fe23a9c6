#pragma once

#include "Core/DownloadProgress.h"
#include "Network/HeaderConfig.h"
#include "Network/HttpRequestConfig.h"
#include "Network/HttpRequestManager.h"
#include "Network/HttpResponse.h"
#include "Network/NetworkConnectivityState.h"
#include "Network/RequestPriority.h"
#include "Network/RequestQueueManager.h"
#include "Platform/Http/HttpFields.h"
#include "Platform/Http/HttpForm.h"
#include "Platform/Http/MultipartSection.h"
#include "Runtime/Bundles/BundleManifest.h"
#include "Runtime/Bundles/DottedVersion.h"
#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"
#include "Runtime/Math.h"
#include "Runtime/Render/Texture2D.h"
#include "Runtime/Task.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Runtime {
class Image;
class Object;
} // namespace Runtime

namespace Zove::Network {

// The facade through which pages and the session reach the cloud, and the picture cache.
// The facade forwards to the long-lived managers (HTTP, request queue, reachability) without
// adding options, headers or base URL of its own; it owns none of them.
class NetworkCtrl : public Runtime::Component {
public:
    using ProgressCallback = HttpRequestManager::ProgressCallback;
    // Download progress of a picture, 0 to 1.
    using ImageProgress = std::function<void(float)>;
    using TexturePtr = std::shared_ptr<Runtime::Texture2D>;

    static constexpr std::string_view IMAGE_CACHE_DIR = "ImageCache";
    // The default of replyLimits.pictureBytes: larger pictures are refused before they are
    // stored or decoded (their pixels are held by the decoder).
    static constexpr uint64_t MAX_IMAGE_BYTES = 20ull * 1024 * 1024;
    static constexpr std::string_view NO_HTTP_MANAGER_TEXT = "HTTP管理器不存在";

    // The last one created; none once it is gone.
    static NetworkCtrl* Instance() { return _instance.Get(); }
    // Raised when the base URL moves to another origin: the session token was issued by the
    // server left behind and goes to no other, so the app signs in again.
    static Runtime::Event<>& OnServerOriginChanged();

    // The writable data folder.
    std::filesystem::path localPath;

    // ---- the facade ----
    template <typename T = std::string>
    Runtime::Task<HttpResponse<T>> Get(std::string_view url,
                                       std::optional<Platform::HttpFields> queryParams = std::nullopt,
                                       std::optional<HttpRequestConfig> config = std::nullopt) {
        return Forward<T>([&](HttpRequestManager& http) {
            return http.Get<T>(std::string(url), std::move(queryParams), std::move(config));
        });
    }

    template <typename T = std::string, typename D = std::nullptr_t>
    Runtime::Task<HttpResponse<T>> Post(std::string_view url, const D& data = nullptr,
                                        std::optional<HttpRequestConfig> config = std::nullopt) {
        return Forward<T>([&](HttpRequestManager& http) {
            return http.Post<T>(std::string(url), data, std::move(config));
        });
    }

    template <typename T = std::string, typename D = std::nullptr_t>
    Runtime::Task<HttpResponse<T>> Put(std::string_view url, const D& data = nullptr,
                                       std::optional<HttpRequestConfig> config = std::nullopt) {
        return Forward<T>(
            [&](HttpRequestManager& http) { return http.Put<T>(std::string(url), data, std::move(config)); });
    }

    template <typename T = std::string>
    Runtime::Task<HttpResponse<T>> Delete(std::string_view url,
                                          std::optional<HttpRequestConfig> config = std::nullopt) {
        return Forward<T>(
            [&](HttpRequestManager& http) { return http.Delete<T>(std::string(url), std::move(config)); });
    }

    template <typename T, typename D>
    requires(!std::is_same_v<std::remove_cvref_t<D>, HttpRequestConfig> &&
             !std::is_same_v<std::remove_cvref_t<D>, std::optional<HttpRequestConfig>>)
        Runtime::Task<HttpResponse<T>> Delete(std::string_view url, const D& data,
                                              std::optional<HttpRequestConfig> config = std::nullopt) {
        return Forward<T>([&](HttpRequestManager& http) {
            return http.Delete<T>(std::string(url), data, std::move(config));
        });
    }

    template <typename T = std::string>
    Runtime::Task<HttpResponse<T>> PostForm(std::string_view url, const Platform::HttpForm& formData,
                                            std::optional<HttpRequestConfig> config = std::nullopt) {
        return Forward<T>([&](HttpRequestManager& http) {
            return http.PostForm<T>(std::string(url), formData, std::move(config));
        });
    }

    template <typename T = std::string>
    Runtime::Task<HttpResponse<T>> PutForm(std::string_view url, const Platform::HttpForm& formData,
                                           std::optional<HttpRequestConfig> config = std::nullopt) {
        return Forward<T>([&](HttpRequestManager& http) {
            return http.PutForm<T>(std::string(url), formData, std::move(config));
        });
    }

    template <typename T = std::string>
    Runtime::Task<HttpResponse<T>> PostFormData(std::string_view url,
                                                const std::vector<Platform::MultipartSection>& formData,
                                                std::optional<HttpRequestConfig> config = std::nullopt) {
        return Forward<T>([&](HttpRequestManager& http) {
            return http.PostFormData<T>(std::string(url), formData, std::move(config));
        });
    }

    Runtime::Task<HttpResponse<std::string>>
    DownloadFile(std::string_view url, std::string savePath, ProgressCallback onProgress = nullptr,
                 std::optional<HttpRequestConfig> config = std::nullopt);

    // The request id; empty while there is no request queue.
    template <typename T>
    std::string EnqueueRequest(std::function<Runtime::Task<HttpResponse<T>>()> requestFunc,
                               RequestPriority priority = RequestPriority::Normal,
                               std::function<void(const HttpResponse<T>&)> onComplete = nullptr) {
        auto* queue = RequestQueueManager::Instance();
        if (!queue)
            return {};
        return queue->Enqueue<T>(std::move(requestFunc), priority, std::move(onComplete));
    }
    bool CancelRequest(const std::string& requestId);
    void CancelAllRequests();

    // False and Unknown while there is no reachability watch.
    bool IsNetworkConnected() const;
    NetworkConnectivityState CurrentNetworkState() const;

    // Nothing happens, and nothing is remembered, while there is no HTTP manager.
    void AddGlobalHeader(std::string key, std::string value);
    void RemoveGlobalHeader(std::string_view key);
    // Fresh default options with only that one field changed.
    void SetDefaultTimeout(int32_t seconds);
    void SetDefaultMaxRetries(int32_t retries);

    // 32 lower-case hexadecimal digits of the whole file; none (logged) when it cannot be read.
    std::optional<std::string> CalculateMD5(const std::filesystem::path& filePath) const;

    // ---- the picture cache ----
    // One file per URL, named by the MD5 of the URL plus the extension of its path; no expiry.
    std::filesystem::path GetImageCacheDirectory() const;
    static std::string GetCacheFileName(std::string_view url);
    std::filesystem::path GetImageCachePath(std::string_view url) const;
    bool IsImageCached(std::string_view url) const;

    // None when the load fails (logged).
    Runtime::Task<TexturePtr> LoadImageAsync(std::string url, ImageProgress onProgress = nullptr);
    Runtime::Task<TexturePtr> LoadImageFromCacheAsync(std::filesystem::path cachePath);
    Runtime::Task<TexturePtr> DownloadAndCacheImageAsync(std::string url, std::filesystem::path cachePath,
                                                         ImageProgress onProgress = nullptr);

    // Shows the picture as the image's sprite; the image's object is made active in any case.
    Runtime::Task<> LoadImageToUIImageAsync(std::string url, Runtime::Image* image,
                                            ImageProgress onProgress = nullptr);
    // Sets the picture as the widget's texture; on failure the widget keeps its own.
    template <typename RawImage>
    requires requires(RawImage& w, TexturePtr t) { w.texture = t; }
    Runtime::Task<> LoadImageToUIRawImageAsync(std::string url, RawImage* rawImage,
                                               ImageProgress onProgress = nullptr) {
        if (!rawImage) {
            Runtime::Log::Warning("[NetworkCtrl] RawImage组件为空");
            co_return;
        }
        const Runtime::WeakRef<RawImage> target = rawImage->template WeakAs<RawImage>();
        TexturePtr texture = co_await LoadImageAsync(std::move(url), std::move(onProgress));
        if (texture && target)
            target->texture = std::move(texture);
    }

    void ClearImageCache(std::string_view url);
    void ClearAllImageCache();
    uint64_t GetImageCacheSize() const;
    int32_t GetImageCacheCount() const;

    // ---- installation settings: handed over before the component wakes ----
    // [0] the test server, [1] the official server; a missing or empty entry falls back to serverBaseUrl.
    std::vector<std::string> serverBaseUrls;
    // The base URL as installed; after creation, the one in use.
    std::string serverBaseUrl;
    bool enableServerBackdoor = true;
    int32_t backdoorTapCount = 5;
    float backdoorTapInterval = 2.f; // seconds
    int32_t defaultTimeout = 30;     // seconds
    int32_t defaultMaxRetries = 3;
    bool useExponentialBackoff = true;
    std::vector<HeaderConfig> globalHeaders{{"Content-Type", "application/json"}};
    int32_t maxConcurrentRequests = 5;
    // How large each kind of reply may grow (pictures, bundles, and the HTTP manager's own).
    Platform::ReplyLimits replyLimits;
    // Shown while the test server is in use.
    Runtime::WeakRef<Runtime::Object> testMask;
    // The app's own version, sent with the resource-version request.
    std::string appVersion;

    // ---- server environment ----
    static constexpr std::string_view ServerEnvKey = "network_server_env";
    static constexpr int32_t EnvOfficial = 1;
    static constexpr int32_t EnvTest = 0;

    // The read-only folder shipped with the app.
    std::filesystem::path streamingPath;
    std::string officialServerUrl;
    int32_t backdoorTapCountCurrent = 0;
    double lastBackdoorTapTime = 0.0; // seconds since start
    // "ANDROID" once active: the cloud serves the bundles of that platform.
    std::string platform;

    // The base URL last handed to the HTTP manager.
    const std::string& BaseServerUrl() const { return _baseServerUrl; }
    int32_t CurrentServerEnv() const { return _currentServerEnv; }
    std::string TestServerUrl() const;

    void ApplySavedServerEnv();
    void ToggleServerEnvironment();
    void SwitchToOfficial();
    void SwitchToTest();
    void SetServerUrl(std::string baseUrl);
    void UpdateTestMaskVisibility();
    // A first touch began this frame.
    static bool IsTapPressed();
    static Runtime::Vector2 GetTapPosition();

    // ---- resource bundles ----
    static constexpr std::string_view MANIFEST_FILE = "list.json";
    // Beside the downloaded list.json while a damaged download waits to be fetched again.
    static constexpr std::string_view REFETCH_MARKER = "list.json.refetch";
    // In the shipped folder: bundle names (one a line, "#" comments) no download may replace.
    static constexpr std::string_view SHIPPED_ONLY_FILE = "SHIPPED_ONLY";
    static constexpr std::string_view RESOURCE_ERROR_TEXT = "resource error";
    static constexpr int DOWNLOAD_ATTEMPTS = 6;

    // From the resource-version request; absent until it succeeds.
    std::optional<std::string> resourceVersion;
    std::string nowResourceUrl;
    // Of the manifest at hand.
    Runtime::DottedVersion nowResVersion = *Runtime::DottedVersion::Parse("0.0.0");
    std::optional<Runtime::BundleManifest> nowBundleList;
    std::optional<Runtime::BundleManifest> newBundleList;

    // Checks every downloaded bundle against the downloaded list.json (size and MD5, streamed):
    // a copy that fails is deleted, the list then names the shipped copy (or nothing) in its
    // place, and the next update fetches it again whatever the cloud's version.
    void HealDownloadedBundles();
    // Fetches the cloud's manifest and the changed bundles when the cloud's version is newer, or
    // when a healed download waits to be fetched again.
    Runtime::Task<> UpdateBundlesWhenNewer();
    Runtime::Task<> GetNewBundle();
    Runtime::Task<> CheckAndCleanOutdatedResources();
    void CleanLocalAssetBundleFiles();
    Runtime::Task<std::optional<std::string>> ReadShippedTextFile(std::filesystem::path filePath);
    Runtime::Task<> GetNowBundleList();
    Runtime::Task<> GetBundleList();
    Runtime::Task<> UpdateResources();
    std::vector<Runtime::BundleManifestEntry> GetUpdateList() const;
    static int64_t CalculateUpdateSize(const std::vector<Runtime::BundleManifestEntry>& updateList);
    // progressCallback(done, total) after each file: bytes by the entries' sizes, or files when
    // the sizes add up to nothing.
    Runtime::Task<bool> DownloadUpdateFiles(std::vector<Runtime::BundleManifestEntry> updateList,
                                            std::function<void(int64_t, int64_t)> progressCallback);
    // The file appears at savePath only once its digest matches; a good copy there survives a bad download.
    Runtime::Task<bool> DownloadSingleFile(std::string url, std::filesystem::path savePath,
                                           std::string expectedMd5);
    void SaveNewBundleList();

    // ---- start-up steps (the sequence is AppStartup's) ----
    void InitializeNetworkManagers();
    // Fetches the cloud's manifest and the changed bundles when the cloud's version is newer.

protected:
    void Awake() override;
    // Asks for the bundles of its platform from now on.
    void Start() override;
    // The server switch gesture.
    void Update() override;

private:
    // Hands the call to the HTTP manager; without one the call fails at once.
    template <typename T, typename Send> static Runtime::Task<HttpResponse<T>> Forward(Send send) {
        auto* http = HttpRequestManager::Instance();
        if (!http)
            return NoManager<T>();
        return send(*http);
    }
    template <typename T> static Runtime::Task<HttpResponse<T>> NoManager() {
        co_return HttpResponse<T>::Failure(std::string(NO_HTTP_MANAGER_TEXT), 0);
    }
    // The regular files directly in the cache folder.
    std::vector<std::filesystem::path> CachedFiles() const;

    // Creation steps of the start-up: folders, saved server environment, frame rate.
    void PrepareStartup();
    void CheckBackdoorTap();

    std::string _baseServerUrl;
    int32_t _currentServerEnv = EnvOfficial;

    static inline Runtime::WeakRef<NetworkCtrl> _instance;
};

} // namespace Zove::Network
