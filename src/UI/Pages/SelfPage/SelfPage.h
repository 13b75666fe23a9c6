#pragma once

#include "Managers/DataBase/AccountRecords.h"
#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"
#include "Runtime/Task.h"

#include <functional>
#include <string>
#include <vector>

namespace Runtime {
class Button;
class Image;
class Mask;
class Object;
class Text;
} // namespace Runtime

namespace Zove::UI::Components {
class QRCodeGenerator;
}

namespace Zove::UI::Pages {

// Loads the address into the picture (when there is one) and then stops the mask drawing its
// own placeholder; a picture that cannot be loaded leaves the template's.
Runtime::Task<> LoadAvatar(std::string url, Runtime::WeakRef<Runtime::Image> image,
                           Runtime::WeakRef<Runtime::Mask> mask);

// The user centre: the signed-in user's avatar, nickname and e-mail, and the ways to the QR
// card, the profile, the exam, the language, the picture pages and the help pages. Every
// sub-page is made from its template as a child of this page and hands the back key back here.
class SelfPage : public Runtime::Component {
public:
    Runtime::WeakRef<Runtime::Button> backButton;
    Runtime::WeakRef<Runtime::Button> showQrCodeButton;
    Runtime::WeakRef<Runtime::Button> showInfoButton;
    Runtime::WeakRef<Runtime::Button> safetyTestButton;
    Runtime::WeakRef<Runtime::Button> languageSettingButton;
    Runtime::WeakRef<Runtime::Image> avatarImage;
    Runtime::WeakRef<Runtime::Mask> avatarMask;
    Runtime::WeakRef<Runtime::Text> nicknameText;
    Runtime::WeakRef<Runtime::Text> emailText;
    Managers::UserInfo userInfo;

    Runtime::WeakRef<Runtime::Object> selfInfoPageTemplate;
    Runtime::WeakRef<Runtime::Object> changeLanguagePageTemplate;
    Runtime::WeakRef<Runtime::Object> qrCodePanelTemplate;
    Runtime::WeakRef<Runtime::Object> safeHighlightPageTemplate;
    Runtime::WeakRef<Runtime::Object> statusPageTemplate;

    void RefreshAsync();
    void OnBack();
    void OnShowQrCode();
    void OnShowInfo();
    void OnSafetyTest();
    void OnChangeLanguage();
    void EnterSafePage();
    void EnterStatusPage();
    void EnterFaqPage();
    void EnterDeviceTeachingPage();
    // Makes this page's back action the slot's again.
    void TakeBackAction();

    // The sub-page on top, or none.
    Runtime::Object* SubPage() const { return _subPage.Get(); }

protected:
    void Start() override;

private:
    // A copy of the template under this page, shown; none while another sub-page is open.
    Runtime::Object* OpenSubPage(const Runtime::WeakRef<Runtime::Object>& prototype, const char* what);
    void EnterPicturePage(const Runtime::WeakRef<Runtime::Object>& prototype, const char* what);
    void EnterHelpPage(void (*open)(Runtime::Object&, std::function<void()>));

    Runtime::WeakRef<Runtime::Object> _subPage;
    Runtime::Task<> _avatarLoad;
    Runtime::Logger _log{"SelfPage"};
};

// The personal QR card: name, e-mail, "User ID: <id>" and a code holding the plain id, which
// another user's share scanner reads.
class SelfQrcodePage : public Runtime::Component {
public:
    static constexpr const char* ID_PREFIX = "User ID: ";

    Runtime::WeakRef<Runtime::Button> backButton;
    Runtime::WeakRef<Runtime::Text> usernameText;
    Runtime::WeakRef<Runtime::Text> emailText;
    Runtime::WeakRef<Runtime::Text> userIdText;
    Runtime::WeakRef<Components::QRCodeGenerator> qrCodeGenerator;
    Runtime::WeakRef<Runtime::Image> avatarImage;
    Runtime::WeakRef<Runtime::Mask> avatarMask;

    void Init(const Managers::UserInfo& userInfo);
    void OnBack();

private:
    Runtime::Task<> _avatarLoad;
};

// The language choice: one button per language (its place is the language's number), each
// with an "icon" child marking the chosen one; confirm stores it and draws the user centre anew.
class ChangeLanguagePage : public Runtime::Component {
public:
    std::vector<Runtime::WeakRef<Runtime::Button>> languageButtons;
    Runtime::WeakRef<Runtime::Button> confirmButton;
    Runtime::WeakRef<Runtime::Button> backButton;
    int languageType = 0;

    void OnLanguageButtonClicked(int index);
    void OnConfirm();
    void OnBack();

protected:
    void Start() override;

private:
    void Repaint();
};

} // namespace Zove::UI::Pages
