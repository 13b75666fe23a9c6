/*
 * Drives the ranking page against a scripted cloud and reads the result from the page's own
 * widgets. A test queues a reply with Script, then opens the page or taps a tab, which sends the
 * request that takes the reply. The order matters: a reply queued after the tap would miss its
 * request. The first test walks one page through full, short, error and dropped replies, each step
 * building on what the last one left on screen. The second checks that a slow picture cannot land
 * on a row filled again since.
 */
#include "App/ContentRig.h"
#include "Network/NetworkCtrl.h"
#include "Runtime/Render/Texture2D.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/Sprite.h"
#include "UI/Pages/Ranking/RankPageCtrl.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using namespace Zove::UI::Pages;
using Zove::UI::UIManager;
using Json = nlohmann::json;

constexpr const char* BOARD = "/api/v1/stats/device/leaderboard";

Json Entry(int rank, const std::string& name, int kills, const std::string& country = "CN",
           const std::string& avatar = "") {
    return {{"rank", rank},
            {"nickname", name},
            {"avatar", avatar},
            {"kill_count", kills},
            {"country_code", country}};
}

// Ranks run from 1 and the kills are 100 less the rank, so user1 has 99. Passing nullptr for
// `mine` sends my_rank as a JSON null.
Json Board(int entries, Json mine) {
    Json top = Json::array();
    for (int i = 1; i <= entries; ++i)
        top.push_back(Entry(i, "user" + std::to_string(i), 100 - i));
    return {{"code", 200}, {"message", "ok"}, {"data", {{"top_list", top}, {"my_rank", mine}}}};
}

class Leaderboard : public ContentRig {
protected:
    RankPageCtrl* Open() { return OpenPage<RankPageCtrl>(UIManager::PageName::rankPage); }
    void Script(const Json& reply) {
        server.Faults().Add("GET", BOARD, ZoveCloud::FaultAction::Reply(200, reply.dump()));
    }
    // A flat picture served by the stand-in cloud.
    std::string PutPicture(const std::string& path, uint8_t grey) {
        Runtime::Texture2D picture(8, 8);
        picture.Fill({grey, grey, grey, 255});
        const auto png = picture.EncodeToPNG();
        return server.State().PutFile(path, std::string(png.begin(), png.end()), "image/png");
    }
    // Counts the podium places switched on; each place adds 0 or 1.
    static size_t Shown(const RankPageCtrl& page) {
        size_t n = 0;
        for (auto& item : page.top3Rank)
            n += item->GetObject().ActiveSelf();
        return n;
    }
};

TEST_F(Leaderboard, FillsThePodiumRowsAndOwnPlaceAndReplacesThemOnEachReply) {
    ASSERT_TRUE(OpenSignedIn(true));
    Script(Board(10, Entry(0, "me", 0, "")));
    auto* page = Open();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(server.Requests().Matching("GET", BOARD).front().Param("time_type"), "daily");
    EXPECT_EQ(Shown(*page), 3u);
    // Ten entries split into three on the podium and seven rows, so the first row is rank 4.
    EXPECT_EQ(page->rankItems.size(), 7u);
    EXPECT_EQ(page->top3Rank[0]->nameText->text, "user1");
    EXPECT_EQ(page->top3Rank[0]->countText->text, "99");
    EXPECT_EQ(page->top3Rank[0]->country->text, "China");
    EXPECT_EQ(page->rankItems[0]->rankText->text, "4");
    EXPECT_EQ(page->selfRank->rankText->text, "--") << "rank 0 is no place";
    EXPECT_EQ(page->selfRank->country->text, "--") << "an empty country";

    // Cumulative: its selected look and the other three unselected ones.
    Script(Board(5, Entry(3, "me", 12, "ZZ")));
    Tap(*page->GetObject().Find("Content/Tabs/Tab3"));
    EXPECT_EQ(server.Requests().Matching("GET", BOARD).back().Param("time_type"), "cumulative");
    // Entries 0 to 3 are the selected looks and 4 to 7 the unselected looks of the same tabs. With
    // tab 3 chosen, 3 shows, 7 hides, and 4, 5 and 6 show.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(page->changeTypeBtns[i]->ActiveSelf(), i == 3 || (i >= 4 && i != 7)) << i;
    EXPECT_EQ(page->rankItems.size(), 2u) << "the rows of the earlier reply are gone";
    EXPECT_EQ(page->selfRank->rankText->text, "3");
    EXPECT_EQ(page->selfRank->country->text, "") << "a code missing from the country list";

    Script(Board(2, nullptr));
    Tap(*page->GetObject().Find("Content/Tabs/Tab1"));
    // Two entries leave the third place empty. It has to be hidden, or user3 of the reply before
    // would still stand there.
    EXPECT_EQ(Shown(*page), 2u);
    EXPECT_FALSE(page->top3Rank[2]->GetObject().ActiveSelf());
    EXPECT_TRUE(page->rankItems.empty());
    EXPECT_EQ(page->selfRank->rankText->text, "3") << "a reply without my_rank leaves the own row";

    // An error code keeps the lists; a failed exchange toasts.
    server.Faults().Add("GET", BOARD, ZoveCloud::FaultAction::Reply(200, R"({"code":500,"message":"busy"})"));
    // The HTTP status of this reply is 200, so only the code in its body tells the page that it
    // failed.
    Tap(*page->GetObject().Find("Content/Tabs/Tab2"));
    EXPECT_EQ(Shown(*page), 2u);
    // Four drops are queued, so that a repeated attempt at the request fails too and does not get
    // a normal answer.
    server.Faults().Add("GET", BOARD, std::vector<ZoveCloud::FaultAction>(4, ZoveCloud::FaultAction::Drop()));
    Tap(*page->GetObject().Find("Content/Tabs/Tab0"));
    StepUntil([&] { return ToastCount("Network error, please try again") > 0; }, 3000);
    EXPECT_GE(ToastCount("Network error, please try again"), 1);
    EXPECT_EQ(Shown(*page), 2u);

    driver.PressBack();
    StepUntil([] { return Page() != nullptr; }, 3000);
    EXPECT_NE(Page(), nullptr);
}

TEST_F(Leaderboard, AnAvatarThatArrivesAfterALaterReplyIsNotShown) {
    const std::string slow = PutPicture("avatars/slow.png", 40);
    const std::string quick = PutPicture("avatars/quick.png", 200);
    ASSERT_TRUE(OpenSignedIn(true));
    Json first = Board(1, nullptr);
    first["data"]["top_list"][0]["avatar"] = slow;
    Script(first);
    // Only the picture is held back. The board replies come at once, so the second fill overtakes
    // the first one's avatar.
    server.Faults().Add("GET", "/files/avatars/slow.png",
                        ZoveCloud::FaultAction::Delay(std::chrono::milliseconds(400)));
    auto* page = Open();
    ASSERT_NE(page, nullptr);
    auto* item = page->top3Rank[0].Get();
    // The placeholder is noted before the second reply, to compare with once both pictures are in.
    const auto placeholder = item->normalAvatar;

    Json second = Board(1, Entry(1, "me", 3, "CN", quick));
    Script(second); // no avatar for the podium: its placeholder stays
    Tap(*page->GetObject().Find("Content/Tabs/Tab1"));
    // Both pictures arrive: the quick one for the own row, then the slow one of the first reply.
    auto* network = Zove::Network::NetworkCtrl::Instance();
    StepUntil([&] { return page->selfRank->avatar->sprite != page->selfRank->normalAvatar; }, 300);
    // The cache holding the slow picture shows that it did arrive. Without this wait the check
    // below would pass simply because nothing had come yet.
    StepUntil([&] { return network->IsImageCached(slow); }, 300);
    // Leaves time for whatever the arrival sets off to reach the row before it is looked at.
    Settle(10);
    EXPECT_EQ(item->avatar->sprite, placeholder) << "the earlier fill's late picture is dropped";
    ASSERT_NE(page->selfRank->avatar->sprite, nullptr);
    // The counterpart of the check above: a picture that belongs to the current fill is put on
    // screen.
    EXPECT_NE(page->selfRank->avatar->sprite, page->selfRank->normalAvatar) << "its own picture arrived";
}

} // namespace
