#pragma once

#include "Platform/Http/HttpRequestSpec.h"

#include <curl/curl.h>

#include <memory>
#include <string>
#include <vector>

namespace Platform {

class HttpTransfer;

// libcurl's multi interface on the main thread: every request is one easy handle, and the
// whole set is pumped once per frame (a frame-start hook of the current application, put in
// place by the first request). Callbacks and stream chunks are handed over after libcurl's pass,
// never from inside it.
class HttpClient {
public:
    static HttpClient& Main();

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    std::shared_ptr<HttpTransfer> Start(HttpRequestSpec spec);
    void Abort(const std::shared_ptr<HttpTransfer>& transfer, const std::string& reason);

    // One non-blocking pass: moves data, ends finished requests, follows redirects, feeds streams.
    void Pump();
    // Waits up to `timeoutMs` for socket activity (bench and tools that run no frame loop).
    void Wait(int timeoutMs);
    size_t ActiveCount() const { return _active.size(); }

private:
    void HookIntoFrameLoop();
    void Remove(HttpTransfer* transfer);

    CURLM* _multi = nullptr;
    std::vector<std::shared_ptr<HttpTransfer>> _active;
    // Cleared when the application that runs our hook goes away.
    std::shared_ptr<bool> _hooked = std::make_shared<bool>(false);
};

} // namespace Platform
