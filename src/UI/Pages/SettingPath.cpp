#include "UI/Pages/SettingPath.h"

#include "Bluetooth/BLECommunicationManager.h"
#include "Bluetooth/BluetoothManager.h"
#include "Core/Loom.h"
#include "Managers/LanguageManager.h"
#include "Managers/LoadRes.h"
#include "Runtime/Log.h"
#include "Runtime/Templates/Template.h"
#include "Runtime/UI/Button.h"
#include "Session/DataManager.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Components/MutiSelectPage.h"
#include "UI/Pages/HomePage/HomePageRelay.h"
#include "UI/UIManager.h"

namespace Zove::UI::Pages {

bool SettingPath::CloudOnly() {
    auto* data = Managers::DataManager::Instance();
    return data && data->hasWifi && !data->hasBluetooth;
}

bool SettingPath::BleLinked() {
    auto* bt = Bluetooth::BluetoothManager::Instance();
    return bt && bt->IsConnected();
}

SettingPath::Busy::Busy() {
    Components::LoadingUI::Show();
}

SettingPath::Busy::~Busy() {
    Release();
}

void SettingPath::Busy::Release() {
    if (!_held)
        return;
    _held = false;
    Components::LoadingUI::Hide();
}

Runtime::Object* SettingPath::Create(const std::string& name, Runtime::Object* parent,
                                     const std::string& defaultBundle) {
    const auto colon = name.find(':');
    const std::string bundle = colon == std::string::npos ? defaultBundle : name.substr(0, colon);
    const std::string asset = colon == std::string::npos ? name : name.substr(colon + 1);
    auto* res = Managers::LoadRes::Instance();
    auto made = res ? res->LoadAsset<Runtime::Template>(bundle, asset) : nullptr;
    if (!made) {
        Runtime::Log::Error("[SettingPath] template " + bundle + ":" + asset + " could not be loaded");
        return nullptr;
    }
    return made->Instantiate(parent);
}

void SettingPath::Write(const Runtime::Component& owner, uint8_t command, std::vector<uint8_t> bytes,
                        BleWrite bleWrite, std::function<void(bool, bool)> done, bool post) {
    if (CloudOnly()) {
        Relay(owner.Liveness(), command, std::move(bytes), std::move(done));
        return;
    }
    auto busy = std::make_shared<Busy>();
    if (!Bluetooth::BLECommunicationManager::Instance())
        return; // nothing to send with; the overlay goes with `busy`
    if (!BleLinked())
        busy->Forget(); // the command layer refuses, toasts and hides the overlay itself
    bleWrite([busy, token = owner.Liveness(), done = std::move(done), post](bool ok) {
        auto finish = [busy, token, done, ok] {
            busy->Release();
            if (!token.expired() && done)
                done(ok, true);
        };
        if (post)
            Core::Loom::QueueOnMainThread(finish);
        else
            finish();
    });
}

Runtime::Task<> SettingPath::Relay(std::weak_ptr<void> owner, uint8_t command, std::vector<uint8_t> bytes,
                                   std::function<void(bool, bool)> done) {
    Busy busy;
    const bool ok = co_await HomePageRelay::SendBleCommandByWifiAsync(command, std::move(bytes));
    busy.Release();
    if (!owner.expired() && done)
        done(ok, false);
}

Components::MutiSelectPage* SettingPath::OpenSheet(const std::string& name, Runtime::Object* parent,
                                                   const std::string& defaultBundle, int selected,
                                                   std::function<void(int)> onConfirm,
                                                   std::function<void(int)> onClick, bool takeBack,
                                                   std::function<void()> restoreBack) {
    Runtime::Object* made = Create(name, parent, defaultBundle);
    auto* sheet = made ? made->GetComponent<Components::MutiSelectPage>() : nullptr;
    if (!sheet) {
        if (made)
            Runtime::Object::Destroy(made);
        return nullptr;
    }
    made->SetActive(true);
    sheet->Init(selected, std::move(onConfirm), std::move(onClick));
    if (!takeBack)
        return sheet;
    auto weak = sheet->WeakAs<Components::MutiSelectPage>();
    if (auto* cancel = sheet->cancelBtn.Get())
        cancel->onClick.AddListener(sheet->Guard([restoreBack] {
            if (restoreBack)
                restoreBack();
        }));
    if (auto* ui = UIManager::Instance())
        ui->backAction = UIManager::BackAction(
            [weak, restoreBack] {
                if (auto* s = weak.Get())
                    s->Cancel();
                if (restoreBack)
                    restoreBack();
            },
            "MutiSelectPage.Cancel");
    return sheet;
}

std::string SettingPath::Text(const std::string& key) {
    auto* languages = Managers::LanguageManager::Instance();
    if (!languages)
        return key;
    std::string text = languages->GetLanguage(key);
    return text.empty() ? key : text;
}

} // namespace Zove::UI::Pages
