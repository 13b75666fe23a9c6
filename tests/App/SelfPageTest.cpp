#include "App/SelfRig.h"
#include "Platform/Gallery/ScriptedGallery.h"
#include "Platform/Qr/QrDecoder.h"
#include "Runtime/UI/Button.h"
#include "UI/Components/Account/SelectCountry.h"
#include "UI/Components/ShowImageText.h"
#include "UI/Components/VerificationCodeInput.h"
#include "UI/Components/WindowTipCtrl.h"
#include "UI/Pages/DeviceInfoPage/DeviceManagePages.h"
#include "UI/Pages/Safetylearning/SafetylearningPageCtrl.h"

#include <gtest/gtest.h>

namespace {

using namespace Zove::UI::Pages;
using Zove::Managers::DataManager;
using Zove::Managers::LanguageManager;
using Zove::UI::UIManager;

// Path prefix of the profile, which sits under the centre page along with its rename, crop and
// password panels. It is a plain char pointer, so it has to be wrapped in std::string before a
// literal can be added to it.
constexpr const char* INFO = "SelfInfoPage/";

class UserCentre : public SelfRig {
protected:
    // The gallery instance is shared by the whole process, so one installed by a test is taken out
    // here before it can reach the next test.
    void TearDown() override {
        Platform::Gallery::ReplaceInstance(nullptr);
        SelfRig::TearDown();
    }
    // Needs the centre on screen, since TapAt looks the row up under the current page. A missing
    // profile is only a non-fatal failure here and comes back as null, so callers assert on the
    // result before using it.
    SelfInfoPage* OpenInfo() {
        TapAt("Content/Profile");
        auto* info = Shown<SelfInfoPage>();
        EXPECT_NE(info, nullptr);
        Settle();
        return info;
    }
    // The name alone does not prove that a page object exists, so both are checked. It gives false
    // while there is no UIManager, which lets StepUntil poll it.
    static bool OnPage(UIManager::PageName page) {
        auto* ui = UIManager::Instance();
        return ui && ui->nowPageName == page && ui->nowPage.Get();
    }
    // Returns a copy taken inside With, so the caller keeps no reference into the cloud's data. A
    // copy does not follow later changes: call it again after each step that should alter the
    // account. The user must exist, as the result of FindAccount is dereferenced unchecked.
    ZoveCloud::Account Account() {
        return server.State().With([&](ZoveCloud::CloudData& d) { return *d.FindAccount(userId); });
    }
};

TEST_F(UserCentre, ShowsTheUserAndTheQrCardHoldsThePlainUserId) {
    auto* centre = OpenCentre();
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(TextAt("Content/Profile/Name"), NICKNAME);
    EXPECT_EQ(TextAt("Content/Profile/Email"), "ann@zove.test");
    // The avatar came from the cloud and the mask no longer draws its placeholder.
    ASSERT_TRUE(StepUntil([&] { return !centre->avatarMask->showMaskGraphic; }, 100));
    // The served avatar is a flat 16 by 16 picture of {40, 160, 90}, so the pixel read at (8, 8)
    // has green 160 only if that picture is the one shown.
    const auto colour = PictureColour(centre->avatarImage.Get());
    ASSERT_TRUE(colour.has_value());
    EXPECT_EQ(colour->g, 160);
    EXPECT_FALSE(centre->avatarMask->showMaskGraphic);
    EXPECT_EQ(Slot(), "SelfPage.OnBack");

    TapAt("Content/Account/QrRow");
    auto* qr = Shown<SelfQrcodePage>();
    ASSERT_NE(qr, nullptr);
    EXPECT_EQ(Slot(), "SelfQrcodePage.OnBack");
    EXPECT_EQ(qr->userIdText->text, "User ID: " + userId);
    EXPECT_EQ(qr->usernameText->text, NICKNAME);
    // The code as drawn on screen reads back as the id alone.
    const auto screen = Screen();
    // The decoder takes three bytes a pixel, so alpha is left out: the buffer ends up width *
    // height * 3 long.
    std::vector<uint8_t> rgb;
    for (const auto& p : screen->GetPixels32())
        rgb.insert(rgb.end(), {p.r, p.g, p.b});
    EXPECT_EQ(Platform::QrDecoder::DecodeRgb(rgb, screen->Width(), screen->Height()), userId);

    // A second tap on the card's row while the card is open opens nothing more.
    centre->OnShowQrCode();
    Settle(2);
    // One press has to be enough. Had the direct call above opened a second card, Shown would
    // still find one after it.
    Back();
    EXPECT_EQ(Shown<SelfQrcodePage>(), nullptr);
    EXPECT_EQ(Slot(), "SelfPage.OnBack");
    Back();
    EXPECT_TRUE(StepUntil([] { return OnPage(UIManager::PageName::homePage); }, 100));
    EXPECT_TRUE(UIManager::Instance()->isMainPage);
}

TEST_F(UserCentre, NewNicknameThroughTheRenameDialogShowsOnTheCentre) {
    ASSERT_NE(OpenCentre(), nullptr);
    auto* info = OpenInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(Slot(), "SelfInfoPage.OnBack");
    EXPECT_EQ(info->nicknameText->text, NICKNAME);
    TapAt(std::string(INFO) + "Content/Rows/NameRow");
    auto* rename = Shown<RenamePage>();
    ASSERT_NE(rename, nullptr);
    EXPECT_EQ(rename->nameInput->GetText(), NICKNAME);
    EXPECT_EQ(rename->type, RenamePage::TYPE_USER);
    // The field opens holding "Ann", so it is emptied first; the result must be "Annie" alone and
    // not a mix of the old and new names.
    rename->nameInput->SetText("");
    TypeInto(std::string(INFO) + "Rename/Panel/Name", "Annie");
    TapAt(std::string(INFO) + "Rename/Panel/Confirm");
    EXPECT_EQ(Shown<RenamePage>(), nullptr);
    // The name has to arrive in several places: the cloud account, the open profile, the session's
    // copy and, once the profile is closed, the centre below.
    EXPECT_EQ(Account().username, "Annie");
    EXPECT_EQ(info->nicknameText->text, "Annie");
    EXPECT_EQ(DataManager::Instance()->userInfo.username, "Annie");
    EXPECT_EQ(Slot(), "SelfInfoPage.OnBack");
    Back();
    EXPECT_EQ(Shown<SelfInfoPage>(), nullptr);
    EXPECT_EQ(Slot(), "SelfPage.OnBack");
    EXPECT_EQ(TextAt("Content/Profile/Name"), "Annie");
}

TEST_F(UserCentre, CountryShowsByLanguageAndChangesOnlyWhenConfirmed) {
    // The name of a code in each language; an empty code shows nothing, an unknown one itself.
    struct Case {
        // Optional, because a profile may carry no code at all, which is a different input from an
        // empty one although both show nothing.
        std::optional<std::string> code;
        LanguageManager::LanguageType language;
        std::string shown;
    };
    ASSERT_NE(OpenCentre(0), nullptr);
    auto* language = LanguageManager::Instance();
    for (const auto& c : {Case{"CN", LanguageManager::LanguageType::Chinese, "中国"},
                          Case{"CN", LanguageManager::LanguageType::English, "China"},
                          Case{"", LanguageManager::LanguageType::Chinese, ""},
                          Case{std::nullopt, LanguageManager::LanguageType::English, ""},
                          Case{"ZZ", LanguageManager::LanguageType::English, "ZZ"}}) {
        // Set before each call because the result depends on the current language: "CN" gives "中国"
        // under the first row and "China" under the second.
        language->languageType = c.language;
        EXPECT_EQ(SelfInfoPage::CountryName(c.code), c.shown) << c.code.value_or("none");
    }
    // The last row of the table leaves English set. Chinese is put back before the profile opens,
    // or its country would not read "中国".
    language->languageType = LanguageManager::LanguageType::Chinese;

    auto* info = OpenInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->countryText->text, "中国");
    // Left by the back key: nothing changes.
    TapAt(std::string(INFO) + "Content/Rows/CountryRow");
    ASSERT_NE(Shown<::SelectCountry>(), nullptr);
    EXPECT_EQ(Slot(), "SelectCountry.OnBack");
    Back();
    EXPECT_EQ(Shown<::SelectCountry>(), nullptr);
    EXPECT_EQ(Slot(), "SelfInfoPage.OnBack");
    EXPECT_EQ(info->countryText->text, "中国");
    // Counting requests shows that leaving sent nothing, which an unchanged text alone would not
    // prove.
    EXPECT_EQ(Requests("PUT", "/api/v1/user/country-code"), 0u);

    // Chosen and confirmed: stored at the cloud and shown.
    TapAt(std::string(INFO) + "Content/Rows/CountryRow");
    auto* picker = Shown<::SelectCountry>();
    ASSERT_NE(picker, nullptr);
    // (Picking a row of the sheet is the sheet's own, tested with it.)
    picker->SelectCountryByCode("JP");
    Tap(*picker->submitButton.Get());
    // The picker counts as gone when none is found, or when the one found is the prototype kept
    // under "Templates". The null test comes first because the second half dereferences the
    // result.
    EXPECT_TRUE(StepUntil(
        [] {
            return Find<::SelectCountry>() == nullptr ||
                   Find<::SelectCountry>()->GetObject().Parent()->Name() == "Templates";
        },
        50));
    Settle();
    EXPECT_EQ(Account().countryCode, "JP");
    EXPECT_EQ(info->countryText->text, "日本");
    EXPECT_EQ(info->userInfo.country_code, "JP");
    EXPECT_EQ(Slot(), "SelfInfoPage.OnBack");
}

TEST_F(UserCentre, NewAvatarThroughTheCropIsUploadedAndShownOnTheCentre) {
    auto owned = std::make_unique<Platform::ScriptedGallery>();
    // The raw pointer is taken before ownership moves to Gallery, and stays usable until TearDown
    // replaces the instance.
    auto* gallery = owned.get();
    Platform::Gallery::ReplaceInstance(std::move(owned));
    ASSERT_NE(OpenCentre(), nullptr);
    ASSERT_NE(OpenInfo(), nullptr);
    Runtime::Texture2D photo(600, 400);
    photo.Fill({30, 60, 200, 255});
    ASSERT_TRUE(Platform::Files::Write(data.Path() / "photo.png", photo.EncodeToPNG()));
    // Queued before the tap, so that an answer is ready when the select button asks for a picture.
    gallery->QueuePick((data.Path() / "photo.png").string());
    TapAt(std::string(INFO) + "AvatarCrop/SelectButton");
    ASSERT_TRUE(StepUntil([] { return At(std::string(INFO) + "AvatarCrop/CropCanvas") != nullptr; }, 100));
    TapAt(std::string(INFO) + "AvatarCrop/CropCanvas/ConfirmButton");
    // avatarUrl still holds the address OpenCentre stored, so a different one in the account means
    // that the upload was saved. Waiting for !Busy() as well lets the work that follows it finish.
    ASSERT_TRUE(StepUntil([this] { return !Busy() && Account().avatar != avatarUrl; }, 300));
    const std::string uploaded = Account().avatar;
    EXPECT_EQ(DataManager::Instance()->userInfo.avatar, uploaded);
    Back();
    auto* centre = Find<SelfPage>();
    ASSERT_NE(centre, nullptr);
    ASSERT_TRUE(StepUntil(
        [&] {
            // The old avatar has blue 90 and green 160 and fails both limits; the photo has 200
            // and 60 and passes both. Limits rather than exact values leave room for small shifts
            // from cropping and encoding.
            const auto c = PictureColour(centre->avatarImage.Get());
            return c && c->b > 150 && c->g < 120;
        },
        100));
    EXPECT_EQ(centre->userInfo.avatar, uploaded);
}

TEST_F(UserCentre, LanguageConfirmStoresTheChoiceAndDrawsTheCentreAgain) {
    auto* centre = OpenCentre(0);
    ASSERT_NE(centre, nullptr);
    const std::string zhTitle = TextAt("TopBar/Title");
    EXPECT_EQ(zhTitle, "我的");
    auto open = [&] {
        TapAt("Content/Account/LanguageRow");
        return Shown<ChangeLanguagePage>();
    };
    auto* page = open();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Slot(), "ChangeLanguagePage.OnBack");
    // The chosen language is the button that cannot be pressed and shows its icon. With chosen =
    // 0, button 0 is not interactable and has the icon, and button 1 is the reverse.
    auto looks = [&](int chosen) {
        for (int i = 0; i < 2; ++i) {
            auto* b = page->languageButtons[i].Get();
            EXPECT_EQ(b->interactable, i != chosen) << i;
            EXPECT_EQ(b->GetObject().Find("icon")->ActiveSelf(), i == chosen) << i;
        }
    };
    looks(0);
    Tap(*page->languageButtons[1].Get());
    looks(1);
    // Back: nothing stored, still Chinese.
    Back();
    EXPECT_EQ(Shown<ChangeLanguagePage>(), nullptr);
    EXPECT_EQ(Slot(), "SelfPage.OnBack");
    EXPECT_EQ(LanguageManager::Instance()->languageType, LanguageManager::LanguageType::Chinese);
    // The preference holds the language index plus one: 1 for Chinese, 2 for English. The default
    // of 0 matches neither, so a missing key fails too.
    EXPECT_EQ(Platform::Preferences::Instance().GetInt("LanguageType", 0), 1);

    // Back closed the first copy of the page, so the pointer is fetched anew before its buttons
    // are used.
    page = open();
    ASSERT_NE(page, nullptr);
    Tap(*page->languageButtons[1].Get());
    // A new centre may sit at the old one's address: the old one is watched, not compared.
    const auto before = centre->WeakAs<SelfPage>();
    Tap(*page->confirmButton.Get());
    // Both halves are needed: the old centre must be gone and a new one must exist. From here on
    // the old pointer must not be dereferenced.
    EXPECT_TRUE(StepUntil([&] { return !before && Find<SelfPage>(); }, 100));
    auto* again = WaitCentre();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(LanguageManager::Instance()->languageType, LanguageManager::LanguageType::English);
    EXPECT_EQ(Platform::Preferences::Instance().GetInt("LanguageType", 0), 2);
    EXPECT_EQ(TextAt("TopBar/Title"), "Me");
    EXPECT_EQ(TextAt("Content/Account/LanguageRow/Value"), "English");
    EXPECT_FALSE(UIManager::Instance()->isMainPage);
    EXPECT_EQ(Slot(), "SelfPage.OnBack");
}

TEST_F(UserCentre, SignOutAfterConfirmClearsTheSessionAndOpensTheSignInPage) {
    ASSERT_NE(OpenCentre(), nullptr);
    auto* info = OpenInfo();
    ASSERT_NE(info, nullptr);
    TapAt(std::string(INFO) + "Content/SignOut");
    // Cancelling only hides the tip, so this pointer serves for the second round as well.
    auto* tip = info->signoutTip.Get();
    ASSERT_TRUE(tip && tip->GetObject().ActiveSelf());
    Tap(*tip->cancelButton.Get());
    EXPECT_FALSE(tip->GetObject().ActiveSelf());
    EXPECT_FALSE(DataManager::Instance()->token.empty());

    TapAt(std::string(INFO) + "Content/SignOut");
    Tap(*tip->confirmButton.Get());
    EXPECT_TRUE(
        StepUntil([] { return UIManager::Instance()->nowPageName == UIManager::PageName::loginPage; }, 100));
    EXPECT_TRUE(UIManager::Instance()->isMainPage);
    // The token has to leave memory, the stored preferences and the global request headers; left
    // in any of them, it could still be used by a later start or request.
    auto* session = DataManager::Instance();
    EXPECT_TRUE(session->token.empty());
    EXPECT_FALSE(session->userInfo.id.has_value());
    EXPECT_FALSE(Platform::Preferences::Instance().HasKey("token"));
    EXPECT_FALSE(Platform::Preferences::Instance().HasKey("userData"));
    for (const auto& [name, v] : Zove::Network::HttpRequestManager::Instance()->GlobalHeaders())
        EXPECT_NE(name, "token");
}

TEST_F(UserCentre, PasswordChangeChecksTheCodeThenSignsOut) {
    ASSERT_NE(OpenCentre(), nullptr);
    auto* info = OpenInfo();
    ASSERT_NE(info, nullptr);
    // Left at the code step: the profile takes the back key again.
    TapAt(std::string(INFO) + "Content/Rows/PasswordRow");
    ASSERT_NE(Shown<SelfVerificationCodePanel>(), nullptr);
    EXPECT_EQ(Slot(), "SelfVerificationCodePanel.OnBack");
    // Opening the step asks for a code by itself, so one request is already counted before
    // anything is typed.
    EXPECT_EQ(Requests("POST", "/api/v1/auth/email/code"), 1u);
    Back();
    EXPECT_EQ(Shown<SelfVerificationCodePanel>(), nullptr);
    EXPECT_EQ(Slot(), "SelfInfoPage.OnBack");

    TapAt(std::string(INFO) + "Content/Rows/PasswordRow");
    auto* code = Shown<SelfVerificationCodePanel>();
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->emailText->text, "ann@zove.test");
    EXPECT_TRUE(code->countdownText->GetObject().ActiveSelf());
    Type("000000");
    EXPECT_EQ(code->errorText->text, Lang("100017"));
    ASSERT_NE(Shown<SelfVerificationCodePanel>(), nullptr);
    // The wrong digits are still in the entry, and Type writes to whatever has the focus, so the
    // entry is both cleared and focused again.
    code->codeInput->Clear();
    code->codeInput->Focus();
    // The last digit submits the code; no button is tapped before the password panel is expected.
    Type("123456");
    auto* set = Shown<SelfSetPasswordPanel>();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(Shown<SelfVerificationCodePanel>(), nullptr);
    EXPECT_EQ(Slot(), "SelfSetPasswordPanel.OnBack");
    // Hidden while both entries are empty, and expected once they hold the same six digits.
    EXPECT_FALSE(set->confirmBtn->GetObject().ActiveSelf());
    TypeInto(std::string(INFO) + "SelfPassword/Content/New", "975310");
    TypeInto(std::string(INFO) + "SelfPassword/Content/Confirm", "975310");
    ASSERT_TRUE(set->confirmBtn->GetObject().ActiveSelf());
    Tap(*set->confirmBtn.Get());
    EXPECT_TRUE(
        StepUntil([] { return UIManager::Instance()->nowPageName == UIManager::PageName::loginPage; }, 100));
    // Counted after the sign-in page is up, so the message has to outlive the page that raised it,
    // and to appear just once.
    EXPECT_EQ(ToastCount(Lang("100319")), 1);
    EXPECT_EQ(Account().pin, "975310");
    EXPECT_TRUE(DataManager::Instance()->token.empty());
    EXPECT_FALSE(Platform::Preferences::Instance().HasKey("token"));
}

TEST_F(UserCentre, PicturePagesAndHelpRowsHandTheBackKeyBack) {
    struct Case {
        const char* row;
        const char* shown; // the picture page's object, or none for a help page
        const char* slot;  // the back slot of the page the row opens
    };
    ASSERT_NE(OpenCentre(0), nullptr);
    for (const auto& c : {Case{"Content/Help/SafeRow", "SafeHighlightPage", "ShowImageText.Back"},
                          Case{"Content/Help/StatusRow", "StatusPage", "ShowImageText.Back"},
                          Case{"Content/Help/FaqRow", nullptr, "FAQPage.Back"},
                          Case{"Content/Help/TeachingRow", nullptr, "DeviceTeachingPage.Back"}}) {
        // Names the row in any failure, since the checks below are shared by the whole table.
        SCOPED_TRACE(c.row);
        TapAt(c.row);
        EXPECT_EQ(Slot(), c.slot);
        if (c.shown) {
            auto* picture = Shown<Zove::UI::Components::ShowImageText>();
            ASSERT_NE(picture, nullptr);
            // Both picture rows open the same component with the same back slot, so only the
            // object's name tells which page came up.
            EXPECT_EQ(picture->GetObject().Name(), c.shown);
            EXPECT_EQ(picture->image->sprite, picture->sprites[0]);
        }
        Back();
        EXPECT_EQ(Shown<Zove::UI::Components::ShowImageText>(), nullptr);
        EXPECT_EQ(Slot(), "SelfPage.OnBack");
    }
    // The exam opens over the centre, not as the main page.
    TapAt("Content/Account/ExamRow");
    EXPECT_NE(WaitPage<SafetylearningPageCtrl>(), nullptr);
    EXPECT_FALSE(UIManager::Instance()->isMainPage);
}

} // namespace
