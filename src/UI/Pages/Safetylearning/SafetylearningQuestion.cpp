/*
 * Builds and marks one exam question and fills in the explanation shown after a wrong answer. The
 * question clones an option widget per answer, and each widget's button leads to Select, which
 * updates the selected flags, repaints the options and raises OnOptionSelected. Answer and Mark
 * later read those same flags, so the options hold the selection and the question keeps no second
 * copy. The explanation works from the question record alone and needs no option widgets.
 */
#include "UI/Pages/Safetylearning/SafetylearningQuestion.h"

#include "Runtime/Object.h"
#include "Runtime/Templates/ObjectCloner.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/VideoCtrl.h"
#include "UI/Pages/Safetylearning/ExamText.h"

#include <algorithm>

namespace Zove::UI::Pages {

namespace {

// Continues the search behind the inserted text, so a replacement that contains the placeholder is
// not expanded again. The placeholder must not be empty, since an empty one matches everywhere and
// the loop would not end.
void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

} // namespace

// ---------------------------------------------------------------- option

void SafetylearningOption::Init(const Managers::QuestionOption& data, bool english) {
    option = data;
    selected = false;
    // Undoes what a marking leaves behind: SetLook swaps the label for the icon on Right and
    // Wrong, but does not swap them back on Normal.
    if (auto* i = icon.Get())
        i->GetObject().SetActive(false);
    if (auto* t = labelText.Get()) {
        t->GetObject().SetActive(true);
        t->text = data.optionLabel.value_or("");
    }
    if (auto* t = contentText.Get()) {
        t->GetObject().SetActive(true);
        t->text = InLanguage(data.optionContent, data.optionContentEn, english);
    }
    SetLook(Look::Normal);
    _fitPending = true;
}

void SafetylearningOption::SetLook(Look look) {
    if (auto* b = background.Get()) {
        switch (look) {
        case Look::Normal:
            b->color = normalColor;
            break;
        case Look::Selected:
            b->color = selectedColor;
            break;
        case Look::Right:
            b->color = rightColor;
            break;
        case Look::Wrong:
            b->color = wrongColor;
            break;
        }
    }
    // A selected option keeps the normal text colour; only its background changes.
    if (auto* t = contentText.Get())
        t->color = look == Look::Right   ? contentRightColor
                   : look == Look::Wrong ? contentWrongColor
                                         : contentNormalColor;
    if (look == Look::Right || look == Look::Wrong) {
        if (auto* i = icon.Get()) {
            i->sprite = look == Look::Right ? rightIcon : wrongIcon;
            i->GetObject().SetActive(true);
        }
        if (auto* t = labelText.Get())
            t->GetObject().SetActive(false);
    }
}

void SafetylearningOption::SetInteractable(bool on) {
    if (auto* b = button.Get())
        b->interactable = on;
}

// The content text's height is known once it has been laid out at its width.
void SafetylearningOption::FixedUpdate() {
    // Runs once per Init. The flag is cleared before the null checks, so a missing text or
    // rectangle is not tried again.
    if (!_fitPending)
        return;
    _fitPending = false;
    auto* text = contentText.Get();
    auto* rect = GetObject().GetComponent<Runtime::RectTransform>();
    if (!text || !rect)
        return;
    // The row is as high as its text plus the padding: a text height of 40 gives 40 + 54 = 94, and
    // an unknown height gives 54.
    const float height = text->PreferredSize(1).value_or(0.0f);
    rect->SetSizeWithCurrentAnchors(Runtime::RectTransform::Axis::Vertical,
                                    height + SafetylearningQuestion::OPTION_PADDING);
}

// ---------------------------------------------------------------- question

void SafetylearningQuestion::Init(int number, const Managers::QuestionInfo& data) {
    question = data;
    // Counts characters, so each label has to be a single one-byte character: "AC" allows several
    // choices, "B" only one.
    multiSelect = data.correctAnswer.value_or("").size() >= 2;
    const bool english = IsEnglish();
    answerButtons.clear();
    if (auto* t = questionIndexText.Get()) {
        auto* language = Managers::LanguageManager::Instance();
        // Without a language manager the bare number is shown, so question 3 reads "3".
        std::string format = language ? language->GetLanguage("safety_question_no") : std::string("{0}");
        ReplaceAll(format, "{0}", std::to_string(number));
        t->text = format;
    }
    auto* prototype = optionTemplate.Get();
    if (prototype)
        prototype->GetObject().SetActive(false);
    if (auto* t = questionText.Get())
        t->text = InLanguage(data.questionContent, data.questionContentEn, english);
    auto* parent = answerContainer.Get();
    if (!prototype || !parent)
        return;
    // value_or returns a temporary here; binding it to a const reference keeps it alive for the
    // loop.
    const auto& options = data.options.value_or(std::vector<Managers::QuestionOption>{});
    for (size_t i = 0; i < options.size(); ++i) {
        auto* copy = Runtime::ObjectCloner::Clone(prototype->GetObject(), parent);
        auto* widget = copy ? copy->GetComponent<SafetylearningOption>() : nullptr;
        if (!widget)
            continue;
        // The prototype was hidden above, so the copy is switched on explicitly.
        copy->SetActive(true);
        // The index is captured by value, which gives each button its own number after the loop
        // has moved on.
        if (auto* b = widget->button.Get())
            b->onClick.AddListener(Guard([this, i] { Select(static_cast<int>(i)); }));
        widget->Init(options[i], english);
        answerButtons.push_back(widget->WeakAs<SafetylearningOption>());
    }
}

void SafetylearningQuestion::Select(int index) {
    for (size_t i = 0; i < answerButtons.size(); ++i) {
        auto* option = answerButtons[i].Get();
        if (!option)
            continue;
        // With several right answers a click flips only the clicked option, so the selection can
        // become empty again. With one right answer the clicked option replaces the others, and
        // clicking it twice keeps it selected.
        if (multiSelect) {
            if (static_cast<int>(i) == index)
                option->selected = !option->selected;
        } else {
            option->selected = static_cast<int>(i) == index;
        }
        option->SetLook(option->selected ? SafetylearningOption::Look::Selected
                                         : SafetylearningOption::Look::Normal);
    }
    // Raised after the loop, so a listener that calls AnySelected sees the finished selection.
    OnOptionSelected.Raise();
}

bool SafetylearningQuestion::AnySelected() const {
    return std::any_of(answerButtons.begin(), answerButtons.end(),
                       [](const auto& o) { return o.Get() && o.Get()->selected; });
}

std::string SafetylearningQuestion::Answer() const {
    std::string answer;
    for (const auto& o : answerButtons)
        if (auto* option = o.Get(); option && option->selected)
            answer += option->option.optionLabel.value_or("");
    // The test page compares this with correctAnswer as plain text, so that field must list its
    // labels in ascending order without separators. Options ordered C, A, both selected, give "CA"
    // and after sorting "AC".
    std::sort(answer.begin(), answer.end());
    return answer;
}

// Right options are revealed even if they were not chosen. With A and C right and A and B
// selected, A and C turn right, B turns wrong and D keeps its look. The colours come from
// isCorrect while the verdict comes from correctAnswer, so the data must agree in both. Disabling
// the buttons stops later clicks from repainting the result.
void SafetylearningQuestion::Mark() {
    for (const auto& o : answerButtons) {
        auto* option = o.Get();
        if (!option)
            continue;
        option->SetInteractable(false);
        if (option->option.isCorrect)
            option->SetLook(SafetylearningOption::Look::Right);
        else if (option->selected)
            option->SetLook(SafetylearningOption::Look::Wrong);
    }
}

// ---------------------------------------------------------------- explanation

std::string SafetylearningAnswer::RightLabels(const Managers::QuestionInfo& question) {
    std::string labels;
    for (const auto& option : question.options.value_or(std::vector<Managers::QuestionOption>{})) {
        if (!option.isCorrect)
            continue;
        if (!labels.empty())
            labels += ' ';
        labels += option.optionLabel.value_or("");
    }
    return labels;
}

void SafetylearningAnswer::Init(const Managers::QuestionInfo& question) {
    const bool english = IsEnglish();
    auto* row = answerTemplate.Get();
    if (row)
        row->GetObject().SetActive(false);
    for (const auto& option : question.options.value_or(std::vector<Managers::QuestionOption>{})) {
        const std::string explanation = InLanguage(option.explanation, option.explanationEn, english);
        // An option without an explanation gets no row, and without a template none are made.
        if (explanation.empty() || !row)
            continue;
        auto* copy = Runtime::ObjectCloner::Clone(row->GetObject(), row->GetObject().Parent());
        if (auto* t = copy ? copy->GetComponent<Runtime::Text>() : nullptr) {
            t->text = explanation;
            copy->SetActive(true);
        }
    }
    if (auto* t = correctAnswerText.Get()) {
        auto* language = Managers::LanguageManager::Instance();
        std::string text = language ? language->GetLanguage("100055") : std::string("{0}");
        ReplaceAll(text, "{0}", RightLabels(question));
        t->text = text;
    }
    const std::string url = InLanguage(question.videoUrl, question.videoUrlEn, english);
    if (auto* player = video.Get()) {
        // The player is hidden when the question has no video. Nothing follows the end of
        // playback, so no callback is passed.
        player->SetActive(!url.empty());
        if (!url.empty())
            if (auto* ctrl = player->GetComponent<Components::VideoCtrl>())
                ctrl->Init(url, nullptr);
    }
}

} // namespace Zove::UI::Pages
