/*
 * Shows the user's profile and runs the dialogs that change it: nickname, country, password and
 * sign-out. Dialogs are cloned from templates under this page and held by weak references, and a
 * new one starts only when none of them is alive. Changing the password runs through a code panel
 * and then a password panel, and ends in the same sign-out as the button. The page takes the back
 * action in Init and again after the rename and country dialogs; closing returns it to the owner.
 */
#include "UI/Pages/SelfPage/SelfInfoPage.h"

#include "Managers/LanguageManager.h"
#include "Network/NetworkCtrl.h"
#include "Runtime/Object.h"
#include "Runtime/Templates/ObjectCloner.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/Mask.h"
#include "Runtime/UI/Text.h"
#include "Session/DataManager.h"
#include "UI/Components/Account/SelectCountry.h"
#include "UI/Components/WindowTipCtrl.h"
#include "UI/Pages/DeviceInfoPage/DeviceManagePages.h"
#include "UI/Pages/SelfPage/SelfPage.h"
#include "UI/UIManager.h"

namespace Zove::UI::Pages {

namespace {

// Replaces the listeners instead of adding to them, so a repeated Init does not run an action
// twice.
void Rebind(const Runtime::WeakRef<Runtime::Button>& button, std::function<void()> action) {
    if (auto* b = button.Get()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(std::move(action));
    }
}

void DestroyObject(const Runtime::WeakRef<Runtime::Object>& object) {
    // The check keeps an object that is already going away from being destroyed a second time.
    if (auto* o = object.Get(); o && !o->IsDestroying())
        Runtime::Object::Destroy(o);
}

bool Alive(const Runtime::WeakRef<Runtime::Object>& object) {
    auto* o = object.Get();
    return o && !o->IsDestroying();
}

} // namespace

void SelfInfoPage::Init(const Managers::UserInfo& info) {
    // The page works on its own copy; edits made here must be written to the session data
    // separately, as CloseRenamePage does.
    userInfo = info;
    TakeBackAction();
    Rebind(backButton, Guard([this] { OnBack(); }));
    Rebind(resetPassword, Guard([this] { OnSetPassword(); }));
    Rebind(renameButton, Guard([this] { OpenRenamePage(); }));
    Rebind(signoutButton, Guard([this] { ClickSignOut(); }));
    // Without an avatar address no load starts and the image stays as the template has it.
    if (userInfo.avatar)
        _avatarLoad = StartRoutine(LoadAvatar(*userInfo.avatar, avatarImage, avatarMask));
    if (auto* t = nicknameText.Get())
        t->text = userInfo.username.value_or("");
    UpdateCountryDisplay(userInfo.country_code);
    Rebind(selectCountryButton, Guard([this] { OnSelectCountry(); }));
}

void SelfInfoPage::TakeBackAction() {
    if (auto* ui = UIManager::Instance())
        ui->backAction = UIManager::BackAction(Guard([this] { OnBack(); }), "SelfInfoPage.OnBack");
}

bool SelfInfoPage::ChildOpen() const {
    // The sign-out tip is not among these, since it is part of the page and is only shown and
    // hidden.
    return Alive(_rename) || Alive(_country) || Alive(verificationCodePanel) || Alive(setPasswordPanel);
}

// Turns a country code into a display name. No code gives an empty text, and a code missing from
// the list is shown as it is. A listed country shows name_zh in Chinese and name_en in every other
// language; if that name is absent the text is empty.
std::string SelfInfoPage::CountryName(const std::optional<std::string>& code) {
    if (!code || code->empty())
        return {};
    auto* language = Managers::LanguageManager::Instance();
    if (!language)
        return *code;
    for (const auto& country : language->countryList) {
        if (country.code != *code)
            continue;
        return language->languageType == Managers::LanguageManager::LanguageType::Chinese
                   ? country.name_zh.value_or("")
                   : country.name_en.value_or("");
    }
    return *code;
}

void SelfInfoPage::UpdateCountryDisplay(const std::optional<std::string>& code) {
    if (auto* t = countryText.Get())
        t->text = CountryName(code);
}

void SelfInfoPage::OnSelectCountry() {
    auto* prototype = selectCountryTemplate.Get();
    if (!prototype || ChildOpen())
        return;
    auto* picker = Runtime::ObjectCloner::Clone(*prototype, &GetObject());
    picker->SetActive(true);
    _country = picker->Weak();
    auto* select = picker->GetComponent<::SelectCountry>();
    if (!select)
        return;
    // The handler is set before Init, so it is in place once the picker starts. A call without a
    // code leaves the country unchanged, but the picker is still removed and the back action taken
    // again.
    select->onConfirm = Guard([this](const std::optional<std::string>& code) {
        if (code) {
            userInfo.country_code = *code;
            UpdateCountryDisplay(*code);
        }
        DestroyObject(_country);
        TakeBackAction();
    });
    select->Init(userInfo.country_code.value_or(""), true);
}

void SelfInfoPage::OpenRenamePage() {
    auto* prototype = renamePageTemplate.Get();
    if (!prototype || ChildOpen())
        return;
    auto* dialog = Runtime::ObjectCloner::Clone(*prototype, &GetObject());
    dialog->SetActive(true);
    _rename = dialog->Weak();
    if (auto* rename = dialog->GetComponent<RenamePage>())
        rename->Init(userInfo.username.value_or(""),
                     Guard([this](const std::string& name) { CloseRenamePage(name); }), RenamePage::TYPE_USER,
                     "");
}

void SelfInfoPage::CloseRenamePage(const std::string& newNickname) {
    // The name goes to three places: the label, this page's copy, which prefills the next rename,
    // and the session data, which outlives the page.
    if (auto* t = nicknameText.Get())
        t->text = newNickname;
    userInfo.username = newNickname;
    if (auto* data = Managers::DataManager::Instance())
        data->userInfo.username = newNickname;
    TakeBackAction();
}

void SelfInfoPage::OnSetPassword() {
    auto* prototype = verificationCodePanelTemplate.Get();
    if (!prototype || ChildOpen())
        return;
    auto* panel = Runtime::ObjectCloner::Clone(*prototype, &GetObject());
    panel->SetActive(true);
    verificationCodePanel = panel->Weak();
    if (auto* code = panel->GetComponent<SelfVerificationCodePanel>()) {
        // The panel gets its owner before Init, so it can already reach this page while it sets
        // itself up.
        code->owner = WeakAs<SelfInfoPage>();
        code->Init(Guard([this] { OnSureVerificationCode(); }));
    }
}

void SelfInfoPage::OnSureVerificationCode() {
    // The code panel goes before the password panel is created, so this step needs no ChildOpen
    // check. Without a password template the flow ends here.
    DestroyObject(verificationCodePanel);
    auto* prototype = setPasswordPanelTemplate.Get();
    if (!prototype)
        return;
    auto* panel = Runtime::ObjectCloner::Clone(*prototype, &GetObject());
    panel->SetActive(true);
    setPasswordPanel = panel->Weak();
    if (auto* set = panel->GetComponent<SelfSetPasswordPanel>()) {
        set->owner = WeakAs<SelfInfoPage>();
        set->Init(Guard([this] { OnSetPasswordSuccess(); }));
    }
}

// A changed password ends the session, so the user has to sign in again.
void SelfInfoPage::OnSetPasswordSuccess() {
    DestroyObject(setPasswordPanel);
    OnSignOut();
}

void SelfInfoPage::ClickSignOut() {
    auto* tip = signoutTip.Get();
    if (!tip || ChildOpen())
        return;
    tip->GetObject().SetActive(true);
    // The first action confirms and signs out; the second only hides the tip, which can then be
    // shown again.
    tip->Init(Guard([this] { OnSignOut(); }), Guard([this] {
                  if (auto* t = signoutTip.Get())
                      t->GetObject().SetActive(false);
              }));
}

void SelfInfoPage::OnSignOut() {
    _log.Info("退出登录");
    // The session data and the token header are cleared before the login page opens, so requests
    // made from there no longer carry the old token.
    if (auto* data = Managers::DataManager::Instance())
        data->ClearInfo();
    if (auto* network = Network::NetworkCtrl::Instance())
        network->RemoveGlobalHeader(Managers::DataManager::TOKEN_HEADER);
    if (auto* ui = UIManager::Instance())
        ui->OpenMainPage(UIManager::PageName::loginPage);
}

void SelfInfoPage::OnBack() {
    // The owner takes back control and refreshes first, so it can show changes made here; this
    // page is destroyed last, unless that is already under way.
    if (auto* centre = owner.Get()) {
        centre->TakeBackAction();
        centre->RefreshAsync();
    }
    if (!GetObject().IsDestroying())
        Runtime::Object::Destroy(&GetObject());
}

} // namespace Zove::UI::Pages
