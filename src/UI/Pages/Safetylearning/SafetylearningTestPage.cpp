/*
 * Runs the test by cloning one question at a time and deciding after each submit what comes next.
 * questionBank holds the questions not yet retired, while questionQueue is the working copy for
 * the current series. ShowQuestion displays a queue entry, OnSubmitClick judges it, and then
 * either a short delay or the next button leads back to ShowQuestion. That loop ends when the
 * queue is empty and the page controller is told to finish.
 */
#include "UI/Pages/Safetylearning/SafetylearningTestPage.h"

#include "Runtime/Object.h"
#include "Runtime/Scheduler.h"
#include "Runtime/Templates/ObjectCloner.h"
#include "Runtime/UI/Button.h"
#include "UI/Pages/Safetylearning/SafetylearningPageCtrl.h"
#include "UI/Pages/Safetylearning/SafetylearningQuestion.h"

#include <algorithm>
#include <chrono>
#include <random>

namespace Zove::UI::Pages {

namespace {

// One source shared by all test pages; while it is empty, NextSeed falls back to the clock.
std::function<uint64_t()>& SeedSource() {
    static std::function<uint64_t()> source;
    return source;
}

uint64_t NextSeed() {
    if (SeedSource())
        return SeedSource()();
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

void SetShown(const Runtime::WeakRef<Runtime::Button>& button, bool shown) {
    if (auto* b = button.Get())
        b->GetObject().SetActive(shown);
}

} // namespace

void SafetylearningTestPage::SetSeedSource(std::function<uint64_t()> source) {
    SeedSource() = std::move(source);
}

// Fisher-Yates from the end.
template <typename T> void SafetylearningTestPage::ShuffleList(std::vector<T>& list, uint64_t seed) {
    // The same seed gives the same order within one standard library. For three entries, index 2
    // is swapped with one of 0 to 2, then index 1 with one of 0 to 1. Lists of zero or one entry
    // stay as they are.
    std::mt19937_64 random(seed);
    size_t n = list.size();
    while (n > 1) {
        std::uniform_int_distribution<size_t> pick(0, n - 1);
        const size_t k = pick(random);
        --n;
        std::swap(list[k], list[n]);
    }
}

// The template body lives in this source file, so other files can link only against the element
// types instantiated here.
template void SafetylearningTestPage::ShuffleList(std::vector<Managers::QuestionInfo>&, uint64_t);
template void SafetylearningTestPage::ShuffleList(std::vector<int>&, uint64_t);

void SafetylearningTestPage::Init(std::vector<Managers::QuestionInfo> questions) {
    questionBank = std::move(questions);
    correctCountMap.clear();
    totalAnsweredCount = 0;
    InitializeQueue();
    ShowQuestion(0);
}

void SafetylearningTestPage::InitializeQueue() {
    // The first series keeps the order in which the questions arrived; only later ones are
    // shuffled.
    questionQueue = questionBank;
    currentQuestionIndex = 0;
}

void SafetylearningTestPage::RegenerateQueue() {
    questionQueue = questionBank;
    ShuffleList(questionQueue, NextSeed());
    currentQuestionIndex = 0;
}

void SafetylearningTestPage::RemoveFromBank(int32_t questionId) {
    auto it = std::find_if(questionBank.begin(), questionBank.end(),
                           [questionId](const Managers::QuestionInfo& q) { return q.id == questionId; });
    if (it != questionBank.end())
        questionBank.erase(it);
}

void SafetylearningTestPage::ShowQuestion(int index) {
    if (questionQueue.empty()) {
        ClearCurrentQuestion();
        SetShown(submitButton, false);
        SetShown(nextButton, false);
        if (auto* page = SafetylearningPageCtrl::Instance())
            page->ShowFinishPage();
        return;
    }
    ClearCurrentQuestion();
    // An index outside the queue wraps to the first question.
    currentQuestionIndex = index >= 0 && index < static_cast<int>(questionQueue.size()) ? index : 0;
    auto* prototype = questionTemplate.Get();
    auto* container = questionContainer.Get();
    if (prototype && container) {
        if (auto* copy = Runtime::ObjectCloner::Clone(*prototype, container)) {
            copy->SetActive(true);
            sonObjs.push_back(copy->Weak());
            // The displayed number counts questions shown since Init and does not restart with a
            // new series: a mistake on number 4 is followed by number 5.
            ++totalAnsweredCount;
            if (auto* widget = copy->GetComponent<SafetylearningQuestion>()) {
                widget->Init(totalAnsweredCount, questionQueue[currentQuestionIndex]);
                currentQuestion = widget->WeakAs<SafetylearningQuestion>();
                _optionSelected = widget->OnOptionSelected.Subscribe(Guard([this] { OnOptionSelected(); }));
            }
        }
    }
    SetShown(submitButton, false);
    SetShown(nextButton, false);
    WireButtons();
}

void SafetylearningTestPage::WireButtons() {
    if (auto* b = submitButton.Get()) {
        // This runs for every question, and without the removal a second question would handle
        // each click twice.
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(Guard([this] { OnSubmitClick(); }));
    }
    if (auto* b = nextButton.Get()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(Guard([this] { OnNextClick(); }));
    }
}

void SafetylearningTestPage::ClearCurrentQuestion() {
    // The subscription is dropped before its question is destroyed. sonObjs holds the explanation
    // as well, so both disappear together.
    _optionSelected = {};
    for (auto& o : sonObjs)
        if (auto* object = o.Get())
            Runtime::Object::Destroy(object);
    sonObjs.clear();
    currentQuestion.Reset();
    currentAnswerObj.Reset();
}

void SafetylearningTestPage::OnOptionSelected() {
    auto* question = currentQuestion.Get();
    SetShown(submitButton, question && question->AnySelected());
}

void SafetylearningTestPage::OnSubmitClick() {
    auto* question = currentQuestion.Get();
    if (!question || currentQuestionIndex < 0 ||
        currentQuestionIndex >= static_cast<int>(questionQueue.size()))
        return;
    SetShown(submitButton, false);
    question->Mark();
    // A copy, because both the erase and the new series below replace the queue entry it came
    // from.
    const Managers::QuestionInfo asked = questionQueue[currentQuestionIndex];
    const bool right = question->Answer() == asked.correctAnswer.value_or("");
    if (right) {
        // The counts survive a wrong answer elsewhere, so one right answer in each of two series
        // retires a question.
        const int count = ++correctCountMap[asked.id];
        _log.Info("第{}题回答正确（第{}次）", asked.id, count);
        if (count >= RIGHT_ANSWERS_TO_RETIRE)
            RemoveFromBank(asked.id);
        // The erase moves the following question into the same index, so DelayNextQuestion shows
        // that index without adding one.
        questionQueue.erase(questionQueue.begin() + currentQuestionIndex);
        _delay = DelayNextQuestion();
        return;
    }
    _log.Info("第{}题回答错误，重新开始", asked.id);
    // Must come before RegenerateQueue, since it reads the missed question from the queue at the
    // current index.
    CreateAnswerExplanation();
    RegenerateQueue();
    SetShown(nextButton, true);
    // OnNextClick adds one, so -1 leads to entry 0 of the new series. Until then it also makes
    // OnSubmitClick return early.
    currentQuestionIndex = -1;
}

void SafetylearningTestPage::OnNextClick() {
    SetShown(nextButton, false);
    ShowQuestion(currentQuestionIndex + 1);
}

Runtime::Task<> SafetylearningTestPage::DelayNextQuestion() {
    co_await Runtime::WaitSeconds(NEXT_QUESTION_DELAY);
    ShowQuestion(currentQuestionIndex);
}

void SafetylearningTestPage::CreateAnswerExplanation() {
    auto* prototype = answerTemplate.Get();
    auto* container = questionContainer.Get();
    if (!prototype || !container)
        return;
    auto* copy = Runtime::ObjectCloner::Clone(*prototype, container);
    if (!copy)
        return;
    copy->SetActive(true);
    currentAnswerObj = copy->Weak();
    sonObjs.push_back(copy->Weak());
    if (auto* answer = copy->GetComponent<SafetylearningAnswer>())
        answer->Init(questionQueue[currentQuestionIndex]);
}

void SafetylearningTestPage::OnDestroy() {
    _optionSelected = {};
    // Stops a pending delay, which would otherwise call ShowQuestion on a page being destroyed.
    _delay.Stop();
    if (auto* b = submitButton.Get())
        b->onClick.RemoveAllListeners();
    if (auto* b = nextButton.Get())
        b->onClick.RemoveAllListeners();
}

} // namespace Zove::UI::Pages
