#include "Platform/Http/HttpClient.h"

#include "Platform/Http/HttpTransfer.h"
#include "Runtime/Application.h"
#include "Runtime/Log.h"

#include <algorithm>
#include <exception>

namespace Platform {

namespace {

const Runtime::Logger log("HttpClient");

// Lives in the application's hook list; when the application goes, the client hooks anew.
struct HookToken {
    HookToken() = default;
    HookToken(const HookToken&) = delete;
    HookToken& operator=(const HookToken&) = delete;
    std::weak_ptr<bool> hooked;
    ~HookToken() {
        if (auto flag = hooked.lock()) *flag = false;
    }
};

} // namespace

HttpClient& HttpClient::Main() {
    static HttpClient client;
    return client;
}

HttpClient::HttpClient() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    _multi = curl_multi_init();
}

HttpClient::~HttpClient() {
    for (const auto& t : _active) {
        if (t->Easy()) curl_multi_remove_handle(_multi, t->Easy());
        t->Abort("shut down");
    }
    _active.clear();
    curl_multi_cleanup(_multi);
}

void HttpClient::HookIntoFrameLoop() {
    if (*_hooked) return;
    auto* app = Runtime::Application::Current();
    if (!app) return;
    *_hooked = true;
    auto token = std::make_shared<HookToken>();
    token->hooked = _hooked;
    app->AddFrameStartHook([this, token] { Pump(); });
}

std::shared_ptr<HttpTransfer> HttpClient::Start(HttpRequestSpec spec) {
    auto transfer = std::make_shared<HttpTransfer>(std::move(spec));
    if (!transfer->Open()) return transfer;
    if (curl_multi_add_handle(_multi, transfer->Easy()) != CURLM_OK) {
        transfer->Abort("cannot start the request");
        return transfer;
    }
    _active.push_back(transfer);
    HookIntoFrameLoop();
    return transfer;
}

void HttpClient::Remove(HttpTransfer* transfer) {
    std::erase_if(_active, [&](const std::shared_ptr<HttpTransfer>& t) { return t.get() == transfer; });
}

void HttpClient::Abort(const std::shared_ptr<HttpTransfer>& transfer, const std::string& reason) {
    if (!transfer || transfer->done) return;
    if (transfer->Easy()) curl_multi_remove_handle(_multi, transfer->Easy());
    transfer->Abort(reason);
    Remove(transfer.get());
}

void HttpClient::Pump() {
    if (_active.empty()) return;
    // One look at all sockets first: a frame with nothing to read, write or time out costs a
    // single poll instead of libcurl's pass over every transfer.
    long dueInMs = -1;
    curl_multi_timeout(_multi, &dueInMs);
    if (dueInMs != 0) {
        int ready = 0;
        if (curl_multi_wait(_multi, nullptr, 0, 0, &ready) == CURLM_OK && ready == 0) return;
    }
    int running = 0;
    curl_multi_perform(_multi, &running);

    std::vector<std::shared_ptr<HttpTransfer>> finished;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(_multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* easy = msg->easy_handle;
        const CURLcode code = msg->data.result;
        auto it = std::find_if(_active.begin(), _active.end(),
                               [&](const std::shared_ptr<HttpTransfer>& t) { return t->Easy() == easy; });
        curl_multi_remove_handle(_multi, easy);
        if (it == _active.end()) continue;
        auto transfer = *it;
        if (transfer->EndHop(code) == HttpTransfer::HopEnd::Redirected &&
            curl_multi_add_handle(_multi, transfer->Easy()) == CURLM_OK) {
            continue;
        }
        if (!transfer->done) transfer->Abort("cannot follow the redirect");
        finished.push_back(transfer);
    }
    for (const auto& t : finished) Remove(t.get());

    // Receivers may start or drop requests, so they run on a snapshot, outside libcurl's pass.
    auto snapshot = _active;
    snapshot.insert(snapshot.end(), finished.begin(), finished.end());
    for (const auto& t : snapshot) {
        bool keepGoing = true;
        try {
            keepGoing = t->DeliverStream();
        } catch (const std::exception& e) {
            log.Error("stream receiver failed: {}", e.what());
            keepGoing = false;
        }
        if (!keepGoing) Abort(t, "stopped by the receiver");
    }
}

void HttpClient::Wait(int timeoutMs) {
    if (_active.empty()) return;
    curl_multi_poll(_multi, nullptr, 0, timeoutMs, nullptr);
}

} // namespace Platform
