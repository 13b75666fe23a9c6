/*
 * Opens the FAQ page or the teaching page as a child of the given object. Both go through one
 * template function that creates the object, checks for the page component, shows it and hands
 * over the close callback.
 */
#include "UI/Pages/SelfPage/HelpPages.h"

#include "Managers/LanguageManager.h"
#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "UI/Pages/SelfPage/DeviceTeachingPage.h"
#include "UI/Pages/SelfPage/FAQPage.h"
#include "UI/Pages/SettingPath.h"

#include <string>

namespace Zove::UI::Pages {

namespace {

constexpr const char* BUNDLE = "self";

// The page's template under `parent`, shown and initialised; none (and nothing left) when the
// template lacks the component.
template <typename Page>
void Open(Runtime::Object& parent, const std::string& name, std::function<void()> onClose) {
    Runtime::Object* made = SettingPath::Create(name, &parent, BUNDLE);
    auto* page = made ? made->GetComponent<Page>() : nullptr;
    // Covers both a template that could not be created and one without the component; in either
    // case onClose is not called.
    if (!page) {
        Runtime::Log::Error("[HelpPages] page " + name + " could not be opened");
        if (made)
            Runtime::Object::Destroy(made);
        return;
    }
    made->SetActive(true);
    page->Init(std::move(onClose));
}

} // namespace

void OpenFaqPage(Runtime::Object& parent, std::function<void()> onClose) {
    Open<FAQPage>(parent, FAQPage::TEMPLATE, std::move(onClose));
}

void OpenDeviceTeachingPage(Runtime::Object& parent, std::function<void()> onClose) {
    auto* language = Managers::LanguageManager::Instance();
    // Every language other than English, and a missing language manager, leads to the Chinese
    // template.
    const int type =
        language && language->languageType == Managers::LanguageManager::LanguageType::English ? 1 : 0;
    Open<DeviceTeachingPage>(parent, DeviceTeachingPage::TEMPLATES[type], std::move(onClose));
}

} // namespace Zove::UI::Pages
