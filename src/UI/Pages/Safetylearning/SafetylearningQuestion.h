#pragma once

#include "Managers/DataBase/ExamRecords.h"
#include "Runtime/Component.h"
#include "Runtime/Event.h"
#include "Runtime/Lifetime.h"
#include "Runtime/UI/Color.h"

#include <memory>
#include <string>
#include <vector>

namespace Runtime {
class Button;
class Image;
class Sprite;
class Text;
} // namespace Runtime

namespace Zove::UI::Pages {

// One option of a question: its label, its text and the looks of a selection and of the marking.
class SafetylearningOption : public Runtime::Component {
public:
    enum class Look { Normal, Selected, Right, Wrong };

    Runtime::WeakRef<Runtime::Image> background;
    Runtime::WeakRef<Runtime::Image> icon;
    Runtime::WeakRef<Runtime::Text> labelText;
    Runtime::WeakRef<Runtime::Text> contentText;
    Runtime::WeakRef<Runtime::Button> button;
    Runtime::Color normalColor;
    Runtime::Color selectedColor;
    Runtime::Color rightColor;
    Runtime::Color wrongColor;
    Runtime::Color contentNormalColor;
    Runtime::Color contentRightColor;
    Runtime::Color contentWrongColor;
    std::shared_ptr<Runtime::Sprite> rightIcon;
    std::shared_ptr<Runtime::Sprite> wrongIcon;

    Managers::QuestionOption option;
    bool selected = false;

    void Init(const Managers::QuestionOption& data, bool english);
    void SetLook(Look look);
    void SetInteractable(bool on);

protected:
    void FixedUpdate() override;

private:
    bool _fitPending = false;
};

// One question: its number, its text and a copy of the option template per option. A question
// whose right answer names two or more labels lets its options toggle; otherwise one is chosen.
class SafetylearningQuestion : public Runtime::Component {
public:
    static constexpr int OPTION_PADDING = 54;

    Runtime::WeakRef<Runtime::Text> questionIndexText;
    Runtime::WeakRef<Runtime::Text> questionText;
    Runtime::WeakRef<SafetylearningOption> optionTemplate;
    Runtime::WeakRef<Runtime::Object> answerContainer;

    std::vector<Runtime::WeakRef<SafetylearningOption>> answerButtons;
    Managers::QuestionInfo question;
    bool multiSelect = false;
    Runtime::Event<> OnOptionSelected;

    void Init(int number, const Managers::QuestionInfo& data);
    void Select(int index);
    bool AnySelected() const;
    // The labels of the selected options in option order, their characters sorted.
    std::string Answer() const;
    // Marks the options right and wrong and makes them non-interactive.
    void Mark();
};

// The explanation after a wrong answer: the right labels, the options' explanations and the
// question's video.
class SafetylearningAnswer : public Runtime::Component {
public:
    Runtime::WeakRef<Runtime::Text> correctAnswerText;
    Runtime::WeakRef<Runtime::Text> answerTemplate;
    Runtime::WeakRef<Runtime::Object> video;

    void Init(const Managers::QuestionInfo& question);
    // The labels of the right options separated by one blank ("A C").
    static std::string RightLabels(const Managers::QuestionInfo& question);
};

} // namespace Zove::UI::Pages
