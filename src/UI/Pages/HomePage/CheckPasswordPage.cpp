/*
 * Checks the typed account password against the cloud and, on a 200 answer, takes down the lock
 * plane and this panel. OnConfirm runs the whole check: it clears the old error, raises the
 * overlay, empties the field, posts the password, then either unlocks or shows the failure text.
 * The overlays it shows are counted in _busy, so OnDestroy can give back one that a pending
 * request still holds.
 */
#include "UI/Pages/HomePage/CheckPasswordPage.h"
#include "Managers/DataBase/JsonRecord.h"

#include "Managers/DataBase/AccountRecords.h"
#include "Managers/DataBase/ReplyRecords.h"
#include "Managers/LanguageManager.h"
#include "Network/CloudApi.h"
#include "Network/NetworkCtrl.h"
#include "Network/ReplyEnvelope.h"
#include "Runtime/Object.h"
#include "Runtime/UI/InputField.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/LoadingUI.h"
#include "UI/UIManager.h"

#include <exception>

namespace Zove::UI::Pages {

using Components::LoadingUI;

void CheckPasswordPage::OnEnable() {
    if (auto* t = errorText.Get())
        t->text.clear();
}

void CheckPasswordPage::OnDestroy() {
    while (_busy > 0) {
        --_busy;
        LoadingUI::Hide();
    }
}

void CheckPasswordPage::SetError(bool failed) {
    auto* t = errorText.Get();
    if (!t)
        return;
    if (!failed) {
        t->text.clear();
        return;
    }
    auto* language = Managers::LanguageManager::Instance();
    // Without a language manager the raw key is shown, so a failure still leaves visible text.
    t->text = language ? language->GetLanguage(FAILED_KEY) : std::string(FAILED_KEY);
}

void CheckPasswordPage::ClearInput() {
    if (auto* input = passwordInput.Get())
        input->SetTextWithoutNotify("");
}

Runtime::Task<> CheckPasswordPage::OnConfirm() {
    SetError(false);
    ++_busy;
    LoadingUI::Show();
    PasswordRequest request;
    if (auto* input = passwordInput.Get())
        request.password = input->GetText();
    // Taken out of the field at once: whatever the outcome, the password does not stay on screen.
    ClearInput();
    bool unlocked = false;
    // An unset or empty password counts as a failed check and sends no request.
    if (request.password.value_or("").empty()) {
        SetError(true);
    } else if (auto* network = Network::NetworkCtrl::Instance()) {
        try {
            using Reply = Managers::ResponseModels::LoginResponse;
            const auto response =
                co_await network->Post<Reply>(Network::CloudApi::AUTH_PASSWORD_VERIFY, request);
            // Judged by its code alone: an expired session here is a failed check, not a sign-out.
            unlocked = response.IsSuccess && Network::ReplyEnvelope::Code(response.Data) == 200;
        } catch (const std::exception& e) {
            _log.Error(std::string("校验密码异常: ") + e.what());
        }
        // A non-empty password got us here, so the optional holds a value; its characters are
        // overwritten whether or not the request threw.
        request.password->assign(request.password->size(), '\0');
        if (unlocked) {
            if (auto* p = plane.Get())
                p->SetActive(false);
            GetObject().SetActive(false);
            SetError(false);
            if (auto* ui = UIManager::Instance())
                ui->isFirstTime = false;
        } else {
            SetError(true);
        }
    } else {
        SetError(true);
    }
    if (_busy > 0) {
        --_busy;
        LoadingUI::Hide();
    }
}

} // namespace Zove::UI::Pages
