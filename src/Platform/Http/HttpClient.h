#pragma once

#include "Platform/Http/Curl.h"
#include "Platform/Http/EasyHandlePool.h"
#include "Platform/Http/HttpRequestSpec.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Platform {

class HttpTransfer;

// libcurl's multi interface on a thread of its own: every request is one easy handle, moved by
// curl_multi_poll as soon as its sockets allow, and woken for new work. Finished transfers and
// stream bytes are handed to the main thread, which takes them once a frame (a frame-start hook
// of the current application, put in place by the first request), so a request costs its
// network time plus at most one frame. Start, Abort, Pump and the results are main-thread only.
class HttpClient {
public:
    static HttpClient& Main();

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    std::shared_ptr<HttpTransfer> Start(HttpRequestSpec spec);
    // Ends the request at once for its owner; the transfer thread lets go of it meanwhile.
    void Abort(const std::shared_ptr<HttpTransfer>& transfer, const std::string& reason);

    // Takes what the transfer thread handed over: results, stream bytes to the receivers.
    void Pump();
    // Waits up to `timeoutMs` for something to hand over (bench and tools that run no frame loop).
    void Wait(int timeoutMs);
    // Requests started and not yet handed back (or aborted).
    size_t ActiveCount() const { return _active.size(); }

private:
    struct Command {
        enum class Kind { Add, Remove } kind;
        std::shared_ptr<HttpTransfer> transfer;
        std::string reason;
    };
    struct Handover {
        enum class Kind { Finished, Stream } kind;
        std::shared_ptr<HttpTransfer> transfer;
    };

    void HookIntoFrameLoop();
    void Send(Command command);
    void Remove(HttpTransfer* transfer);
    // The transfer thread.
    void Run();
    void RunCommands(std::vector<Handover>& out);
    void Collect(std::vector<Handover>& out);

    // Null when libcurl is missing: every request then fails at its start.
    const Curl* _curl = Curl::Api();
    CURLM* _multi = nullptr;
    std::shared_ptr<EasyHandlePool> _handles = std::make_shared<EasyHandlePool>();
    std::vector<std::shared_ptr<HttpTransfer>> _active; // main thread

    std::mutex _mutex;
    std::condition_variable _handedOver;
    std::vector<Command> _commands;
    // A wake-up is on its way for the commands waiting: later ones ride along.
    bool _wakeQueued = false;
    std::vector<Handover> _handovers;
    bool _stopping = false;

    std::vector<std::shared_ptr<HttpTransfer>> _running; // transfer thread
    std::thread _thread;
    // Cleared when the application that runs our hook goes away.
    std::shared_ptr<bool> _hooked = std::make_shared<bool>(false);
};

} // namespace Platform
