/*
 * Walks through the safety exam as a new user does: the home page's add-device action opens it,
 * then come introduction, video, test and finish. Each test puts a question list on the server,
 * signs in with the exam not yet completed and calls OpenExam(), after which WatchVideoAndStart()
 * must run before Answer() has a question to work on. Right answers are counted per question id
 * across series, and passing is reported to the server once. A fixed seed makes the question order
 * repeatable.
 */
#include "App/ContentRig.h"
#include "Runtime/UI/Button.h"
#include "UI/Components/WindowTipCtrl.h"
#include "UI/Pages/Safetylearning/SafetylearningPageCtrl.h"
#include "UI/Pages/Safetylearning/SafetylearningQuestion.h"
#include "UI/Pages/Safetylearning/SafetylearningTestPage.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using namespace Zove::UI::Pages;
using Zove::UI::UIManager;
using Json = nlohmann::json;

// The label must not be empty: its first character becomes the id, which the JSON library stores
// as a number, 65 for "A". With an explanation the English text reads "Because B"; without one
// both texts stay empty.
Json Option(const char* label, bool right, const char* explanation = "") {
    return {{"id", label[0]},
            {"optionLabel", label},
            {"optionContent", std::string("选项") + label},
            {"optionContentEn", std::string("Option ") + label},
            {"isCorrect", right},
            {"explanation", explanation},
            {"explanationEn", explanation[0] ? std::string("Because ") + label : std::string()}};
}

class SafetyExam : public ContentRig {
protected:
    void SetUp() override {
        ContentRig::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so without this check the
        // set-up would go on after it.
        if (HasFatalFailure())
            return;
        SafetylearningTestPage::SetSeedSource([] { return 7u; });
    }
    void TearDown() override {
        // The seed source is static and would otherwise carry over into tests that run later.
        SafetylearningTestPage::SetSeedSource(nullptr);
        ContentRig::TearDown();
    }

    // The introduction entry (with its video), a one-label and a two-label question.
    void SeedQuestions(bool withQuestions = true) {
        const std::string video = PutVideo("exam/intro.mp4");
        // Json::array keeps the outer list an array, while the inner list of pairs becomes an
        // object. This entry comes first because the exam reads its introduction from entry 0.
        Json list = Json::array({{{"id", 100},
                                  {"questionContent", "简介"},
                                  {"videoUrl", video},
                                  {"videoUrlEn", video},
                                  {"options", Json::array()}}});
        if (withQuestions) {
            list.push_back({{"id", 1},
                            {"questionContent", "激光工作时可以直视设备吗？"},
                            {"questionContentEn", "May you look into the device while it works?"},
                            {"correctAnswer", "A"},
                            {"videoUrl", ""},
                            {"options", {Option("A", true), Option("B", false, "激光会伤害眼睛")}}});
            // Two right options make this a multiple choice question. It has no videoUrl key at
            // all, where question 1 sends an empty one.
            list.push_back({{"id", 2},
                            {"questionContent", "哪些做法是安全的？"},
                            {"questionContentEn", "Which habits are safe?"},
                            {"correctAnswer", "AC"},
                            {"options", {Option("A", true), Option("B", false), Option("C", true)}}});
        }
        server.State().SetQuestions(list);
    }

    SafetylearningPageCtrl* OpenExam() {
        Page()->ConnectDevice();
        auto* exam = WaitPage<SafetylearningPageCtrl>();
        // WaitPage can come back empty. The page also exists before its questions have arrived,
        // hence the second wait.
        if (exam)
            StepUntil([exam] { return exam->questionsLoaded; }, 100);
        return exam;
    }

    SafetylearningTestPage* Test(SafetylearningPageCtrl* exam) { return exam->testPage.Get(); }
    // Looked up afresh for each use because the test page moves on to another question after an
    // answer. Gives null when there is no test page or no current question.
    SafetylearningQuestion* Question(SafetylearningPageCtrl* exam) {
        return Test(exam) ? Test(exam)->currentQuestion.Get() : nullptr;
    }

    // Watches the introductory video to its end and goes on to the test.
    void WatchVideoAndStart(SafetylearningPageCtrl* exam) {
        Tap(*exam->sonPages[0]->Find("Start"));
        // A failed ASSERT leaves only this helper; the calling test carries on and has to notice
        // through its own checks.
        ASSERT_EQ(exam->nowPage, SafetylearningPageCtrl::Video);
        auto* video = exam->videoPage.Get();
        auto weak = video->videoCtrl;
        ASSERT_TRUE(UntilPrepared(weak));
        EXPECT_FALSE(video->nextButtons[1]->ActiveSelf()) << "the test opens only after the video";
        Tap(*weak->playButton.Get());
        // Plays in single steps, at most 60, and stops as soon as the button to the test appears.
        for (int i = 0; i < 60 && !video->nextButtons[1]->ActiveSelf(); ++i)
            PlayFrames(weak, 1);
        ASSERT_TRUE(video->nextButtons[1]->ActiveSelf());
        EXPECT_FALSE(video->nextButtons[0]->ActiveSelf());
        Tap(*video->nextButtons[1].Get());
        // Checks only that the video was left: with no questions to ask, the exam goes straight to
        // Finish instead of Test.
        ASSERT_NE(exam->nowPage, SafetylearningPageCtrl::Video);
    }

    // Taps the options with these labels, then submit.
    void Answer(SafetylearningPageCtrl* exam, const std::string& labels) {
        auto* q = Question(exam);
        ASSERT_NE(q, nullptr);
        // A label with no matching option is passed over without a message. If nothing was tapped
        // at all, the submit button stays hidden and the check below fails.
        for (char label : labels)
            for (auto& o : q->answerButtons)
                if (o->option.optionLabel == std::string(1, label))
                    Tap(*o.Get());
        ASSERT_TRUE(Test(exam)->submitButton->GetObject().ActiveSelf());
        Tap(Test(exam)->submitButton->GetObject());
    }

    std::string NumberText(SafetylearningPageCtrl* exam) {
        auto* q = Question(exam);
        return q && q->questionIndexText ? q->questionIndexText->text : "";
    }
};

TEST_F(SafetyExam, GateOpensTheExamAndATwoLabelQuestionCanBeAnsweredToCompletion) {
    SeedQuestions();
    ASSERT_TRUE(OpenSignedIn(false, false));
    ASSERT_FALSE(Zove::Managers::DataManager::Instance()->userInfo.exam_completed);
    auto* exam = OpenExam();
    ASSERT_NE(exam, nullptr) << "adding a device opens the exam first";
    ASSERT_EQ(exam->questions.size(), 3u);
    WatchVideoAndStart(exam);
    EXPECT_EQ(Test(exam)->questionBank.size(), 2u) << "the introduction entry is never asked";

    EXPECT_EQ(NumberText(exam), "Question 1");
    EXPECT_FALSE(Test(exam)->submitButton->GetObject().ActiveSelf()) << "nothing chosen yet";
    Answer(exam, "A");
    // The next question follows a right answer after a delay, which 1.2 seconds covers.
    StepSeconds(1.2);
    ASSERT_NE(Question(exam), nullptr);
    EXPECT_EQ(Question(exam)->question.id, 2);
    EXPECT_TRUE(Question(exam)->multiSelect);

    // Both right labels chosen: the options toggle instead of replacing each other.
    Answer(exam, "AC");
    // One right answer per question within one series is enough to finish.
    EXPECT_EQ(Test(exam)->correctCountMap[2], 1);
    StepSeconds(1.2);
    ASSERT_EQ(exam->nowPage, SafetylearningPageCtrl::Finish);
    Settle();
    EXPECT_EQ(Requests("POST", "/api/v1/exam/completion"), 1u);
    // Completion is checked on both sides, in the app's own user data and in the server's record.
    EXPECT_TRUE(Zove::Managers::DataManager::Instance()->userInfo.exam_completed);
    EXPECT_TRUE(server.State().User(userId)->examCompleted);

    // The finish screen is not tapped until the app is idle again.
    StepUntil([this] { return !Busy(); }, 300);
    Tap(*exam->sonPages[3]->Find("Connect"));
    StepUntil([] { return UIManager::Instance()->nowPageName == UIManager::PageName::connectDevicePage; },
              3000);
    EXPECT_EQ(UIManager::Instance()->nowPageName, UIManager::PageName::connectDevicePage);
}

TEST_F(SafetyExam, AWrongAnswerExplainsAndRestartsTheSeriesKeepingTheCounts) {
    SeedQuestions();
    ASSERT_TRUE(OpenSignedIn(false, false));
    auto* exam = OpenExam();
    ASSERT_NE(exam, nullptr);
    WatchVideoAndStart(exam);

    Answer(exam, "A"); // question 1 right once
    StepSeconds(1.2);
    Answer(exam, "B"); // question 2 wrong: only one of its right labels
    auto* test = Test(exam);
    ASSERT_TRUE(test->currentAnswerObj.Get());
    auto* answer = test->currentAnswerObj->GetComponent<SafetylearningAnswer>();
    EXPECT_EQ(answer->correctAnswerText->text, "Correct answer: A C");
    EXPECT_TRUE(test->nextButton->GetObject().ActiveSelf());
    // The queue is refilled as soon as the wrong answer is given, before Next is tapped: question
    // 1 is in it again although it was answered right.
    EXPECT_EQ(test->questionQueue.size(), 2u) << "the new series holds the whole bank";
    EXPECT_EQ(test->correctCountMap[1], 1);
    // Uses count() because reading with [] would insert a zero entry for question 2.
    EXPECT_EQ(test->correctCountMap.count(2), 0u);

    Tap(test->nextButton->GetObject());
    EXPECT_EQ(NumberText(exam), "Question 3") << "the number keeps counting across series";
    // The answer object goes away with Next, so the component pointer taken from it above must not
    // be used from here on.
    EXPECT_EQ(test->currentAnswerObj.Get(), nullptr);
    // Answer the series through, whatever its order.
    for (int asked = 0; asked < 2 && exam->nowPage == SafetylearningPageCtrl::Test; ++asked) {
        // The right labels come from the question itself, so the order does not matter. A missing
        // answer gives an empty string, which taps nothing and fails inside Answer().
        Answer(exam, Question(exam)->question.correctAnswer.value_or(""));
        StepSeconds(1.2);
    }
    // One from the first series and one from this one. Question 2 has only its single right
    // answer, so it alone stays in the bank.
    EXPECT_EQ(test->correctCountMap[1], 2);
    EXPECT_EQ(exam->nowPage, SafetylearningPageCtrl::Finish);
    EXPECT_EQ(test->questionBank.size(), 1u) << "question 1 retired after two right answers";
}

TEST_F(SafetyExam, WithoutQuestionsTheStartWaitsAndAListOfOnlyTheIntroductionPassesAtOnce) {
    server.State().SetQuestions(Json::array());
    ASSERT_TRUE(OpenSignedIn(false, false));
    auto* exam = OpenExam();
    ASSERT_NE(exam, nullptr);
    Tap(*exam->sonPages[0]->Find("Start"));
    EXPECT_EQ(exam->nowPage, SafetylearningPageCtrl::Introduction) << "no entry 0 to read";
    EXPECT_EQ(ToastCount("Could not load the questions"), 1);

    // Replaces the empty list on the server; the page sees it only after the explicit reload on
    // the next line.
    SeedQuestions(false);
    exam->LoadQuestions();
    Settle();
    ASSERT_EQ(exam->questions.size(), 1u);
    WatchVideoAndStart(exam);
    Settle();
    EXPECT_EQ(exam->nowPage, SafetylearningPageCtrl::Finish);
    EXPECT_EQ(Requests("POST", "/api/v1/exam/completion"), 1u);
}

TEST_F(SafetyExam, BackAsksFirstEvenOnTheFinishScreen) {
    // A list with only the introduction is the shortest way to the finish screen.
    SeedQuestions(false);
    ASSERT_TRUE(OpenSignedIn(false, false));
    auto* exam = OpenExam();
    ASSERT_NE(exam, nullptr);
    WatchVideoAndStart(exam);
    Settle();
    ASSERT_EQ(exam->nowPage, SafetylearningPageCtrl::Finish);
    driver.PressBack();
    Settle(2);
    ASSERT_TRUE(exam->backTip->GetObject().ActiveSelf());
    Tap(*exam->backTip->cancelButton.Get());
    EXPECT_FALSE(exam->backTip->GetObject().ActiveSelf());
    // The dialog was cancelled, so a second press has to bring it up again before it can be
    // confirmed.
    driver.PressBack();
    Settle(2);
    Tap(*exam->backTip->confirmButton.Get());
    StepUntil([] { return Page() != nullptr; }, 3000);
    EXPECT_NE(Page(), nullptr) << "confirming opens the home page";
}

} // namespace
