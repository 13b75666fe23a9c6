#pragma once

#include "Managers/DataBase/ExamRecords.h"
#include "Runtime/Component.h"
#include "Runtime/Event.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"
#include "Runtime/Task.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace Runtime {
class Button;
class Object;
} // namespace Runtime

namespace Zove::UI::Pages {

class SafetylearningQuestion;

// The test: the questions of a series one by one. A question leaves the bank after its second
// right answer; a wrong answer shows the explanation and starts a new series over the whole
// bank in a fresh random order. An empty series passes the exam.
class SafetylearningTestPage : public Runtime::Component {
public:
    static constexpr double NEXT_QUESTION_DELAY = 1.0;
    static constexpr int RIGHT_ANSWERS_TO_RETIRE = 2;

    Runtime::WeakRef<Runtime::Object> questionTemplate;
    Runtime::WeakRef<Runtime::Object> questionContainer;
    Runtime::WeakRef<Runtime::Object> answerTemplate;
    Runtime::WeakRef<Runtime::Button> submitButton;
    Runtime::WeakRef<Runtime::Button> nextButton;

    std::vector<Managers::QuestionInfo> questionBank;
    std::vector<Managers::QuestionInfo> questionQueue;
    std::map<int32_t, int> correctCountMap;
    int currentQuestionIndex = 0;
    int totalAnsweredCount = 0;
    std::vector<Runtime::WeakRef<Runtime::Object>> sonObjs;
    Runtime::WeakRef<SafetylearningQuestion> currentQuestion;
    Runtime::WeakRef<Runtime::Object> currentAnswerObj;

    // The seed of each shuffle: the clock, unless a test fixes it.
    static void SetSeedSource(std::function<uint64_t()> source);

    void Init(std::vector<Managers::QuestionInfo> questions);
    void OnSubmitClick();
    void OnNextClick();
    void OnOptionSelected();
    void ShowQuestion(int index);

    template <typename T> static void ShuffleList(std::vector<T>& list, uint64_t seed);

protected:
    void OnDestroy() override;

private:
    void InitializeQueue();
    void RegenerateQueue();
    void RemoveFromBank(int32_t questionId);
    void ClearCurrentQuestion();
    void CreateAnswerExplanation();
    Runtime::Task<> DelayNextQuestion();
    void WireButtons();

    Runtime::Subscription _optionSelected;
    Runtime::Task<> _delay;
    Runtime::Logger _log{"SafetylearningTestPage"};
};

} // namespace Zove::UI::Pages
