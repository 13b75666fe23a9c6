/*
 * Runs HTTP transfers on one background thread and exchanges work with the main thread through two
 * queues under one mutex. Start and Abort queue commands; Run carries them out, drives libcurl and
 * queues handovers; Pump then delivers stream bytes and publishes results. _active belongs to the
 * main thread and _running to the transfer thread, so neither list needs the lock.
 */
#include "Platform/Http/HttpClient.h"

#include "Platform/Http/HttpTransfer.h"
#include "Runtime/Application.h"
#include "Runtime/Log.h"

#include <algorithm>
#include <chrono>
#include <exception>

namespace Platform {

namespace {

const Runtime::Logger log("HttpClient");

// Longest sleep of the transfer thread without a wake-up or socket activity (libcurl's own
// timers shorten it).
constexpr int IDLE_POLL_MS = 1000;

// Lives in the application's hook list; when the application goes, the client hooks anew.
struct HookToken {
    HookToken() = default;
    HookToken(const HookToken&) = delete;
    HookToken& operator=(const HookToken&) = delete;
    // Weak, because the application's hook list may outlive the client and its flag.
    std::weak_ptr<bool> hooked;
    ~HookToken() {
        if (auto flag = hooked.lock())
            *flag = false;
    }
};

} // namespace

HttpClient& HttpClient::Main() {
    static HttpClient client;
    return client;
}

HttpClient::HttpClient() {
    if (!_curl)
        return;
    _multi = _curl->multi_init();
    _thread = std::thread([this] { Run(); });
}

HttpClient::~HttpClient() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    if (_multi)
        _curl->multi_wakeup(_multi);
    // The join comes before the cleanup: Run takes its remaining handles out of _multi as it ends,
    // and libcurl wants them out before multi_cleanup.
    if (_thread.joinable())
        _thread.join();
    for (const auto& t : _active)
        t->AbortPublished("shut down");
    _active.clear();
    if (_multi)
        _curl->multi_cleanup(_multi);
}

// Without a current application nothing is hooked and the next Start tries again; until then
// results arrive only through a direct call to Pump.
void HttpClient::HookIntoFrameLoop() {
    if (*_hooked)
        return;
    auto* app = Runtime::Application::Current();
    if (!app)
        return;
    *_hooked = true;
    auto token = std::make_shared<HookToken>();
    token->hooked = _hooked;
    app->AddFrameStartHook([this, token] { Pump(); });
}

void HttpClient::Send(Command command) {
    bool wake = false;
    {
        std::lock_guard lock(_mutex);
        _commands.push_back(std::move(command));
        // Three commands sent before the thread next drains the queue cost one wake-up.
        // RunCommands clears the flag in the same locked step that takes the commands, so a later
        // command wakes the thread again.
        wake = !_wakeQueued;
        _wakeQueued = true;
    }
    if (wake)
        _curl->multi_wakeup(_multi);
}

std::shared_ptr<HttpTransfer> HttpClient::Start(HttpRequestSpec spec) {
    auto transfer = std::make_shared<HttpTransfer>(std::move(spec), _handles);
    if (!_multi) {
        transfer->AbortPublished(_curl ? "cannot start the request" : "the HTTP library cannot be opened");
        return transfer;
    }
    // A transfer that cannot open is published here and never enters _active, so the caller gets a
    // request with its outcome already set.
    if (!transfer->Open()) {
        transfer->Publish();
        return transfer;
    }
    _active.push_back(transfer);
    Send({Command::Kind::Add, transfer, {}});
    HookIntoFrameLoop();
    return transfer;
}

void HttpClient::Remove(HttpTransfer* transfer) {
    std::erase_if(_active, [&](const std::shared_ptr<HttpTransfer>& t) { return t.get() == transfer; });
}

void HttpClient::Abort(const std::shared_ptr<HttpTransfer>& transfer, const std::string& reason) {
    // Makes a second abort, or one after the result was published, do nothing.
    if (!transfer || transfer->published.done)
        return;
    transfer->AbortPublished(reason);
    Remove(transfer.get());
    // The command shares ownership, so the transfer stays alive until the transfer thread has
    // taken its handle out of _multi, even if the owner drops it now.
    Send({Command::Kind::Remove, transfer, reason});
}

void HttpClient::Pump() {
    std::vector<Handover> batch;
    {
        std::lock_guard lock(_mutex);
        if (_handovers.empty())
            return;
        batch.swap(_handovers);
    }
    // Receivers may start or drop requests: they run here, on the main thread, outside the lock.
    for (auto& h : batch) {
        auto& t = h.transfer;
        if (t->published.done)
            continue; // aborted meanwhile
        bool keepGoing = true;
        try {
            // Runs for finished transfers too, before Publish, so the last stream bytes reach the
            // receiver before the owner sees the request as done.
            keepGoing = t->DeliverStream();
        } catch (const std::exception& e) {
            log.Error("stream receiver failed: {}", e.what());
            keepGoing = false;
        }
        if (h.kind == Handover::Kind::Finished) {
            t->Publish();
            Remove(t.get());
        } else if (!keepGoing) {
            Abort(t, "stopped by the receiver");
        }
    }
}

void HttpClient::Wait(int timeoutMs) {
    if (_active.empty())
        return;
    std::unique_lock lock(_mutex);
    // The predicate is checked first, so a handover already queued returns at once. Nothing is
    // delivered here; the caller still has to call Pump.
    _handedOver.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !_handovers.empty(); });
}

// --- the transfer thread ---------------------------------------------------------------------

void HttpClient::Run() {
    std::vector<Handover> out;
    for (;;) {
        {
            std::lock_guard lock(_mutex);
            if (_stopping)
                break;
        }
        RunCommands(out);
        int running = 0;
        _curl->multi_perform(_multi, &running);
        Collect(out);
        if (!out.empty()) {
            {
                std::lock_guard lock(_mutex);
                for (auto& h : out)
                    _handovers.push_back(std::move(h));
            }
            out.clear();
            _handedOver.notify_all();
        }
        // libcurl remembers a wake-up sent while nobody polls and ends the next poll at once, so a
        // command queued after RunCommands does not wait out the full sleep.
        _curl->multi_poll(_multi, nullptr, 0, IDLE_POLL_MS, nullptr);
    }
    for (const auto& t : _running) {
        if (t->Easy())
            _curl->multi_remove_handle(_multi, t->Easy());
        t->Abort("shut down");
    }
    _running.clear();
    std::lock_guard lock(_mutex);
    _commands.clear();
    _handovers.clear();
}

void HttpClient::RunCommands(std::vector<Handover>& out) {
    std::vector<Command> commands;
    {
        std::lock_guard lock(_mutex);
        commands.swap(_commands);
        _wakeQueued = false;
    }
    for (auto& c : commands) {
        auto& t = c.transfer;
        if (c.kind == Command::Kind::Add) {
            // A handle that cannot be added still goes back as Finished, so Pump publishes the
            // failure and clears it from _active.
            if (_curl->multi_add_handle(_multi, t->Easy()) != CURLM_OK) {
                t->Abort("cannot start the request");
                out.push_back({Handover::Kind::Finished, t});
                continue;
            }
            _running.push_back(t);
            continue;
        }
        auto it = std::find(_running.begin(), _running.end(), t);
        if (it == _running.end())
            continue; // finished before the abort arrived
        if (t->Easy())
            _curl->multi_remove_handle(_multi, t->Easy());
        t->Abort(c.reason);
        _running.erase(it);
    }
}

void HttpClient::Collect(std::vector<Handover>& out) {
    int left = 0;
    while (CURLMsg* msg = _curl->multi_info_read(_multi, &left)) {
        if (msg->msg != CURLMSG_DONE)
            continue;
        CURL* easy = msg->easy_handle;
        // Copied now because libcurl's message is no longer valid once its handle is removed
        // below.
        const CURLcode code = msg->data.result;
        auto it = std::find_if(_running.begin(), _running.end(),
                               [&](const std::shared_ptr<HttpTransfer>& t) { return t->Easy() == easy; });
        _curl->multi_remove_handle(_multi, easy);
        if (it == _running.end())
            continue;
        auto transfer = *it;
        // A redirect puts the transfer's handle back for the next hop; the transfer stays in
        // _running and nothing is handed over yet.
        if (transfer->EndHop(code) == HttpTransfer::HopEnd::Redirected &&
            _curl->multi_add_handle(_multi, transfer->Easy()) == CURLM_OK) {
            continue;
        }
        if (!transfer->own.done)
            transfer->Abort("cannot follow the redirect");
        _running.erase(std::find(_running.begin(), _running.end(), transfer));
        out.push_back({Handover::Kind::Finished, transfer});
    }
    // Transfers finished in this pass have already left _running, so no Stream handover follows
    // their Finished one.
    for (const auto& t : _running)
        if (t->TakeStreamSignal())
            out.push_back({Handover::Kind::Stream, t});
}

} // namespace Platform
