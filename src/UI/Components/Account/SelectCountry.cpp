/*
 * Turns the country list into clickable rows and carries the user's choice to the cloud. Init
 * clones and wires the rows; a tap goes through the row's parent reference to SelectCountryByCode,
 * which repaints the rows, copies the country and refreshes the submit button. Submitting sends
 * the code, and a handled success updates the session record before onConfirm runs. selectCountry
 * may still hold an earlier country, so it counts only while _hasSelection is true.
 */
#include "UI/Components/Account/SelectCountry.h"

#include "Managers/DataBase/JsonRecord.h"
#include "Managers/DataBase/ReplyRecords.h"
#include "Managers/DataBase/UserRecords.h"
#include "Network/CloudApi.h"
#include "Network/NetworkCtrl.h"
#include "Network/ResponseCodeHandler.h"
#include "Platform/UnicodeText.h"
#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/Templates/ObjectCloner.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/InputField.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/ScrollRect.h"
#include "Runtime/UI/Text.h"
#include "Session/DataManager.h"
#include "UI/Components/LoadingUI.h"
#include "UI/UIManager.h"

#include <cmath>
#include <exception>

namespace {

const Runtime::Logger logger("SelectCountry");

// Limits v to the range lo to hi: with 0 and 600, -40 gives 0 and 700 gives 600.
float Hold(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

// Can run again on the same sheet: old rows, selection and listeners are dropped before new ones
// are made, so nothing fires twice.
void SelectCountry::Init(const std::string& code, bool showBackButton) {
    _originalCode = code;
    if (auto* row = countryTemplate.Get())
        row->SetActive(false);
    for (auto& item : _items)
        if (auto* i = item.Get())
            Runtime::Object::Destroy(&i->GetObject());
    _items.clear();
    _hasSelection = false;
    selectCountry = {};

    // The back button is wired before the country list is checked, so a shown one still works when
    // there are no countries.
    if (auto* back = backButton.Get()) {
        back->GetObject().SetActive(showBackButton);
        back->onClick.RemoveAllListeners();
        back->onClick.AddListener(Guard([this] { OnBack(); }));
        if (showBackButton)
            if (auto* ui = Zove::UI::UIManager::Instance())
                ui->RegisterBackAction({Guard([this] { OnBack(); }), "SelectCountry.OnBack"});
    }

    auto* languages = Zove::Managers::LanguageManager::Instance();
    auto* row = countryTemplate.Get();
    auto* parent = countryParent.Get();
    if (!languages || languages->countryList.empty())
        return;
    if (row && parent) {
        _items.reserve(languages->countryList.size());
        for (const auto& country : languages->countryList) {
            Runtime::Object* copy = Runtime::ObjectCloner::Clone(*row, &parent->GetObject());
            if (!copy)
                continue;
            auto* item = copy->AddComponent<SelectCountryItem>();
            // The row gets its country and parent before it is stored and activated, because
            // selection and search read both through _items.
            item->Init(this, country);
            _items.push_back(item->WeakAs<SelectCountryItem>());
            copy->SetActive(true);
        }
    }

    if (auto* search = searchInput.Get()) {
        search->onValueChanged.RemoveAllListeners();
        _searchListener =
            search->onValueChanged.AddListener(Guard([this](const std::string& k) { OnSearchChanged(k); }));
    }
    if (!code.empty())
        SelectCountryByCode(code);
    // Needs the selection made just above; without one it returns and leaves the list where it is.
    ScrollToSelected();
    UpdateSubmitButton();
}

// Marks the first row whose code equals the argument, so duplicate codes never mark two rows. An
// empty or unlisted code clears every mark and hides the submit button, while selectCountry keeps
// its old value.
void SelectCountry::SelectCountryByCode(const std::string& code) {
    const SelectCountryItem* match = nullptr;
    if (!code.empty())
        for (auto& item : _items)
            if (auto* i = item.Get(); i && !match && i->GetCountry().code && *i->GetCountry().code == code)
                match = i;
    // An unlisted code is no selection: submitting it would store a country nobody chose.
    _hasSelection = match != nullptr;
    for (auto& item : _items)
        if (auto* i = item.Get())
            i->SetSelected(i == match);
    if (match)
        selectCountry = match->GetCountry();
    UpdateSubmitButton();
}

void SelectCountry::ScrollToSelected() {
    auto* scroll = scrollRect.Get();
    if (!scroll || !_hasSelection || !selectCountry.code)
        return;
    const SelectCountryItem* row = nullptr;
    for (auto& item : _items)
        if (auto* i = item.Get(); i && i->GetCountry().code == selectCountry.code) {
            row = i;
            break;
        }
    if (!row)
        return;
    // Rows cloned earlier in the same call may not be laid out yet; the positions and sizes read
    // below depend on this update.
    Runtime::Canvas::ForceUpdateCanvases();
    auto* content = scroll->Content();
    auto* viewport = scroll->Viewport();
    auto* rowRect = row->GetComponent<Runtime::RectTransform>();
    if (!content || !viewport || !rowRect)
        return;
    const float c = content->Size().y;
    const float v = viewport->Size().y;
    // Content that fits needs no scrolling, and the check also keeps the divisor c - v above zero.
    if (c <= v)
        return;
    // Distance from the content's top that puts the row's middle at the viewport's middle, kept
    // within the scrollable range. A row at y -500 with height 80, in a viewport of 400 and
    // content of 1000, gives 500 + 40 - 200 = 340, within 0 to 600.
    const float offset =
        Hold(std::fabs(rowRect->anchoredPosition.y) + rowRect->Size().y * 0.5f - v * 0.5f, 0.f, c - v);
    // The normalized position is 1 at the top and 0 at the bottom, hence the inversion: 340 of 600
    // gives about 0.43.
    scroll->SetVerticalNormalizedPosition(1.f - offset / (c - v));
}

void SelectCountry::UpdateSubmitButton() {
    auto* submit = submitButton.Get();
    if (!submit)
        return;
    submit->GetObject().SetActive(_hasSelection);
    // This runs on each selection change, so the listeners are cleared first; otherwise one tap
    // would submit several times.
    submit->onClick.RemoveAllListeners();
    submit->onClick.AddListener(Guard([this] { OnSubmit(); }));
}

// Filtering changes only which rows are visible. A selected row that gets hidden stays selected
// and can still be submitted.
void SelectCountry::OnSearchChanged(const std::string& keyword) {
    for (auto& item : _items)
        if (auto* i = item.Get())
            i->GetObject().SetActive(i->MatchKeyword(keyword));
}

std::optional<std::string> SelectCountry::GetSelectedCode() const {
    if (!_hasSelection)
        return std::nullopt;
    return selectCountry.code;
}

void SelectCountry::OnBack() {
    // Calls a local copy, because the callback is where the opener closes the sheet and the member
    // could go away while it runs.
    auto confirm = onConfirm;
    if (confirm)
        confirm(std::nullopt);
}

void SelectCountry::OnSubmit() {
    if (!_hasSelection || !selectCountry.code)
        return;
    UpdateCountryCodeAsync(*selectCountry.code);
}

// The code is taken by value so that it lives in the coroutine across the await, independent of
// later changes to selectCountry.
Runtime::Task<> SelectCountry::UpdateCountryCodeAsync(std::string code) {
    Zove::UI::Components::LoadingUI::Show();
    try {
        auto* network = Zove::Network::NetworkCtrl::Instance();
        if (!network)
            throw std::runtime_error("no cloud client");
        const Zove::Managers::CountryCodeRequest body{code};
        auto response = co_await network->Put<Zove::Managers::ResponseModels::NoDataResponse>(
            Zove::Network::CloudApi::USER_COUNTRY_CODE,
            nlohmann::json(Zove::Managers::JsonRecord::ToJson(body)));
        // Set only if the response handler calls the success callback. Otherwise neither the user
        // record nor onConfirm is touched, and the sheet stays open for another try.
        bool stored = false;
        Zove::Network::ResponseCodeHandler::HandleResponse<Zove::Managers::ResponseModels::NoDataResponse>(
            response, [&stored](const Zove::Managers::ResponseModels::NoDataResponse&) { stored = true; });
        if (stored) {
            if (auto* data = Zove::Managers::DataManager::Instance())
                data->userInfo.country_code = code;
            auto confirm = onConfirm;
            if (confirm)
                confirm(code);
        }
    } catch (const std::exception& e) {
        logger.Error("更新国家代码失败: {}", e.what());
    }
    // Pairs with the Show at the top; standard exceptions are caught above, so a failed request
    // reaches it too.
    Zove::UI::Components::LoadingUI::Hide();
}

void SelectCountryItem::Init(SelectCountry* parent, const Country& country) {
    _parent = parent ? parent->WeakAs<SelectCountry>() : Runtime::WeakRef<SelectCountry>{};
    _country = country;
    // The child names looked up here and below must match the row template. A missing child leaves
    // an empty reference, and painting then skips that part.
    Runtime::Object* nameObject = GetObject().Find("name");
    auto* name = nameObject ? nameObject->GetComponent<Runtime::Text>() : nullptr;
    _nameText = name ? name->WeakAs<Runtime::Text>() : Runtime::WeakRef<Runtime::Text>{};
    Runtime::Object* mark = GetObject().Find("选中");
    _selectGo = mark ? mark->Weak() : Runtime::WeakRef<Runtime::Object>{};
    // The parent's colours replace the defaults one by one, so a list with a single colour changes
    // only the selected look.
    if (parent && !parent->textColors.empty())
        _selectedColor = parent->textColors[0];
    if (parent && parent->textColors.size() >= 2)
        _unselectedColor = parent->textColors[1];
    if (name) {
        auto* languages = Zove::Managers::LanguageManager::Instance();
        const bool chinese =
            languages && languages->languageType == Zove::Managers::LanguageManager::LanguageType::Chinese;
        name->text = (chinese ? country.name_zh : country.name_en).value_or("");
    }
    auto* button = GetComponent<Runtime::Button>();
    if (!button)
        button = GetObject().AddComponent<Runtime::Button>();
    // Listeners are not cleared here, so Init should run once per row.
    button->onClick.AddListener(Guard([this] { OnClick(); }));
    // Comes last because it paints with the references and colours set above.
    SetSelected(false);
}

// Does nothing once the sheet is gone. A country without a code passes an empty string, which
// clears the selection.
void SelectCountryItem::OnClick() {
    if (auto* parent = _parent.Get())
        parent->SelectCountryByCode(Code());
}

void SelectCountryItem::SetSelected(bool selected) {
    if (auto* name = _nameText.Get())
        name->color = selected ? _selectedColor : _unselectedColor;
    if (auto* mark = _selectGo.Get())
        mark->SetActive(selected);
}

// Searches both names and the code whatever the app's language, with both sides lowercased: "CHI"
// finds "China" and "Chile". An empty keyword matches every row.
bool SelectCountryItem::MatchKeyword(const std::string& keyword) const {
    if (keyword.empty())
        return true;
    const std::string k = Platform::UnicodeText::Lower(keyword);
    for (const auto& field : {_country.name_zh, _country.name_en, _country.code})
        if (field && Platform::UnicodeText::Lower(*field).find(k) != std::string::npos)
            return true;
    return false;
}
