#pragma once

#include "App/ContentRig.h"
#include "Managers/LanguageManager.h"
#include "Network/HttpRequestManager.h"
#include "Runtime/Input.h"
#include "Runtime/Render/Texture2D.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/InputField.h"
#include "Runtime/UI/Mask.h"
#include "Runtime/UI/Sprite.h"
#include "Runtime/UI/Text.h"
#include "UI/Pages/SelfPage/SelfInfoPage.h"
#include "UI/Pages/SelfPage/SelfPage.h"

#include <string>

// The app signed in as a user with a nickname, an avatar served by the stand-in cloud and a
// country, on the user centre opened from the home page.
class SelfRig : public ContentRig {
protected:
    using SelfPage = Zove::UI::Pages::SelfPage;

    static constexpr const char* NICKNAME = "Ann";

    // Language 0 Chinese, 1 English.
    SelfPage* OpenCentre(int language = 1, const std::string& country = "CN") {
        Platform::Preferences::Instance().SetInt("LanguageType", language + 1);
        StoreSession();
        if (avatarUrl.empty()) // a test may have put the avatar elsewhere
            avatarUrl = PutPicture("avatars/ann.png", {40, 160, 90, 255});
        server.State().With([&](ZoveCloud::CloudData& d) {
            if (auto* a = d.FindAccount(userId)) {
                a->examCompleted = true;
                a->username = NICKNAME;
                a->avatar = avatarUrl;
                a->countryCode = country;
            }
        });
        MakeBle(false);
        Launch();
        if (HasFatalFailure() || !RunStartup() || !StepUntil([] { return Page() != nullptr; }) ||
            !StepUntil([] { return !Platform::HttpClient::Main().ActiveCount() && Page(); }, 300))
            return nullptr;
        Settle();
        Page()->EnterSelfPage();
        return WaitCentre();
    }

    // The user centre on screen, its avatar load over.
    SelfPage* WaitCentre() {
        auto* centre = WaitPage<SelfPage>();
        Settle();
        return centre;
    }

    // A sub-page component of the page on screen, shown.
    // (The page's inactive prototypes hold the same components; only a shown copy counts.)
    template <typename C> static C* Shown() {
        auto* ui = Zove::UI::UIManager::Instance();
        auto* page = ui ? ui->nowPage.Get() : nullptr;
        auto* c = page ? page->GetComponentInChildren<C>(false) : nullptr;
        return c && !c->GetObject().IsDestroying() ? c : nullptr;
    }

    // A flat picture served by the stand-in cloud; its address.
    std::string PutPicture(const std::string& path, Runtime::Color32 colour) {
        Runtime::Texture2D picture(16, 16);
        picture.Fill(colour);
        const auto png = picture.EncodeToPNG();
        return server.State().PutFile(path, std::string(png.begin(), png.end()), "image/png");
    }

    // The object under the page on screen at this path, shown.
    static Runtime::Object* At(const std::string& path) {
        auto* ui = Zove::UI::UIManager::Instance();
        auto* page = ui ? ui->nowPage.Get() : nullptr;
        auto* o = page ? page->Find(path) : nullptr;
        return o && o->ActiveInHierarchy() ? o : nullptr;
    }
    void TapAt(const std::string& path) {
        auto* o = At(path);
        ASSERT_NE(o, nullptr) << path;
        Tap(*o);
    }
    static std::string TextAt(const std::string& path) {
        auto* o = At(path);
        auto* t = o ? o->GetComponent<Runtime::Text>() : nullptr;
        return t ? t->text : "<none>";
    }
    void TypeInto(const std::string& path, const std::string& text) {
        TapAt(path);
        Runtime::Input::QueueText(text);
        Settle(2);
    }
    // Typed into whatever entry has the focus.
    void Type(const std::string& text) {
        Runtime::Input::QueueText(text);
        Settle(2);
    }
    void Back() {
        driver.PressBack();
        Settle(2);
    }
    static std::string Slot() {
        auto* ui = Zove::UI::UIManager::Instance();
        return ui ? ui->backAction.name : "";
    }
    static std::string Lang(const std::string& key) {
        return Zove::Managers::LanguageManager::Instance()->GetLanguage(key);
    }
    // The centre colour of the picture an image shows (none without one).
    static std::optional<Runtime::Color32> PictureColour(const Runtime::Image* image) {
        if (!image || !image->sprite || !image->sprite->texture())
            return std::nullopt;
        const auto& t = *image->sprite->texture();
        return t.GetPixel32(t.Width() / 2, t.Height() / 2);
    }

    std::string avatarUrl;
};
