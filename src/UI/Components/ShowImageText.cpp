/*
 * Picks the sprite for the current language and sends both the back button and the back key to
 * Back, which calls the owner and then destroys the page.
 */
#include "UI/Components/ShowImageText.h"

#include "Managers/LanguageManager.h"
#include "Runtime/Object.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Image.h"
#include "UI/UIManager.h"

namespace Zove::UI::Components {

void ShowImageText::Init(std::function<void()> onBack) {
    callback = std::move(onBack);
    if (auto* button = back.Get()) {
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener(Guard([this] { Back(); }));
    }
    if (auto* ui = UIManager::Instance())
        ui->RegisterBackAction({Guard([this] { Back(); }), "ShowImageText.Back"});
    auto* manager = Managers::LanguageManager::Instance();
    // Without a manager index 1 is used; an index past the sprites leaves the picture unchanged.
    const size_t language = manager ? static_cast<size_t>(manager->languageType) : 1;
    if (auto* picture = image.Get(); picture && language < sprites.size())
        picture->sprite = sprites[language];
}

void ShowImageText::Back() {
    if (GetObject().IsDestroying())
        return;
    // Called through a copy, so that the call may replace the member.
    if (auto cb = callback)
        cb();
    Runtime::Object::Destroy(&GetObject());
}

} // namespace Zove::UI::Components
