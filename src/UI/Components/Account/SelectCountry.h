#pragma once

#include "Managers/LanguageManager.h"
#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Task.h"
#include "Runtime/UI/Color.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Runtime {
class Button;
class InputField;
class Object;
class RectTransform;
class ScrollRect;
class Text;
} // namespace Runtime

class SelectCountryItem;

// The sheet on which the user picks the country of the account: every country of the country
// table by its name in the app's language, filtered by a search field, the chosen row marked
// and centred, and on confirm the choice stored in the cloud and in the session's user record.
// The opener clones it, calls Init and closes it from onConfirm; it never closes itself.
//
// Only a listed country counts as a selection: a code that no row carries marks nothing and
// keeps the submit button hidden until a row is tapped.
class SelectCountry : public Runtime::Component {
public:
    using Country = Zove::Managers::LanguageManager::Country;

    Runtime::WeakRef<Runtime::Object> countryTemplate;
    Runtime::WeakRef<Runtime::RectTransform> countryParent;
    Runtime::WeakRef<Runtime::Button> submitButton;
    Runtime::WeakRef<Runtime::Button> backButton;
    Runtime::WeakRef<Runtime::InputField> searchInput;
    Runtime::WeakRef<Runtime::ScrollRect> scrollRect;
    Country selectCountry;
    bool _hasSelection = false;
    std::string _originalCode;
    // [0] the chosen row's name, [1] the others'.
    std::vector<Runtime::Color> textColors;
    std::vector<Runtime::WeakRef<SelectCountryItem>> _items;
    // The stored code on success; nothing on back.
    std::function<void(const std::optional<std::string>&)> onConfirm;

    void Init(const std::string& code, bool showBackButton);
    void SelectCountryByCode(const std::string& code);
    void ScrollToSelected();
    void UpdateSubmitButton();
    void OnSearchChanged(const std::string& keyword);
    std::optional<std::string> GetSelectedCode() const;
    void OnBack();
    void OnSubmit();
    Runtime::Task<> UpdateCountryCodeAsync(std::string code);

private:
    uint64_t _searchListener = 0;
};

// One row of the country sheet (added by the sheet to each row clone).
class SelectCountryItem : public Runtime::Component {
public:
    using Country = Zove::Managers::LanguageManager::Country;

    Runtime::WeakRef<SelectCountry> _parent;
    Runtime::WeakRef<Runtime::Text> _nameText;
    Runtime::WeakRef<Runtime::Object> _selectGo;
    Runtime::Color _selectedColor{1.f, 1.f, 1.f, 1.f};
    Runtime::Color _unselectedColor{0.5f, 0.5f, 0.5f, 1.f};

    const Country& GetCountry() const { return _country; }
    std::string Code() const { return _country.code.value_or(""); }

    void Init(SelectCountry* parent, const Country& country);
    void OnClick();
    void SetSelected(bool selected);
    bool MatchKeyword(const std::string& keyword) const;

private:
    Country _country;
};
