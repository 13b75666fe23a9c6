#pragma once

#include "cloud/CloudState.h"
#include "cloud/Router.h"

namespace ZoveCloud {

// Kill records, videos, the charts' counts and heat map, and the leaderboard.
class StatsApi {
public:
    explicit StatsApi(CloudState& state) : _state(state) {}
    void Register(Router& router);

    static constexpr std::size_t MAX_RECORDS_PER_UPLOAD = 500;

private:
    ApiReply UploadRecords(const ApiCall& call);
    ApiReply Records(const ApiCall& call);
    ApiReply Videos(const ApiCall& call);
    ApiReply Heatmap(const ApiCall& call);
    ApiReply KillCount(const ApiCall& call);
    ApiReply Leaderboard(const ApiCall& call);

    CloudState& _state;
};

} // namespace ZoveCloud
