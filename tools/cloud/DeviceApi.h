#pragma once

#include "cloud/CloudState.h"
#include "cloud/Router.h"

#include <functional>
#include <string>

namespace ZoveCloud {

// Devices: binding, sharing, settings, fingerprints, schedules, online state and the command relay.
class DeviceApi {
public:
    explicit DeviceApi(CloudState& state) : _state(state) {}
    void Register(Router& router);

private:
    enum class Need { User, Owner };
    using DeviceWork = std::function<ApiReply(CloudData&, Device&)>;
    // Runs work on the named device when the signed-in user may use it (or owns it).
    ApiReply OnDevice(const ApiCall& call, const std::string& mac, Need need, const DeviceWork& work);

    ApiReply Bind(const ApiCall& call);
    ApiReply Command(const ApiCall& call);
    ApiReply GetConfig(const ApiCall& call);
    ApiReply PutConfig(const ApiCall& call);
    using DeviceList = nlohmann::json Device::*;
    ApiReply GetList(const ApiCall& call, DeviceList list);
    ApiReply PutList(const ApiCall& call, const char* bodyKey, DeviceList list);
    ApiReply Online(const ApiCall& call);
    ApiReply Rename(const ApiCall& call);
    ApiReply Reset(const ApiCall& call);
    ApiReply Share(const ApiCall& call);
    ApiReply Unshare(const ApiCall& call);
    ApiReply SharedUsers(const ApiCall& call);
    ApiReply Stats(const ApiCall& call);
    ApiReply Top(const ApiCall& call);
    ApiReply UserList(const ApiCall& call);

    CloudState& _state;
};

} // namespace ZoveCloud
