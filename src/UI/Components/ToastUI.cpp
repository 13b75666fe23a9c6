/*
 * Shows short messages on one panel that slides in, stays and slides out. The static calls go to
 * the registered instance and do nothing without one. Both showing and hiding first kill the tween
 * in progress, so that two tweens never pull at the panel and a new message replaces the old one
 * instead of queueing.
 */
#include "UI/Components/ToastUI.h"

#include "Managers/LanguageManager.h"
#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/Tween/Tweens.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"

namespace Zove::UI::Components {

namespace {

const Runtime::Logger log("ToastUI");

} // namespace

void ToastUI::Awake() {
    // An object that is refused registration destroys itself and returns before it moves the
    // panel.
    if (!RegisterInstance(this)) {
        Runtime::Object::Destroy(&GetObject());
        return;
    }
    // Kept because ShowInternal overwrites the label's own flag: after one plain text the
    // template's setting could no longer be read from it.
    if (auto* text = messageText.Get())
        _templateRichText = text->richText;
    Initialize();
}

void ToastUI::OnDestroy() {
    // Ends the movement together with the object that started it.
    KillTween();
}

void ToastUI::Show(const std::string& languageKey) {
    if (auto* self = Instance())
        self->ShowInternal(languageKey, true);
}

void ToastUI::ShowText(const std::string& text) {
    if (auto* self = Instance())
        self->ShowInternal(text, false);
}

void ToastUI::Hide() {
    if (auto* self = Instance())
        self->HideInternal();
}

std::string ToastUI::GetLanguageText(const std::string& key) const {
    auto* languages = Managers::LanguageManager::Instance();
    // Without a language manager the key itself is shown.
    return languages ? languages->GetLanguage(key) : key;
}

void ToastUI::ShowInternal(const std::string& keyOrText, bool isLanguageKey) {
    KillTween();
    const std::string text = isLanguageKey ? GetLanguageText(keyOrText) : keyOrText;
    log.Info("提示: {}", text);
    if (auto* label = messageText.Get()) {
        // Server messages are outside text: never read as markup.
        label->richText = isLanguageKey && _templateRichText;
        label->text = text;
    }
    auto* panel = toastPanel.Get();
    if (!panel)
        return;
    panel->GetObject().SetActive(true);
    auto slideIn = Runtime::Tweens::AnchorPos(*panel, showPosition, slideInDuration);
    slideIn->SetEase(easeType);
    auto slideOut = Runtime::Tweens::AnchorPos(*panel, hidePosition, slideOutDuration);
    slideOut->SetEase(Runtime::Ease::InBack);
    auto sequence = Runtime::Tweens::NewSequence();
    // The parts run one after the other, so a message takes the sum of the three durations.
    sequence->Append(slideIn).AppendInterval(stayDuration).Append(slideOut);
    currentTween = sequence;
}

void ToastUI::HideInternal() {
    KillTween();
    auto* panel = toastPanel.Get();
    if (!panel)
        return;
    currentTween = Runtime::Tweens::AnchorPos(*panel, hidePosition, slideOutDuration);
    currentTween->SetEase(Runtime::Ease::InBack);
}

void ToastUI::Initialize() {
    // Puts the panel at its hidden place at once, so that the first message slides in from there.
    if (auto* panel = toastPanel.Get())
        panel->anchoredPosition = hidePosition;
}

void ToastUI::KillTween() {
    if (currentTween)
        currentTween->Kill();
    currentTween.reset();
}

} // namespace Zove::UI::Components
