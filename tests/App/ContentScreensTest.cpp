#include "App/ContentRig.h"
#include "UI/Pages/Ranking/RankPageCtrl.h"
#include "UI/Pages/Safetylearning/SafetylearningPageCtrl.h"
#include "UI/Pages/Safetylearning/SafetylearningQuestion.h"
#include "UI/Pages/Safetylearning/SafetylearningTestPage.h"
#include "UI/Pages/VideoPage/VideoPageCtrl.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace {

using namespace Zove::UI::Pages;
using Zove::UI::UIManager;
using Json = nlohmann::json;

// The content pages drawn in both languages: every text fits, and the pictures are kept.
class ContentScreens : public ContentRig, public ::testing::WithParamInterface<int> {
protected:
    // The parameter picks the file suffix: "rank-daily" is saved as content-rank-daily-zh.png for
    // 0 and content-rank-daily-en.png for 1.
    void Shoot(const std::string& name) { ShootPage("content", name, GetParam() != 0); }
};

TEST_P(ContentScreens, ExamSteps) {
    const std::string video = PutVideo("exam/intro.mp4");
    // The first entry carries just the video addresses; the question itself is the second entry,
    // pushed below.
    Json list = Json::array({{{"id", 100}, {"videoUrl", video}, {"videoUrlEn", video}}});
    list.push_back({{"id", 1},
                    {"questionContent", "设备工作时，可以直视激光发射口吗？"},
                    {"questionContentEn", "May you look into the laser opening while the device works?"},
                    {"correctAnswer", "B"},
                    {"options",
                     {{{"id", 1},
                       {"optionLabel", "A"},
                       {"optionContent", "可以，激光很弱"},
                       {"optionContentEn", "Yes, the laser is weak"},
                       {"isCorrect", false},
                       {"explanation", "任何时候都不要直视激光。"},
                       {"explanationEn", "Never look into the laser."}},
                      {{"id", 2},
                       {"optionLabel", "B"},
                       {"optionContent", "不可以"},
                       {"optionContentEn", "No"},
                       {"isCorrect", true}}}}});
    server.State().SetQuestions(list);
    ASSERT_TRUE(OpenSignedIn(false, false, GetParam()));
    // The account was signed in with the exam not completed, so the home page's connect action has
    // to lead to the exam.
    Page()->ConnectDevice();
    auto* exam = WaitPage<SafetylearningPageCtrl>();
    ASSERT_NE(exam, nullptr);
    Shoot("exam-intro");
    exam->ShowVideoPage();
    Shoot("exam-video");
    exam->ShowTestPage();
    Settle(5);
    Shoot("exam-question");
    auto* q = exam->testPage->currentQuestion.Get();
    ASSERT_NE(q, nullptr);
    // The first button belongs to option A while the correct answer is B, so submitting it brings
    // up the explanation of a wrong answer.
    Tap(*q->answerButtons[0].Get());
    Tap(exam->testPage->submitButton->GetObject());
    Shoot("exam-wrong");
    exam->ShowFinishPage();
    Shoot("exam-finish");
    exam->BackAction();
    Shoot("exam-leave");
}

TEST_P(ContentScreens, Leaderboard) {
    Json top = Json::array();
    const char* names[] = {"蚊子克星", "Night Watch",    "小区守护者", "Anna",
                           "李雷",     "Harbour Lights", "王芳",       "Ken"};
    const char* countries[] = {"CN", "US", "CN", "DE", "CN", "GB", "CN", "JP"};
    // Counts fall by 97 a rank, from 1280 down to 601, so the user's own 96 at rank 27 fits below
    // them.
    for (int i = 0; i < 8; ++i)
        top.push_back({{"rank", i + 1},
                       {"nickname", names[i]},
                       {"kill_count", 1280 - i * 97},
                       {"country_code", countries[i]},
                       {"avatar", ""}});
    Json reply = {
        {"code", 200},
        {"data",
         {{"top_list", top},
          {"my_rank", {{"rank", 27}, {"nickname", "Ann"}, {"kill_count", 96}, {"country_code", "CN"}}}}}};
    // This reply replaces the cloud's own leaderboard, so it has to be in place before the page
    // asks for it.
    server.Faults().Add("GET", "/api/v1/stats/device/leaderboard",
                        ZoveCloud::FaultAction::Reply(200, reply.dump()));
    ASSERT_TRUE(OpenSignedIn(true, true, GetParam()));
    ASSERT_NE(OpenPage<RankPageCtrl>(UIManager::PageName::rankPage), nullptr);
    Shoot("rank-daily");
}

TEST_P(ContentScreens, RecordsAndVideos) {
    // The minutes run back from 50 to 17, and the two figures grow to 92.25 and 4.65, which gives
    // rows of differing text widths.
    for (int i = 0; i < 12; ++i)
        server.State().AddKillRecord(MAC, fmt::format("2026-07-01T21:{:02}:07Z", 50 - i * 3), 12.5 + i * 7.25,
                                     0.8 + i * 0.35);
    const std::string clip = PutVideo("clips/clip.mp4");
    for (int i = 0; i < 3; ++i)
        server.State().AddVideo(MAC, clip, "cover", fmt::format("2026-07-0{}T20:15:00Z", i + 1));
    ASSERT_TRUE(OpenSignedIn(true, true, GetParam()));
    auto* page = OpenPage<VideoPageCtrl>(UIManager::PageName::videoPage);
    ASSERT_NE(page, nullptr);
    Shoot("video-kills");
    Tap(*page->changeTypeButtons[1].Get());
    Shoot("video-videos");
    Tap(*page->videoList[0].Get());
    Shoot("video-player");
}

TEST_P(ContentScreens, EmptyRecords) {
    // With no device on the account there is nothing to list, which brings up the page's empty
    // state.
    ASSERT_TRUE(OpenSignedIn(false, true, GetParam()));
    ASSERT_NE(OpenPage<VideoPageCtrl>(UIManager::PageName::videoPage), nullptr);
    Shoot("video-empty");
}

// OpenSignedIn stores this value plus one as LanguageType, so 0 and 1 become 1 and 2.
INSTANTIATE_TEST_SUITE_P(Languages, ContentScreens, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "English" : "Chinese"; });

} // namespace
