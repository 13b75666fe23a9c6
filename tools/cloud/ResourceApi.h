#pragma once

#include "cloud/CloudState.h"
#include "cloud/Router.h"

#include <optional>
#include <string>
#include <string_view>

namespace ZoveCloud {

// The resource version, the bundle manifest and bundle files, and the plain files behind
// picture, video and firmware addresses.
class ResourceApi {
public:
    explicit ResourceApi(CloudState& state) : _state(state) {}
    void Register(Router& router);

    // A relative name of plain segments: no "." or "..", no empty segment, no backslash or NUL.
    static bool IsSafeName(std::string_view name);

private:
    ApiReply BundleVersion(const ApiCall& call);
    ApiReply BundleFile(const ApiCall& call);
    ApiReply PlainFile(const ApiCall& call);
    // The manifest text: the one set by tests, else list.json of the bundle folder.
    std::optional<std::string> Manifest(const CloudData& d) const;

    CloudState& _state;
};

} // namespace ZoveCloud
