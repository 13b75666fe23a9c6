/*
 * Builds single-choice sheets by cloning a page's template, and looks up the texts that label
 * them. The clone becomes a child of the page and is filled before it is activated.
 */
#include "UI/Pages/HomePage/SettingSheets.h"

#include "Managers/LanguageManager.h"
#include "Runtime/Object.h"
#include "Runtime/Templates/ObjectCloner.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/MutiSelectPage.h"

#include <algorithm>

namespace Zove::UI::Pages {

Components::MutiSelectPage* OpenOptionSheet(const Runtime::WeakRef<Components::MutiSelectPage>& prototype,
                                            Runtime::Object& page, const std::vector<std::string>& texts) {
    auto* source = prototype.Get();
    if (!source)
        return nullptr;
    auto* made = Runtime::ObjectCloner::Clone(source->GetObject(), &page);
    if (!made)
        return nullptr;
    auto* sheet = made->GetComponent<Components::MutiSelectPage>();
    if (!sheet) {
        // Without its sheet component the clone is useless, so it is removed instead of staying
        // under the page.
        Runtime::Object::Destroy(made);
        return nullptr;
    }
    // With 5 options and 3 texts, options 0 to 2 are labelled and 3 and 4 switched off; with 3
    // options and 5 texts, the last two texts are dropped.
    const size_t count = std::min(sheet->options.size(), texts.size());
    for (size_t i = 0; i < sheet->options.size(); ++i) {
        auto* option = sheet->options[i].Get();
        if (!option)
            continue;
        // Options beyond the texts have nothing to offer.
        option->GetObject().SetActive(i < count);
        if (i < count)
            if (auto* label = option->GetObject().GetComponentInChildren<Runtime::Text>(true))
                label->text = texts[i];
    }
    made->SetActive(true);
    return sheet;
}

std::vector<std::string> LanguageTexts(const std::vector<std::string>& keys) {
    std::vector<std::string> texts;
    auto* languages = Managers::LanguageManager::Instance();
    // Without a language manager the key itself becomes the text, so the result keeps the size and
    // order of the keys.
    for (const auto& key : keys)
        texts.push_back(languages ? languages->GetLanguage(key) : key);
    return texts;
}

} // namespace Zove::UI::Pages
