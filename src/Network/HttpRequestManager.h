#pragma once

#include "Core/DownloadProgress.h"
#include "Network/HttpMethod.h"
#include "Network/HttpRequestConfig.h"
#include "Network/HttpResponse.h"
#include "Network/JsonCodec.h"
#include "Network/NetworkStateManager.h"
#include "Network/SSEDownloadHandler.h"
#include "Platform/Http/HttpBody.h"
#include "Platform/Http/HttpFields.h"
#include "Platform/Http/HttpForm.h"
#include "Platform/Http/HttpRequest.h"
#include "Platform/Http/HttpRequestSpec.h"
#include "Platform/Http/MultipartEncoder.h"
#include "Platform/Http/MultipartSection.h"
#include "Platform/Http/ReplyLimits.h"
#include "Runtime/Component.h"
#include "Runtime/Event.h"
#include "Runtime/Log.h"
#include "Runtime/SingleInstance.h"
#include "Runtime/Task.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Zove::Network {

// The app's HTTP client for the cloud: base URL, global headers and default options, the JSON
// verbs with retries and back-off, forms, downloads and event streams. Everything runs on the
// main thread: each attempt is one request of the platform client, looked at once a frame;
// time limits and waits run on the runtime clock.
class HttpRequestManager : public Runtime::Component, public Runtime::SingleInstance<HttpRequestManager> {
public:
    using ResponseIntercept = std::function<Runtime::Task<std::string>(std::string)>;
    using ProgressCallback = std::function<void(const DownloadProgress&)>;
    using TextCallback = std::function<void(const std::string&)>;

    // Goes only to the cloud's own scheme, host and port, redirects included.
    static constexpr std::string_view CREDENTIAL_HEADER = "token";
    static constexpr std::string_view NOT_CONNECTED_TEXT = "网络未连接";
    static constexpr std::string_view EXCEPTION_PREFIX = "请求异常: ";
    static constexpr std::string_view DOWNLOAD_EXCEPTION_PREFIX = "下载异常: ";
    static constexpr std::string_view RETRIES_EXHAUSTED_TEXT = "请求失败，已重试所有次数";
    static constexpr std::string_view TIMEOUT_TEXT = "Request timeout";
    static constexpr double SSE_TIMEOUT_SECONDS = 600.0;
    // Back-off stops growing here (the base delay itself is never cut).
    static constexpr int64_t MAX_RETRY_DELAY_MS = 60000;

    // Server base URL without trailing "/"; written unchanged here, trimmed by SetBaseUrl.
    std::string BaseUrl;
    // Bounds of JSON replies, downloads (firmware images) and event-stream lines and events.
    Platform::ReplyLimits Limits;

    void SetBaseUrl(std::string_view baseUrl);
    // Replaces an earlier value of the same key in place; order is kept.
    void AddGlobalHeader(std::string key, std::string value);
    void RemoveGlobalHeader(std::string_view key);
    void ClearGlobalHeaders() { _globalHeaders.clear(); }
    const Platform::HttpFields& GlobalHeaders() const { return _globalHeaders; }
    // Keeps the record itself: later changes to it apply to later calls.
    void SetDefaultConfig(std::shared_ptr<HttpRequestConfig> config);
    const std::shared_ptr<HttpRequestConfig>& DefaultConfig() const { return _defaultConfig; }
    // Reply texts pass through the handlers, in order, before decoding (JSON verbs only).
    [[nodiscard]] Runtime::Subscription AddResponseIntercept(ResponseIntercept handler);

    // ---- JSON verbs ----
    template <typename T = std::string>
    Runtime::Task<HttpResponse<T>> Get(std::string url,
                                       std::optional<Platform::HttpFields> queryParams = std::nullopt,
                                       std::optional<HttpRequestConfig> config = std::nullopt) {
        return SendRequest<T>(BuildUrl(url, queryParams), HttpMethod::GET, std::nullopt, std::move(config),
                              std::nullopt);
    }

    template <typename T = std::string, typename D = std::nullptr_t>
    Runtime::Task<HttpResponse<T>> Post(std::string url, const D& data = nullptr,
                                        std::optional<HttpRequestConfig> config = std::nullopt) {
        return SendRequest<T>(std::move(url), HttpMethod::POST, WriteBody(data), std::move(config),
                              std::nullopt);
    }

    template <typename T = std::string, typename D = std::nullptr_t>
    Runtime::Task<HttpResponse<T>> Put(std::string url, const D& data = nullptr,
                                       std::optional<HttpRequestConfig> config = std::nullopt) {
        return SendRequest<T>(std::move(url), HttpMethod::PUT, WriteBody(data), std::move(config),
                              std::nullopt);
    }

    // A DELETE without body and without content type.
    template <typename T = std::string>
    Runtime::Task<HttpResponse<T>> Delete(std::string url,
                                          std::optional<HttpRequestConfig> config = std::nullopt) {
        return SendRequest<T>(std::move(url), HttpMethod::DELETE, std::nullopt, std::move(config),
                              std::nullopt);
    }

    // A DELETE whose body is `data` written field by field (none when absent).
    template <typename T, typename D>
    requires(!std::is_same_v<std::remove_cvref_t<D>, HttpRequestConfig> &&
             !std::is_same_v<std::remove_cvref_t<D>, std::optional<HttpRequestConfig>>)
        Runtime::Task<HttpResponse<T>> Delete(std::string url, const D& data,
                                              std::optional<HttpRequestConfig> config = std::nullopt) {
        return SendRequest<T>(std::move(url), HttpMethod::DELETE, WriteBody(data), std::move(config),
                              std::nullopt);
    }

    // ---- forms ----
    template <typename T = std::string>
    Runtime::Task<HttpResponse<T>> PostForm(std::string url, const Platform::HttpForm& formData,
                                            std::optional<HttpRequestConfig> config = std::nullopt) {
        return SendRequestWithForm<T>(std::move(url), HttpMethod::POST, formData, std::move(config));
    }
    template <typename T = std::string>
    Runtime::Task<HttpResponse<T>> PutForm(std::string url, const Platform::HttpForm& form,
                                           std::optional<HttpRequestConfig> config = std::nullopt) {
        return SendRequestWithForm<T>(std::move(url), HttpMethod::PUT, form, std::move(config));
    }
    template <typename T = std::string>
    Runtime::Task<HttpResponse<T>> PostFormData(std::string url,
                                                const std::vector<Platform::MultipartSection>& formData,
                                                std::optional<HttpRequestConfig> config = std::nullopt) {
        return SendRequestWithFormData<T>(std::move(url), HttpMethod::POST, formData, std::move(config));
    }
    template <typename T = std::string>
    Runtime::Task<HttpResponse<T>>
    SendRequestWithForm(std::string url, HttpMethod method, const Platform::HttpForm& form,
                        std::optional<HttpRequestConfig> config = std::nullopt) {
        return SendFormBody<T>(std::move(url), method, form.Encode(), std::move(config));
    }
    template <typename T = std::string>
    Runtime::Task<HttpResponse<T>>
    SendRequestWithFormData(std::string url, HttpMethod method,
                            const std::vector<Platform::MultipartSection>& formData,
                            std::optional<HttpRequestConfig> config = std::nullopt) {
        return SendFormBody<T>(std::move(url), method, Platform::MultipartEncoder::Encode(formData),
                               std::move(config));
    }

    // ---- downloads and event streams ----
    // One attempt; `url` is used as given. The time-out is an inactivity limit: the download
    // fails only when no byte arrives for that long. The file appears only once complete.
    Runtime::Task<HttpResponse<std::string>>
    DownloadFile(std::string url, std::string savePath, ProgressCallback onProgress = nullptr,
                 std::optional<HttpRequestConfig> config = std::nullopt);
    // A routine that follows the stream until the server closes it, it fails, or 600 s pass.
    Runtime::Task<> StartSSE(std::string url, std::optional<Platform::HttpFields> queryParams = std::nullopt,
                             std::optional<Platform::HttpFields> headers = std::nullopt,
                             TextCallback onEventData = nullptr, TextCallback onError = nullptr);

    // ---- the pipeline ----
    template <typename T>
    Runtime::Task<HttpResponse<T>>
    SendRequest(std::string url, HttpMethod method, std::optional<std::string> data,
                std::optional<HttpRequestConfig> config, std::optional<std::string> contentType) {
        static_assert(IsText<T> || JsonCodec<T>::CAN_READ, "no JSON reader for the reply type");
        AttemptPlan plan{GetFullUrl(url),     method, std::move(data), std::move(contentType),
                         MergeConfig(config), false};
        if (auto* network = NetworkStateManager::Instance(); network && !network->IsConnected()) {
            co_return HttpResponse<T>::Failure(std::string(NOT_CONNECTED_TEXT), 0);
        }
        Exchange exchange = co_await RunAttempts(std::move(plan));
        co_return Complete<T>(std::move(exchange), false);
    }

    HttpRequestConfig MergeConfig(const std::optional<HttpRequestConfig>& custom) const;
    std::string GetFullUrl(std::string_view url) const;
    std::string BuildUrl(std::string_view url, const std::optional<Platform::HttpFields>& queryParams) const;
    // The request of one attempt: verb, body and content type, before headers.
    Platform::HttpRequestSpec CreateWebRequest(const std::string& url, HttpMethod method,
                                               const std::optional<std::string>& data,
                                               const std::optional<std::string>& contentType) const;
    // Global headers, then the per-call ones; a later value of a name replaces an earlier one.
    // A form's own content type (with its boundary) is kept when `keepContentType` is set.
    void AddHeadersToRequest(Platform::HttpRequestSpec& request,
                             const std::optional<Platform::HttpFields>& customHeaders,
                             bool keepContentType = false) const;
    static Platform::HttpFields GetResponseHeaders(const Platform::HttpRequest& request);
    // No reply (0), 408 and every status from 500 on.
    static bool ShouldRetry(int64_t status);
    // The wait before retry number `retryCount` (from 1), in milliseconds.
    static int64_t RetryDelay(const HttpRequestConfig& config, int retryCount);

protected:
    void Awake() override;

private:
    template <typename T> static constexpr bool IsText = std::is_same_v<T, std::string>;

    struct AttemptPlan {
        std::string fullUrl;
        HttpMethod method;
        std::optional<std::string> data;
        std::optional<std::string> contentType;
        HttpRequestConfig config;
        // A form body: its content type stays, nothing is logged, no reply hook.
        bool form = false;
    };

    struct Exchange {
        bool completed = false;
        int64_t status = 0;
        std::string text;
        Platform::HttpFields headers;
        int64_t elapsedMs = 0;
        std::string error;
    };

    Runtime::Task<Exchange> RunAttempts(AttemptPlan plan);
    Runtime::Task<Exchange> Intercept(Exchange exchange);

    template <typename T>
    Runtime::Task<HttpResponse<T>> SendFormBody(std::string url, HttpMethod method, Platform::HttpBody body,
                                                std::optional<HttpRequestConfig> config) {
        static_assert(IsText<T> || JsonCodec<T>::CAN_READ, "no JSON reader for the reply type");
        const HttpMethod verb = method == HttpMethod::PUT ? HttpMethod::PUT : HttpMethod::POST;
        AttemptPlan plan{GetFullUrl(url),     verb, std::move(body.bytes), std::move(body.contentType),
                         MergeConfig(config), true};
        Exchange exchange = co_await RunAttempts(std::move(plan));
        co_return Complete<T>(std::move(exchange), true);
    }

    template <typename D> static std::optional<std::string> WriteBody(const D& data) {
        using V = std::remove_cvref_t<D>;
        if constexpr (std::is_same_v<V, std::nullptr_t> || std::is_same_v<V, std::nullopt_t>) {
            return std::nullopt;
        } else if constexpr (requires {
                                 data.has_value();
                                 *data;
                             }) {
            if (!data.has_value())
                return std::nullopt;
            return WriteBody(*data);
        } else {
            return JsonCodec<V>::Write(data);
        }
    }

    template <typename T> HttpResponse<T> Complete(Exchange exchange, bool fieldsOnly) const {
        if (!exchange.completed)
            return HttpResponse<T>::Failure(std::move(exchange.error), exchange.status);
        std::optional<T> data;
        std::string error;
        // A 2xx reply was carried out by the server: a body we cannot read is reported, not sent again.
        if (!Decode<T>(exchange.text, fieldsOnly, data, error)) {
            return HttpResponse<T>::Failure(std::string(EXCEPTION_PREFIX) + error, 0);
        }
        auto response = HttpResponse<T>::Success(std::move(data), exchange.status);
        response.RawResponse = std::move(exchange.text);
        if (!fieldsOnly)
            response.Headers = std::move(exchange.headers);
        response.ElapsedMilliseconds = exchange.elapsedMs;
        return response;
    }

    template <typename T>
    bool Decode(const std::string& text, bool fieldsOnly, std::optional<T>& out, std::string& error) const {
        if constexpr (IsText<T>) {
            out = text;
            return true;
        } else {
            if (text.empty()) {
                out.reset();
                return true;
            }
            const nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
            T record{};
            if (fieldsOnly) {
                if (!value.is_discarded() && JsonCodec<T>::ReadFields(value, record, error)) {
                    out = std::move(record);
                    return true;
                }
                if (value.is_discarded())
                    error = std::string(NOT_JSON_TEXT);
                return false;
            }
            std::string strictError(NOT_JSON_TEXT);
            if (!value.is_discarded() && JsonCodec<T>::Read(value, record, strictError)) {
                out = std::move(record);
                return true;
            }
            LogDecodeWarning(true, strictError);
            record = T{};
            std::string fieldsError(NOT_JSON_TEXT);
            if (!value.is_discarded() && JsonCodec<T>::ReadFields(value, record, fieldsError)) {
                out = std::move(record);
                return true;
            }
            LogDecodeWarning(false, fieldsError);
            if constexpr (std::is_same_v<T, nlohmann::json>) {
                out = nlohmann::json(text);
                return true;
            } else {
                error = std::string(TYPE_ERROR_TEXT);
                return false;
            }
        }
    }

    static constexpr std::string_view NOT_JSON_TEXT = "the reply is not JSON";
    static constexpr std::string_view TYPE_ERROR_TEXT =
        "the reply text cannot be converted to the reply type";

    void LogDecodeWarning(bool strictStage, const std::string& reason) const;
    std::vector<Platform::HttpHeader> MergeHeaders(std::vector<Platform::HttpHeader> start,
                                                   const std::optional<Platform::HttpFields>& customHeaders,
                                                   bool keepContentType) const;
    const std::string& CredentialOrigin() const;

    Platform::HttpFields _globalHeaders;
    // The origin of `_originOf`, kept because BaseUrl seldom changes and every request needs it.
    mutable std::string _originOf;
    mutable std::string _origin;
    std::shared_ptr<HttpRequestConfig> _defaultConfig = std::make_shared<HttpRequestConfig>();
    struct InterceptEntry {
        int id;
        ResponseIntercept handler;
    };
    std::shared_ptr<std::vector<InterceptEntry>> _intercepts =
        std::make_shared<std::vector<InterceptEntry>>();
    int _nextInterceptId = 1;
};

} // namespace Zove::Network
