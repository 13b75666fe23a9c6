/*
 * Fills a text widget from a language key: Awake looks the widget up once, and UpdateText writes
 * the text and then runs the callback.
 */
#include "Managers/MultiLanguageText.h"

#include "Managers/LanguageManager.h"
#include "Runtime/Object.h"
#include "Runtime/UI/Text.h"

namespace Zove::Managers {

void MultiLanguageText::Awake() {
    if (auto* text = GetComponent<Runtime::Text>())
        textComponent = text->WeakAs<Runtime::Text>();
    UpdateText();
}

void MultiLanguageText::UpdateText() {
    // Without a widget or key the text stays unchanged, yet the callback below still runs.
    if (auto* text = textComponent.Get(); text && !textKey.empty()) {
        auto* languages = LanguageManager::Instance();
        text->text = languages ? languages->GetLanguage(textKey) : textKey;
    }
    if (callback)
        callback(callbackStr);
}

void MultiLanguageText::SetCallBack(std::function<void(const std::string&)> action, std::string str) {
    callback = std::move(action);
    callbackStr = std::move(str);
}

} // namespace Zove::Managers
