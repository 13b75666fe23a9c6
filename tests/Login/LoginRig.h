/*
 * Runs the app from launch through sign-in by simulated input and reads the page back by object
 * path. SetUp connects provider, cloud and identity service before OpenLogin launches the app,
 * because the app picks up the service during startup. The action helpers step the app and mostly
 * wait for open HTTP requests to end, so a test can check the page right after a tap. The page is
 * looked up afresh through its singleton on each call.
 */
#pragma once

#include "App/AppRig.h"
#include "IdentityProvider.h"
#include "Managers/FirebaseAuthManager.h"
#include "Managers/LanguageManager.h"
#include "Platform/Identity/ScriptedIdentityService.h"
#include "Runtime/Input.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/InputField.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"
#include "Session/DataManager.h"
#include "UI/Pages/Login/LoginPageCtrl.h"

#include <string>
#include <vector>

// The whole app signed out, on its own sign-in page, against the stand-in cloud (which trusts
// the stand-in provider's ID tokens) and a scripted identity service; steps are a person's taps
// and typing.
class LoginRig : public AppRig {
protected:
    using Page = Zove::UI::Pages::LoginPageCtrl;
    using SubPageType = Zove::UI::Pages::SubPageType;

    void SetUp() override {
        AppRig::SetUp();
        // A failed ASSERT in the base only leaves the base's own SetUp, so its failure has to be
        // checked here.
        if (HasFatalFailure())
            return;
        // Without overwrite_existing, copy_file throws when the target is already there.
        std::filesystem::copy_file(ZOVE_BUILT_SHIPPED_DIR "/login.ab", shipped / "login.ab",
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_GT(idp.Start(), 0);
        server.State().TrustIdentityProvider(idp.Issuer(), idp.ClientId());
        Zove::Managers::FirebaseAuthManager::UseService(identity);
    }
    void TearDown() override {
        // The app goes down first, while the service and provider it may still be using exist. The
        // static service hook is then cleared so the next test does not inherit it.
        AppRig::TearDown();
        Zove::Managers::FirebaseAuthManager::UseService(nullptr);
        idp.Stop();
    }

    // Starts the app and waits for the sign-in page.
    bool OpenLogin() {
        Launch();
        return RunStartup() && StepUntil([] { return Page::Instance() != nullptr; }) && Settle();
    }
    bool Settle() {
        // The comma expression runs two more steps after the last request ends and yields true, so
        // only the wait decides the result.
        return StepUntil([] { return Platform::HttpClient::Main().ActiveCount() == 0; }) &&
               (Step(), Step(), true);
    }
    static Page& P() { return *Page::Instance(); }
    Runtime::Object* Find(const std::string& path) {
        // Null means either no page or no such path, so Shown is false in both cases.
        return Page::Instance() ? Page::Instance()->GetObject().Find(path) : nullptr;
    }
    bool Shown(const std::string& path) {
        auto* o = Find(path);
        return o && o->ActiveInHierarchy();
    }
    std::string TextOf(const std::string& path) {
        auto* o = Find(path);
        auto* t = o ? o->GetComponent<Runtime::Text>() : nullptr;
        return t ? t->text : "";
    }
    void Tap(const std::string& path) {
        auto* o = Find(path);
        ASSERT_NE(o, nullptr) << path;
        ASSERT_TRUE(o->ActiveInHierarchy()) << path;
        // Layout is forced first so the corners match what the page shows now. Corners 0 and 2 are
        // opposite, so their mean is the centre: (100,200) and (300,260) give (200,230).
        Runtime::Canvas::ForceUpdateCanvases();
        const auto c = o->GetComponent<Runtime::RectTransform>()->GetWorldCorners();
        driver.Tap((c[0] + c[2]) * 0.5f);
        Step();
        Settle();
    }
    // The tap gives the field focus and the next step consumes the text, which is added to what
    // the field already holds.
    void TypeInto(const std::string& path, const std::string& text) {
        Tap(path);
        Runtime::Input::QueueText(text);
        Step();
    }
    // Into whatever field has the focus (the code entry focuses itself).
    void Type(const std::string& text) {
        Runtime::Input::QueueText(text);
        Step();
        Settle();
    }
    void Back() {
        driver.PressBack();
        Step();
        Settle();
    }
    static std::string Lang(const std::string& key) {
        return Zove::Managers::LanguageManager::Instance()->GetLanguage(key);
    }
    bool OnHome() {
        return StepUntil([] {
            auto* ui = Zove::UI::UIManager::Instance();
            return ui && ui->nowPageName == Zove::UI::UIManager::PageName::homePage && ui->nowPage;
        });
    }
    // Every log line, for the check that no secret reached it.
    void ExpectNoneLogged(const std::vector<std::string>& secrets) {
        // Secrets must not be empty: find("") returns 0 and would fail on each log line.
        for (const auto& e : driver.Logs().Entries())
            for (const auto& s : secrets)
                EXPECT_EQ(e.text.find(s), std::string::npos) << "logged: " << e.text;
    }

    ZoveIdp::IdentityProvider idp;
    // Shared with the manager, so a test can still script replies after launch.
    std::shared_ptr<Platform::ScriptedIdentityService> identity =
        std::make_shared<Platform::ScriptedIdentityService>();
};
