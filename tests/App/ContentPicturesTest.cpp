#include "App/SelfRig.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/Mask.h"
#include "UI/Pages/Ranking/RankPageCtrl.h"
#include "UI/Pages/SelfPage/SelfPage.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

namespace {

using Zove::UI::UIManager;
using Zove::UI::Pages::RankPageCtrl;

// The pictures the content pages load, some from the cloud and some from another host.
class ContentPictures : public SelfRig {
protected:
    // A flat picture on the other host; its address.
    std::string PutElsewhere(const std::string& path) {
        Runtime::Texture2D picture(8, 8);
        picture.Fill({90, 90, 200, 255});
        const auto png = picture.EncodeToPNG();
        return cdn.State().PutFile(path, std::string(png.begin(), png.end()), "image/png");
    }
    static nlohmann::json Entry(int rank, const std::string& avatar) {
        return {{"rank", rank},
                {"nickname", "user" + std::to_string(rank)},
                {"avatar", avatar},
                {"kill_count", 100 - rank},
                {"country_code", "CN"}};
    }

    ZoveCloud::CloudServer cdn;
};

} // namespace

TEST_F(ContentPictures, NoPictureCarriesTheSessionTokenToAnyHost) {
    ASSERT_GT(cdn.Start(), 0);
    avatarUrl = PutElsewhere("avatars/ann.png");
    const std::string podiumFar = PutElsewhere("avatars/first.png");
    const std::string podiumNear = PutPicture("avatars/second.png", {200, 60, 60, 255});
    const std::string mineFar = PutElsewhere("avatars/mine.png");
    const nlohmann::json board = {
        {"code", 200},
        {"message", "ok"},
        {"data",
         {{"top_list", {Entry(1, podiumFar), Entry(2, podiumNear)}}, {"my_rank", Entry(7, mineFar)}}}};
    server.Faults().Add("GET", "/api/v1/stats/device/leaderboard",
                        ZoveCloud::FaultAction::Reply(200, board.dump()));

    auto* centre = OpenCentre();
    ASSERT_NE(centre, nullptr);
    ASSERT_TRUE(StepUntil([&] { return !centre->avatarMask->showMaskGraphic; }, 100));
    auto* ranks = OpenPage<RankPageCtrl>(UIManager::PageName::rankPage);
    ASSERT_NE(ranks, nullptr);
    // The pictures' requests have reached their hosts; a load may still be under way when the
    // app closes.
    ASSERT_TRUE(StepUntil(
        [&] {
            return cdn.Requests().Count("GET", "/files/avatars/first.png") > 0 &&
                   cdn.Requests().Count("GET", "/files/avatars/mine.png") > 0 &&
                   server.Requests().Count("GET", "/files/avatars/second.png") > 0;
        },
        300));

    // Pictures go out with no header of the session at all, so the cloud's own are no exception.
    struct Case {
        const char* what;
        ZoveCloud::CloudServer& host;
        const char* path;
    };
    const Case cases[] = {
        {"user centre avatar on another host", cdn, "/files/avatars/ann.png"},
        {"podium avatar on another host", cdn, "/files/avatars/first.png"},
        {"podium avatar on the cloud", server, "/files/avatars/second.png"},
        {"own row avatar on another host", cdn, "/files/avatars/mine.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto asked = c.host.Requests().Matching("GET", c.path);
        ASSERT_FALSE(asked.empty()) << "the picture was loaded";
        for (const auto& r : asked)
            EXPECT_FALSE(r.HasHeader("token"));
    }
}
