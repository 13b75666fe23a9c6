#pragma once

#include "cloud/CloudState.h"
#include "cloud/Router.h"

namespace ZoveCloud {

// Firmware: the latest release, pushing it to a device over its WiFi, and the push's progress stream.
class OtaApi {
public:
    explicit OtaApi(CloudState& state) : _state(state) {}
    void Register(Router& router);

private:
    ApiReply Latest(const ApiCall& call);
    ApiReply Push(const ApiCall& call);
    ApiReply Progress(const ApiCall& call);

    CloudState& _state;
};

} // namespace ZoveCloud
