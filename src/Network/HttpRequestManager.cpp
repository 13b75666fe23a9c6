/*
 * Sends HTTP requests through the platform transport, as coroutines that look at the transfer once
 * a frame. RunAttempts builds a request, waits for it and repeats failures that may pass; a
 * success that is not a form goes on to Intercept, whose handlers can rewrite the body.
 * DownloadFile and StartSSE make a single attempt and bypass those handlers. All three paths share
 * the global headers, the credential origin and the size limits, and read them when a request is
 * built, so a change does not touch a request already started.
 */
#include "Network/HttpRequestManager.h"

#include "Platform/Http/UrlText.h"
#include "Runtime/Object.h"
#include "Runtime/Scheduler.h"
#include "Runtime/Time.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <exception>
#include <stdexcept>

namespace Zove::Network {

namespace {

const Runtime::Logger log("HttpRequestManager");

// Ignores case, so "token" and "Token" are one header. The unsigned parameters matter because
// std::tolower is undefined for negative values other than EOF.
bool SameHeaderName(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

const char* MethodText(HttpMethod method) {
    switch (method) {
    case HttpMethod::POST:
        return "POST";
    case HttpMethod::PUT:
        return "PUT";
    case HttpMethod::DELETE:
        return "DELETE";
    default:
        return "GET";
    }
}

int64_t ElapsedMs(double started) {
    // Rounds to the nearest millisecond: 1.2346 s becomes 1235.
    return static_cast<int64_t>(std::llround((Runtime::Time::time() - started) * 1000.0));
}

// A limit of 0 or less is no limit of our own (the transport's connect and stall limits remain),
// not an attempt that ends before it starts.
bool TimedOut(double started, double limitSeconds) {
    // The epsilon counts a difference that rounding leaves just under the limit as reached.
    return limitSeconds > 0 && Runtime::Time::time() - started + Runtime::Time::EPSILON >= limitSeconds;
}

// The whole text must parse: "1024" gives 1024, while empty text, "12a" or a number too large for
// 64 bits gives 0.
int64_t ParseLength(std::string_view text) {
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty() ? value : 0;
}

} // namespace

void HttpRequestManager::Awake() {
    // If registration is refused, the whole owning object is destroyed, not just this component.
    if (!RegisterInstance(this))
        Runtime::Object::Destroy(&GetObject());
}

void HttpRequestManager::SetBaseUrl(std::string_view baseUrl) {
    while (!baseUrl.empty() && baseUrl.back() == '/')
        baseUrl.remove_suffix(1);
    BaseUrl = std::string(baseUrl);
}

void HttpRequestManager::AddGlobalHeader(std::string key, std::string value) {
    // Keys match exactly here, case included. Two spellings of one name are both stored, and
    // MergeHeaders then lets the later one win.
    for (auto& [k, v] : _globalHeaders) {
        if (k == key) {
            v = std::move(value);
            return;
        }
    }
    _globalHeaders.emplace_back(std::move(key), std::move(value));
}

void HttpRequestManager::RemoveGlobalHeader(std::string_view key) {
    std::erase_if(_globalHeaders, [&](const auto& h) { return h.first == key; });
}

void HttpRequestManager::SetDefaultConfig(std::shared_ptr<HttpRequestConfig> config) {
    // Null brings back the built-in defaults, so MergeConfig can dereference the pointer
    // unchecked. The object is shared, not copied: later changes made through the caller's pointer
    // apply to later merges.
    _defaultConfig = config ? std::move(config) : std::make_shared<HttpRequestConfig>();
}

Runtime::Subscription HttpRequestManager::AddResponseIntercept(ResponseIntercept handler) {
    const int id = _nextInterceptId++;
    _intercepts->push_back({id, std::move(handler)});
    // The weak pointer lets the subscription outlive the manager; removal then does nothing.
    // Removal goes by id because positions in the list shift.
    std::weak_ptr<std::vector<InterceptEntry>> weak = _intercepts;
    return Runtime::Subscription([weak, id] {
        if (auto list = weak.lock())
            std::erase_if(*list, [id](const InterceptEntry& e) { return e.id == id; });
    });
}

// Zero means "not set" for the times but is a real choice for MaxRetries. Over defaults of 10 s
// and 3 retries, a custom 0 and 0 gives 10 s and no retry.
HttpRequestConfig HttpRequestManager::MergeConfig(const std::optional<HttpRequestConfig>& custom) const {
    const HttpRequestConfig& defaults = *_defaultConfig;
    if (!custom)
        return defaults;
    HttpRequestConfig merged;
    merged.Timeout = custom->Timeout > 0 ? custom->Timeout : defaults.Timeout;
    merged.MaxRetries = custom->MaxRetries >= 0 ? custom->MaxRetries : defaults.MaxRetries;
    merged.RetryDelayMs = custom->RetryDelayMs > 0 ? custom->RetryDelayMs : defaults.RetryDelayMs;
    // An empty list counts as given and hides the default headers; only an absent one falls back.
    // HttpRequestConfig starts with an empty list, so a caller must reset Headers to get the
    // defaults.
    merged.Headers = custom->Headers ? custom->Headers : defaults.Headers;
    merged.CacheDuration = custom->CacheDuration > 0 ? custom->CacheDuration : defaults.CacheDuration;
    // The two flags and the priority have no "not set" value, so the caller's are taken as they
    // are.
    merged.UseExponentialBackoff = custom->UseExponentialBackoff;
    merged.Priority = custom->Priority;
    merged.EnableCache = custom->EnableCache;
    return merged;
}

std::string HttpRequestManager::GetFullUrl(std::string_view url) const {
    // Full addresses pass unchanged. With no base URL a bare path does too, and RunAttempts then
    // rejects it.
    if (BaseUrl.empty() || url.starts_with("http://") || url.starts_with("https://"))
        return std::string(url);
    while (!url.empty() && url.front() == '/')
        url.remove_prefix(1);
    return BaseUrl + "/" + std::string(url);
}

std::string HttpRequestManager::BuildUrl(std::string_view url,
                                         const std::optional<Platform::HttpFields>& queryParams) const {
    std::string full = GetFullUrl(url);
    if (!queryParams || queryParams->empty())
        return full;
    // A URL that already has a query is extended: "/a?x=1" with y=2 becomes "/a?x=1&y=2".
    full += full.find('?') != std::string::npos ? '&' : '?';
    full += Platform::UrlText::EncodePairs(*queryParams);
    return full;
}

const std::string& HttpRequestManager::CredentialOrigin() const {
    // BaseUrl is a public field: compared, not trusted to go through SetBaseUrl.
    if (_origin.empty() || _originOf != BaseUrl) {
        // The origin is cached beside the BaseUrl it came from, and both must change together. An
        // empty origin is worked out again on the next call.
        _origin = Platform::UrlText::Origin(BaseUrl);
        _originOf = BaseUrl;
    }
    return _origin;
}

Platform::HttpRequestSpec
HttpRequestManager::CreateWebRequest(const std::string& url, HttpMethod method,
                                     const std::optional<std::string>& data,
                                     const std::optional<std::string>& contentType) const {
    Platform::HttpRequestSpec spec;
    spec.url = url;
    spec.method = MethodText(method);
    spec.credentialOrigin = CredentialOrigin();
    const std::string type = contentType.value_or("application/json");
    // POST and PUT get a body, if need be an empty one, and a Content-Type. DELETE gets them only
    // with data to send; for the remaining methods the data is ignored.
    switch (method) {
    case HttpMethod::POST:
    case HttpMethod::PUT:
        spec.body = data.value_or(std::string());
        spec.headers.push_back({"Content-Type", type, false});
        break;
    case HttpMethod::DELETE:
        if (data && !data->empty()) {
            spec.body = *data;
            spec.headers.push_back({"Content-Type", type, false});
        }
        break;
    default:
        break;
    }
    return spec;
}

// Later sources replace earlier ones in place: first the headers already on the request, then the
// global ones, then the custom ones. A global "token: a" and a custom "Token: b" thus leave one
// header with value b.
std::vector<Platform::HttpHeader>
HttpRequestManager::MergeHeaders(std::vector<Platform::HttpHeader> headers,
                                 const std::optional<Platform::HttpFields>& customHeaders,
                                 bool keepContentType) const {
    auto set = [&](const std::string& name, const std::string& value) {
        // A multipart Content-Type names the boundary that separates the parts, so replacing it
        // would make the form unreadable to the server.
        if (keepContentType && SameHeaderName(name, "Content-Type"))
            return;
        // The mark follows the header's name, not its source, so a credential passed as a custom
        // header is bound like a global one.
        const bool bound = SameHeaderName(name, CREDENTIAL_HEADER);
        for (auto& h : headers) {
            if (SameHeaderName(h.name, name)) {
                h.value = value;
                h.originBound = bound;
                return;
            }
        }
        headers.push_back({name, value, bound});
    };
    for (const auto& [name, value] : _globalHeaders)
        set(name, value);
    if (customHeaders) {
        for (const auto& [name, value] : *customHeaders)
            set(name, value);
    }
    return headers;
}

void HttpRequestManager::AddHeadersToRequest(Platform::HttpRequestSpec& request,
                                             const std::optional<Platform::HttpFields>& customHeaders,
                                             bool keepContentType) const {
    request.headers = MergeHeaders(std::move(request.headers), customHeaders, keepContentType);
}

Platform::HttpFields HttpRequestManager::GetResponseHeaders(const Platform::HttpRequest& request) {
    return request.ResponseHeaders();
}

bool HttpRequestManager::ShouldRetry(int64_t status) {
    // Status 0 means no HTTP status is available, 408 is a request timeout, and from 500 up the
    // server failed. Other 4xx replies, 429 included, are final.
    return status == 0 || status == 408 || status >= 500;
}

int64_t HttpRequestManager::RetryDelay(const HttpRequestConfig& config, int retryCount) {
    const int64_t base = std::max<int64_t>(config.RetryDelayMs, 0);
    if (!config.UseExponentialBackoff)
        return base;
    // A base of 1000 ms gives 1000, 2000 and 4000 for retries 1 to 3, until the cap applies; a
    // base above the cap is kept. Limiting the exponent to 30 keeps the shifted 32-bit base within
    // 64 bits.
    const int exponent = std::clamp(retryCount - 1, 0, 30);
    return std::min(base << exponent, std::max(base, MAX_RETRY_DELAY_MS));
}

void HttpRequestManager::LogDecodeWarning(bool strictStage, const std::string& reason) const {
    if (strictStage) {
        log.Warning("JSON反序列化失败，改用字段读取: {}", reason);
    } else {
        log.Warning("字段读取也失败: {}", reason);
    }
}

Runtime::Task<HttpRequestManager::Exchange> HttpRequestManager::RunAttempts(AttemptPlan plan) {
    // Refers into plan, which is taken by value and so lives in the coroutine frame across every
    // wait.
    const HttpRequestConfig& config = plan.config;
    const std::string shownUrl = Platform::UrlText::Redact(plan.fullUrl);
    int retryCount = 0;
    // MaxRetries counts repeats, so 3 allows up to 4 attempts.
    while (retryCount <= config.MaxRetries) {
        const double started = Runtime::Time::time();
        // The error is carried out of the catch block because C++ does not allow co_await inside a
        // handler, and the back-off has to wait.
        std::optional<std::string> exception;
        Platform::HttpRequest request;
        try {
            // Not a web address (a path with no base URL, another scheme): no request can be made.
            if (!Platform::UrlText::IsHttp(plan.fullUrl))
                throw std::invalid_argument("invalid address: " + shownUrl);
            // Built anew for each attempt, since Start takes the spec by move.
            auto spec = CreateWebRequest(plan.fullUrl, plan.method, plan.data, plan.contentType);
            // Headers are read anew for every attempt: a token set during a back-off applies.
            AddHeadersToRequest(spec, config.Headers, plan.form);
            spec.maxBodyBytes = Limits.jsonReplyBytes;
            spec.limitName = "jsonReplyBytes";
            request = Platform::HttpRequest::Start(std::move(spec));
        } catch (const std::exception& e) {
            exception = e.what();
        }
        if (!exception) {
            while (!request.IsDone()) {
                // The limit covers one attempt; back-off waits do not count against it.
                if (TimedOut(started, config.Timeout)) {
                    request.Abort(std::string(TIMEOUT_TEXT));
                    break;
                }
                co_await Runtime::NextFrame();
            }
        }
        // Covers this attempt only, so the result leaves out earlier attempts and the waits
        // between them.
        const int64_t elapsed = ElapsedMs(started);
        if (!plan.form)
            log.Info("{}", shownUrl);

        if (!exception && request.Succeeded()) {
            Exchange done{true, request.Status(), request.Body(), GetResponseHeaders(request), elapsed, {}};
            // The reply is in done by now. The request is let go before the handlers run, as they
            // may suspend for long.
            request = {};
            if (plan.form)
                co_return done;
            co_return co_await Intercept(std::move(done));
        }

        if (!exception) {
            const int64_t status = request.Status();
            // A POST whose 2xx status arrived was carried out, even if its body was then cut off.
            const int64_t received = request.ReceivedStatus();
            const bool carriedOut = plan.method == HttpMethod::POST && received >= 200 && received < 300;
            // The same reply would come again.
            const bool tooLarge = request.LimitPassed();
            std::string error = request.ErrorText();
            // Everything needed from the request has been read above; clearing it keeps it from
            // being held through the back-off.
            request = {};
            // A 404 ends here at once, while a 503 is tried again until the retries run out.
            if (retryCount < config.MaxRetries && ShouldRetry(status) && !carriedOut && !tooLarge) {
                ++retryCount;
                const int64_t wait = RetryDelay(config, retryCount);
                if (!plan.form) {
                    log.Info("请求失败，{}ms后重试({}/{}): {}", wait, retryCount, config.MaxRetries,
                             shownUrl);
                }
                co_await Runtime::WaitSeconds(static_cast<double>(wait) / 1000.0);
                continue;
            }
            // The body of a failed reply is not passed on; callers get the status and the error
            // text.
            co_return Exchange{false, status, {}, {}, elapsed, std::move(error)};
        }

        // Exceptions come from building or starting the request, so there is no status to judge by
        // and they are retried whatever the method.
        if (retryCount < config.MaxRetries) {
            ++retryCount;
            const int64_t wait = RetryDelay(config, retryCount);
            if (!plan.form) {
                log.Info("请求异常，{}ms后重试({}/{}): {}", wait, retryCount, config.MaxRetries, *exception);
            }
            co_await Runtime::WaitSeconds(static_cast<double>(wait) / 1000.0);
            continue;
        }
        co_return Exchange{false, 0, {}, {}, elapsed, std::string(EXCEPTION_PREFIX) + *exception};
    }
    // Reached only with a negative MaxRetries, which the defaults can hold; otherwise each pass
    // returns or stays within the retry count.
    co_return Exchange{false, 0, {}, {}, 0, std::string(RETRIES_EXHAUSTED_TEXT)};
}

Runtime::Task<HttpRequestManager::Exchange> HttpRequestManager::Intercept(Exchange exchange) {
    // A snapshot: handlers may add or remove handlers.
    const auto handlers = *_intercepts;
    for (const auto& entry : handlers) {
        std::optional<std::string> failure;
        try {
            // Handlers run in the order they were added, each receiving the body the one before
            // returned. The first to throw ends the chain, and the result is then a failure with
            // status 0 although the server had answered.
            exchange.text = co_await entry.handler(std::move(exchange.text));
        } catch (const std::exception& e) {
            failure = e.what();
        }
        // The server has carried the request out: report, do not send again.
        if (failure)
            co_return Exchange{
                false, 0, {}, {}, exchange.elapsedMs, std::string(EXCEPTION_PREFIX) + *failure};
    }
    co_return exchange;
}

Runtime::Task<HttpResponse<std::string>>
HttpRequestManager::DownloadFile(std::string url, std::string savePath, ProgressCallback onProgress,
                                 std::optional<HttpRequestConfig> config) {
    // Only Timeout and Headers are used from the merged options; the retry settings have no effect
    // here.
    const HttpRequestConfig options = MergeConfig(config);
    const double started = Runtime::Time::time();
    std::optional<std::string> exception;
    Platform::HttpRequest request;
    try {
        Platform::HttpRequestSpec spec;
        // Used as given, without the base URL, so the caller must pass a full address.
        spec.url = url;
        spec.credentialOrigin = CredentialOrigin();
        spec.saveTo = savePath;
        spec.maxBodyBytes = Limits.firmwareBytes;
        spec.limitName = "firmwareBytes";
        AddHeadersToRequest(spec, options.Headers);
        request = Platform::HttpRequest::Start(std::move(spec));
        // Timeout limits silence here, not the whole download. With 10 s, a file may take minutes
        // as long as new bytes keep arriving less than 10 s apart.
        double lastActivity = started;
        int64_t lastBytes = 0;
        while (!request.IsDone()) {
            const int64_t bytes = request.BytesReceived();
            if (bytes != lastBytes) {
                lastBytes = bytes;
                lastActivity = Runtime::Time::time();
            } else if (TimedOut(lastActivity, options.Timeout)) {
                request.Abort(std::string(TIMEOUT_TEXT));
                break;
            }
            // Runs each waiting frame, even without new bytes, but not after the transfer ends, so
            // a final 100% report is not assured. An exception it throws ends the download as a
            // failure.
            if (onProgress) {
                DownloadProgress progress;
                progress.DownloadedBytes = bytes;
                // Stays 0 when the length cannot be parsed; a callback must check before dividing
                // by it.
                progress.TotalBytes = ParseLength(request.ResponseHeader("Content-Length"));
                onProgress(progress);
            }
            co_await Runtime::NextFrame();
        }
    } catch (const std::exception& e) {
        exception = e.what();
    }
    const int64_t elapsed = ElapsedMs(started);
    if (exception) {
        request = {};
        co_return HttpResponse<std::string>::Failure(std::string(DOWNLOAD_EXCEPTION_PREFIX) + *exception, 0);
    }
    if (request.Succeeded()) {
        // The response data is the path of the saved file, not its content.
        auto response = HttpResponse<std::string>::Success(savePath, request.Status());
        response.ElapsedMilliseconds = elapsed;
        co_return response;
    }
    // A local file problem is reported with status 0, so that it is not mistaken for the server's
    // answer.
    if (request.FileError()) {
        co_return HttpResponse<std::string>::Failure(
            std::string(DOWNLOAD_EXCEPTION_PREFIX) + request.ErrorText(), 0);
    }
    co_return HttpResponse<std::string>::Failure(request.ErrorText(), request.Status());
}

Runtime::Task<> HttpRequestManager::StartSSE(std::string url, std::optional<Platform::HttpFields> queryParams,
                                             std::optional<Platform::HttpFields> headers,
                                             TextCallback onEventData, TextCallback onError) {
    // Shared because the chunk callback belongs to the request, while the code after the loop
    // still reads the handler's error.
    auto handler = std::make_shared<SSEDownloadHandler>(std::move(onEventData), Limits);
    Platform::HttpRequestSpec spec;
    spec.url = BuildUrl(url, queryParams);
    spec.credentialOrigin = CredentialOrigin();
    spec.onChunk = [handler](std::string_view chunk) { return handler->ReceiveData(chunk); };
    // Quiet spells between events are normal; the whole stream is bounded below instead.
    spec.stallSeconds = 0;
    // Global headers and the given ones only; the default configuration's headers are not used for
    // streams.
    AddHeadersToRequest(spec, headers);
    Platform::HttpRequest request = Platform::HttpRequest::Start(std::move(spec));
    const double started = Runtime::Time::time();
    while (!request.IsDone()) {
        // Measured from the start, so even a stream that still delivers events is ended at this
        // limit.
        if (TimedOut(started, SSE_TIMEOUT_SECONDS)) {
            request.Abort(std::string(TIMEOUT_TEXT));
            break;
        }
        co_await Runtime::NextFrame();
    }
    // An HTTP error status and a stream closed by the server end quietly.
    if (!handler->Error().empty()) {
        // The handler's own error takes precedence over the transport's, so onError is called at
        // most once.
        if (onError)
            onError(handler->Error());
    } else if (!request.Succeeded() && request.Status() == 0 && onError) {
        onError(request.ErrorText());
    }
}

} // namespace Zove::Network
