#pragma once

#include "cloud/CloudState.h"
#include "cloud/Router.h"

namespace ZoveCloud {

// The user's profile, the safety exam and the feedback form.
class UserApi {
public:
    explicit UserApi(CloudState& state) : _state(state) {}
    void Register(Router& router);

private:
    ApiReply CountryCode(const ApiCall& call);
    ApiReply UnitSystem(const ApiCall& call);
    ApiReply Username(const ApiCall& call);
    ApiReply Avatar(const ApiCall& call);
    ApiReply Questions(const ApiCall& call);
    ApiReply ExamCompletion(const ApiCall& call);
    ApiReply SubmitFeedback(const ApiCall& call);

    CloudState& _state;
};

} // namespace ZoveCloud
