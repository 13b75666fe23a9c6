/*
 * Runs the user centre together with two of its sub-pages, the QR card and the language choice. A
 * sub-page becomes a child of the centre, and one weak slot, _subPage, keeps a second from opening
 * over the first. The UI manager holds a single back action: the pages here put their own in when
 * they are set up, and the QR card and language page have the centre take it back before they
 * destroy themselves. User data is copied from the data manager on refresh and handed to the QR
 * card and the profile, so they show what the centre last read.
 */
#include "UI/Pages/SelfPage/SelfPage.h"

#include "Managers/LanguageManager.h"
#include "Network/NetworkCtrl.h"
#include "Runtime/Object.h"
#include "Runtime/Templates/ObjectCloner.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/Mask.h"
#include "Runtime/UI/Text.h"
#include "Session/DataManager.h"
#include "UI/Components/QRCodeGenerator.h"
#include "UI/Components/ShowImageText.h"
#include "UI/Pages/SelfPage/HelpPages.h"
#include "UI/Pages/SelfPage/SelfInfoPage.h"
#include "UI/UIManager.h"

namespace Zove::UI::Pages {

namespace {

void SetText(const Runtime::WeakRef<Runtime::Text>& target, const std::string& value) {
    if (auto* t = target.Get())
        t->text = value;
}

// Clears the button first, so that binding it a second time leaves one action per press instead of
// two.
void Rebind(const Runtime::WeakRef<Runtime::Button>& button, std::function<void()> action) {
    if (auto* b = button.Get()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(std::move(action));
    }
}

// The sub-page whose component this is, destroyed with everything in it.
void Close(Runtime::Component& page) {
    // A second back press that arrives while the destruction is still pending does nothing.
    if (!page.GetObject().IsDestroying())
        Runtime::Object::Destroy(&page.GetObject());
}

// Looks at the direct parent alone, which fits because OpenSubPage clones straight under the
// centre. A page nested deeper would get null and close without giving the back action back.
SelfPage* UserCentre(const Runtime::Component& child) {
    auto* parent = child.GetObject().Parent();
    return parent ? parent->GetComponent<SelfPage>() : nullptr;
}

} // namespace

// The arguments are taken by value because the coroutine goes on after its caller has returned;
// references to the caller's variables would dangle across the await.
Runtime::Task<> LoadAvatar(std::string url, Runtime::WeakRef<Runtime::Image> image,
                           Runtime::WeakRef<Runtime::Mask> mask) {
    auto* network = Network::NetworkCtrl::Instance();
    if (!image || !network)
        co_return;
    image->GetObject().SetActive(true);
    co_await network->LoadImageToUIImageAsync(std::move(url), image.Get());
    // Looked up only after the await, since the page may have been closed during the download and
    // the mask gone with it.
    if (auto* m = mask.Get())
        m->showMaskGraphic = false;
}

// ---------------------------------------------------------------- user centre

void SelfPage::Start() {
    TakeBackAction();
    Rebind(backButton, Guard([this] { OnBack(); }));
    Rebind(showQrCodeButton, Guard([this] { OnShowQrCode(); }));
    Rebind(showInfoButton, Guard([this] { OnShowInfo(); }));
    Rebind(safetyTestButton, Guard([this] { OnSafetyTest(); }));
    Rebind(languageSettingButton, Guard([this] { OnChangeLanguage(); }));
    RefreshAsync();
}

// Assigning replaces whatever action is in the slot. The closing sub-pages rely on this; otherwise
// back would stay bound to a page that is gone.
void SelfPage::TakeBackAction() {
    if (auto* ui = UIManager::Instance())
        ui->backAction = UIManager::BackAction(Guard([this] { OnBack(); }), "SelfPage.OnBack");
}

// The texts are set at once and only the avatar load runs on afterwards. Without a data manager
// the earlier userInfo is shown again; absent fields become empty text, and an empty avatar
// address starts no load.
void SelfPage::RefreshAsync() {
    if (auto* data = Managers::DataManager::Instance())
        userInfo = data->userInfo;
    SetText(nicknameText, userInfo.username.value_or(""));
    SetText(emailText, userInfo.email.value_or(""));
    const std::string avatar = userInfo.avatar.value_or("");
    if (!avatar.empty())
        _avatarLoad = StartRoutine(LoadAvatar(avatar, avatarImage, avatarMask));
}

void SelfPage::OnBack() {
    if (auto* ui = UIManager::Instance())
        ui->OpenMainPage(UIManager::PageName::homePage);
}

// Returns null both when a sub-page is already open and when the template is missing, so callers
// must test the result. Because _subPage is weak, a destroyed page frees the slot and closing code
// has nothing to reset.
Runtime::Object* SelfPage::OpenSubPage(const Runtime::WeakRef<Runtime::Object>& prototype, const char* what) {
    if (_subPage)
        return nullptr;
    auto* original = prototype.Get();
    if (!original) {
        _log.Error("{} has no template", what);
        return nullptr;
    }
    auto* page = Runtime::ObjectCloner::Clone(*original, &GetObject());
    page->SetName(what);
    page->SetActive(true);
    _subPage = page->Weak();
    return page;
}

void SelfPage::OnShowQrCode() {
    if (auto* page = OpenSubPage(qrCodePanelTemplate, "SelfQrcodePage"))
        if (auto* qr = page->GetComponent<SelfQrcodePage>())
            qr->Init(userInfo);
}

void SelfPage::OnShowInfo() {
    if (auto* page = OpenSubPage(selfInfoPageTemplate, "SelfInfoPage"))
        if (auto* info = page->GetComponent<SelfInfoPage>()) {
            // Set before Init, so that the way back to the centre is in place for whatever Init
            // binds.
            info->owner = WeakAs<SelfPage>();
            info->Init(userInfo);
        }
}

void SelfPage::OnSafetyTest() {
    // Goes through the UI manager instead of OpenSubPage, so it does not occupy _subPage.
    if (auto* ui = UIManager::Instance())
        ui->OpenPage(UIManager::PageName::safetylearningPage, {}, false);
}

void SelfPage::OnChangeLanguage() {
    // Needs no Init call: the page binds its buttons and reads the current language in its own
    // Start.
    OpenSubPage(changeLanguagePageTemplate, "ChangeLanguagePage");
}

// The picture page is handed TakeBackAction as a callback, whereas the QR card finds the centre
// through its parent.
void SelfPage::EnterPicturePage(const Runtime::WeakRef<Runtime::Object>& prototype, const char* what) {
    auto* page = OpenSubPage(prototype, what);
    auto* pictures = page ? page->GetComponent<Components::ShowImageText>() : nullptr;
    if (pictures)
        pictures->Init(Guard([this] { TakeBackAction(); }));
}

void SelfPage::EnterSafePage() {
    EnterPicturePage(safeHighlightPageTemplate, "SafeHighlightPage");
}

void SelfPage::EnterStatusPage() {
    EnterPicturePage(statusPageTemplate, "StatusPage");
}

void SelfPage::EnterHelpPage(void (*open)(Runtime::Object&, std::function<void()>)) {
    // The openers know nothing of _subPage, so the rule of one sub-page at a time has to be
    // checked here.
    if (_subPage)
        return;
    // The opener returns nothing, so its page is recognised by the child count: with 5 children
    // before and 6 after, the child at index 5 goes into _subPage. This needs the opener to append
    // its page last.
    const size_t before = GetObject().ChildCount();
    open(GetObject(), Guard([this] { TakeBackAction(); }));
    // The help page is the child it added, if it opened one.
    if (GetObject().ChildCount() > before)
        _subPage = GetObject().Child(GetObject().ChildCount() - 1)->Weak();
}

void SelfPage::EnterFaqPage() {
    EnterHelpPage(&OpenFaqPage);
}

void SelfPage::EnterDeviceTeachingPage() {
    EnterHelpPage(&OpenDeviceTeachingPage);
}

// ---------------------------------------------------------------- QR card

void SelfQrcodePage::Init(const Managers::UserInfo& userInfo) {
    if (auto* ui = UIManager::Instance())
        ui->backAction = UIManager::BackAction(Guard([this] { OnBack(); }), "SelfQrcodePage.OnBack");
    Rebind(backButton, Guard([this] { OnBack(); }));
    const std::string id = userInfo.id.value_or("");
    SetText(usernameText, userInfo.username.value_or(""));
    SetText(emailText, userInfo.email.value_or(""));
    SetText(userIdText, ID_PREFIX + id);
    // An id of 42 gives the text "User ID: 42" but a code holding just 42. Without an id the bare
    // prefix is shown and no code is generated.
    if (auto* qr = qrCodeGenerator.Get(); qr && !id.empty())
        qr->Generate(id);
    const std::string avatar = userInfo.avatar.value_or("");
    if (!avatar.empty())
        _avatarLoad = StartRoutine(LoadAvatar(avatar, avatarImage, avatarMask));
}

void SelfQrcodePage::OnBack() {
    if (auto* centre = UserCentre(*this))
        centre->TakeBackAction();
    Close(*this);
}

// ---------------------------------------------------------------- language

void ChangeLanguagePage::Start() {
    if (auto* ui = UIManager::Instance())
        ui->backAction = UIManager::BackAction(Guard([this] { OnBack(); }), "ChangeLanguagePage.OnBack");
    Rebind(backButton, Guard([this] { OnBack(); }));
    auto* language = Managers::LanguageManager::Instance();
    languageType = language ? static_cast<int>(language->languageType) : 1;
    for (size_t i = 0; i < languageButtons.size(); ++i)
        Rebind(languageButtons[i], Guard([this, i] { OnLanguageButtonClicked(static_cast<int>(i)); }));
    Rebind(confirmButton, Guard([this] { OnConfirm(); }));
    Repaint();
}

// An empty button reference is skipped but keeps its index, so the others keep their language
// numbers. If languageType lies outside the list, no button is marked and all stay pressable.
void ChangeLanguagePage::Repaint() {
    for (size_t i = 0; i < languageButtons.size(); ++i) {
        auto* button = languageButtons[i].Get();
        if (!button)
            continue;
        const bool chosen = static_cast<int>(i) == languageType;
        button->interactable = !chosen;
        if (auto* icon = button->GetObject().Find("icon"))
            icon->SetActive(chosen);
    }
}

// Changes only the pending choice; the language itself is set in OnConfirm, so leaving by back
// drops the selection.
void ChangeLanguagePage::OnLanguageButtonClicked(int index) {
    if (index < 0 || index >= static_cast<int>(languageButtons.size()))
        return;
    languageType = index;
    Repaint();
}

void ChangeLanguagePage::OnConfirm() {
    if (auto* language = Managers::LanguageManager::Instance())
        language->SetLanguage(static_cast<Managers::LanguageManager::LanguageType>(languageType));
    // Comes after SetLanguage, so that the user centre is opened with the new language already in
    // force.
    if (auto* ui = UIManager::Instance())
        ui->OpenPage(UIManager::PageName::selfPage, {}, false);
}

void ChangeLanguagePage::OnBack() {
    if (auto* centre = UserCentre(*this))
        centre->TakeBackAction();
    Close(*this);
}

} // namespace Zove::UI::Pages
