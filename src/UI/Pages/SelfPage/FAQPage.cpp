/*
 * Drives the FAQ list, its answer pages and the step on to the feedback form. The list's Init
 * picks the question list for the current language and points the scroll view at it. A chosen
 * question creates the page whose template has the same index, and that page gets TakeBack as its
 * close callback, so the list regains the back action. One weak reference to the open child keeps
 * a second child from being opened over it.
 */
#include "UI/Pages/SelfPage/FAQPage.h"

#include "Managers/LanguageManager.h"
#include "Runtime/Object.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/ScrollRect.h"
#include "UI/Pages/SelfPage/FeedbackPage.h"
#include "UI/Pages/SettingPath.h"
#include "UI/UIManager.h"

namespace Zove::UI::Pages {

namespace {

constexpr const char* BUNDLE = "self";

// Earlier listeners go first, so a repeated Init leaves one action per click.
void BindBack(Runtime::WeakRef<Runtime::Button>& button, std::function<void()> action) {
    if (auto* b = button.Get()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(std::move(action));
    }
}

} // namespace

// ---------------------------------------------------------------- answer

void FAQAnswerPage::Init(std::function<void()> onClose) {
    callback = std::move(onClose);
    BindBack(back, Guard([this] { Back(); }));
    if (auto* ui = UIManager::Instance())
        ui->RegisterBackAction({Guard([this] { Back(); }), "FAQAnswerPage.Back"});
}

void FAQAnswerPage::Back() {
    // The opener's callback runs while this page still exists; the object is destroyed last.
    if (callback)
        callback();
    Runtime::Object::Destroy(&GetObject());
}

// ---------------------------------------------------------------- list

void FAQPage::Init(std::function<void()> onClose) {
    callback = std::move(onClose);
    BindBack(back, Guard([this] { Back(); }));
    TakeBack();
    auto* language = Managers::LanguageManager::Instance();
    languageType =
        language && language->languageType == Managers::LanguageManager::LanguageType::English ? 1 : 0;
    for (int i = 0; i < static_cast<int>(questionLists.size()); ++i)
        if (auto* list = questionLists[i].Get())
            list->SetActive(i == languageType);
    // The template may hold fewer lists than languages: with one list and English, 1 < 1 fails,
    // shown is null and the scroll view keeps its content.
    auto* shown =
        languageType < static_cast<int>(questionLists.size()) ? questionLists[languageType].Get() : nullptr;
    if (auto* scroll = scrollRect.Get(); scroll && shown)
        scroll->SetContent(shown->GetComponent<Runtime::RectTransform>());
}

void FAQPage::TakeBack() {
    if (auto* ui = UIManager::Instance())
        ui->RegisterBackAction({Guard([this] { Back(); }), "FAQPage.Back"});
}

bool FAQPage::ChildOpen() const {
    const auto* child = _child.Get();
    // A child already being destroyed counts as closed, even if the weak reference still reaches
    // it.
    return child && !child->IsDestroying();
}

void FAQPage::ShowQuestionPage(int index) {
    // In English, index 2 opens enQuestionPages[2]; an index of -1 or past the end does nothing.
    const auto& pages = languageType == 1 ? enQuestionPages : cnQuestionPages;
    if (ChildOpen() || index < 0 || index >= static_cast<int>(pages.size()))
        return;
    Runtime::Object* made = SettingPath::Create(pages[index], &GetObject(), BUNDLE);
    auto* answer = made ? made->GetComponent<FAQAnswerPage>() : nullptr;
    // An object without the page component cannot be initialised or closed, so it is removed at
    // once.
    if (!answer) {
        _log.Error("回答页无法创建: {}", pages[index]);
        if (made)
            Runtime::Object::Destroy(made);
        return;
    }
    made->SetActive(true);
    _child = made->Weak();
    answer->Init(Guard([this] { TakeBack(); }));
}

void FAQPage::EnterFeedbackPage() {
    if (ChildOpen())
        return;
    Runtime::Object* made = SettingPath::Create(
        feedbackPageTemplate.empty() ? std::string(FeedbackPage::TEMPLATE) : feedbackPageTemplate,
        &GetObject(), BUNDLE);
    auto* form = made ? made->GetComponent<FeedbackPage>() : nullptr;
    if (!form) {
        _log.Error("反馈页无法创建");
        if (made)
            Runtime::Object::Destroy(made);
        return;
    }
    made->SetActive(true);
    _child = made->Weak();
    form->Init(Guard([this] { TakeBack(); }));
}

void FAQPage::Back() {
    if (callback)
        callback();
    Runtime::Object::Destroy(&GetObject());
}

} // namespace Zove::UI::Pages
