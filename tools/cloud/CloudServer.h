#pragma once

#include "cloud/CloudState.h"
#include "cloud/FaultScript.h"
#include "cloud/RequestLog.h"
#include "cloud/Router.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace ZoveCloud {

class LoopbackServer;
class AuthApi;
class DeviceApi;
class StatsApi;
class OtaApi;
class MessageApi;
class UserApi;
class ResourceApi;

// The stand-in cloud: the cloud API on 127.0.0.1, answered from in-memory state, with every
// request logged and per-path fault scripts. Every reply closes its connection.
class CloudServer {
public:
    CloudServer();
    ~CloudServer();
    CloudServer(const CloudServer&) = delete;
    CloudServer& operator=(const CloudServer&) = delete;

    // Listens on the given port, or on a free one for 0; gives the port, or 0 when it cannot listen.
    int Start(int port = 0);
    void Stop();

    int Port() const { return _port; }
    std::string BaseUrl() const; // "http://127.0.0.1:<port>"

    CloudState& State() { return _state; }
    FaultScript& Faults() { return _faults; }
    RequestLog& Requests() { return _requests; }

private:
    struct Exchange;

    void Handle(Exchange& exchange);
    ApiReply Dispatch(const Exchange& exchange);
    void Respond(Exchange& exchange, const FaultAction* fault);
    void Write(Exchange& exchange, ApiReply reply, const FaultAction* fault);
    // Waits unless the server stops first; false when it stopped.
    bool Pause(std::chrono::milliseconds wait);

    CloudState _state;
    FaultScript _faults;
    RequestLog _requests;
    Router _router;
    std::unique_ptr<AuthApi> _auth;
    std::unique_ptr<DeviceApi> _devices;
    std::unique_ptr<StatsApi> _stats;
    std::unique_ptr<OtaApi> _ota;
    std::unique_ptr<MessageApi> _messages;
    std::unique_ptr<UserApi> _users;
    std::unique_ptr<ResourceApi> _resources;

    std::unique_ptr<LoopbackServer> _server;
    std::thread _thread;
    int _port = 0;

    std::mutex _stopMutex;
    std::condition_variable _stopped;
    bool _stopping = false;
};

} // namespace ZoveCloud
