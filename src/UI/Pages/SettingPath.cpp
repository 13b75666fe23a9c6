/*
 * Decides for each device write whether it travels over BLE or through the cloud relay, and keeps
 * the busy overlay matched to that write until its answer. `Write` picks the route, `Show` makes a
 * showing that either the write or the page owns, and the answer releases it before calling
 * `done`. Owners are watched through their liveness tokens, so an answer arriving after the page
 * has gone still clears the overlay but calls nothing. The rest builds option sheets from
 * templates, with `Open` as the common last step, and looks up language texts.
 */
#include "UI/Pages/SettingPath.h"

#include "Bluetooth/BLECommunicationManager.h"
#include "Bluetooth/BluetoothManager.h"
#include "Core/Loom.h"
#include "Managers/LanguageManager.h"
#include "Managers/LoadRes.h"
#include "Runtime/Log.h"
#include "Runtime/Templates/ObjectCloner.h"
#include "Runtime/Templates/Template.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Text.h"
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
    // As the command layer's own gate: an uninitialised manager refuses as well.
    auto* bt = Bluetooth::BluetoothManager::Instance();
    return bt && bt->IsInitialized() && bt->IsConnected();
}

SettingPath::Busy::Busy() {
    Components::LoadingUI::Show();
}

// `BleLinked` is read before the overlay comes up. Without a link `_held` starts false, so neither
// `Release` nor the destructor hides anything; the command layer that refuses the command does the
// hiding.
SettingPath::Busy::Busy(ForCommand) : _held(BleLinked()) {
    Components::LoadingUI::Show();
}

SettingPath::Busy::~Busy() {
    Release();
}

void SettingPath::Busy::Release() {
    if (!_held)
        return;
    // Cleared before hiding, so the destructor that follows an explicit `Release` finds nothing
    // left to hide.
    _held = false;
    Components::LoadingUI::Hide();
}

std::weak_ptr<SettingPath::Busy> SettingPath::BusyHold::Show() {
    return Keep(std::make_shared<Busy>());
}

std::weak_ptr<SettingPath::Busy> SettingPath::BusyHold::Show(Busy::ForCommand tag) {
    return Keep(std::make_shared<Busy>(tag));
}

void SettingPath::BusyHold::Hide(const std::weak_ptr<Busy>& showing) {
    if (auto busy = showing.lock())
        busy->Release();
}

bool SettingPath::BusyHold::Shown(const std::weak_ptr<Busy>& showing) {
    auto busy = showing.lock();
    return busy && busy->Held();
}

std::weak_ptr<SettingPath::Busy> SettingPath::BusyHold::Keep(std::shared_ptr<Busy> showing) {
    // Showings already hidden are dropped here, so a long-open page holds only what is up.
    std::erase_if(_held, [](const std::shared_ptr<Busy>& b) { return !b->Held(); });
    // The list keeps the owning pointer and the caller gets only a weak one, so clearing the list
    // ends the showing even while an answer is still due.
    _held.push_back(showing);
    return showing;
}

// With a hold, `own` stays null and the page keeps the showing alive. Without one, `own` and
// `busy` name the same object, which lives as long as some copy of this `Showing` does, for
// instance inside a pending callback.
SettingPath::Showing SettingPath::Show(BusyHold* hold, bool forCommand) {
    if (hold)
        return {nullptr, forCommand ? hold->Show(Busy::ForCommand{}) : hold->Show()};
    auto own = forCommand ? std::make_shared<Busy>(Busy::ForCommand{}) : std::make_shared<Busy>();
    return {own, own};
}

void SettingPath::Showing::Release() const {
    BusyHold::Hide(busy);
}

Runtime::Object* SettingPath::Create(const std::string& name, Runtime::Object* parent,
                                     const std::string& defaultBundle) {
    // The first colon splits the name: "a:b" gives bundle "a" and template "b", while plain "b" is
    // looked up in `defaultBundle`.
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
                        BleWrite bleWrite, std::function<void(bool, bool)> done, WriteBusy busy) {
    if (CloudOnly()) {
        // A relay showing is a plain one, held from the start whatever the BLE state, because no
        // BLE command will hide it.
        Relay(owner.Liveness(), Show(busy.hold, false), command, std::move(bytes), std::move(done));
        return;
    }
    if (!Bluetooth::BLECommunicationManager::Instance())
        return; // nothing to send with
    const Showing showing = busy.overBle ? Show(busy.hold, true) : Showing{};
    // The callback carries a copy of the showing. If it is dropped without being called, an
    // overlay the write owns goes with the last copy.
    bleWrite([showing, token = owner.Liveness(), done = std::move(done), post = busy.post](bool ok) {
        // The release stands outside the owner check, so the overlay also goes when the page has
        // been destroyed meanwhile.
        auto finish = [showing, token, done, ok] {
            showing.Release();
            if (!token.expired() && done)
                done(ok, true);
        };
        if (post)
            Core::Loom::QueueOnMainThread(finish);
        else
            finish();
    });
}

void SettingPath::Write(const Runtime::Component& owner, uint8_t command, std::vector<uint8_t> bytes,
                        BleWrite bleWrite, std::function<void(bool, bool)> done) {
    Write(owner, command, std::move(bytes), std::move(bleWrite), std::move(done), WriteBusy{});
}

Runtime::Task<> SettingPath::Relay(std::weak_ptr<void> owner, Showing showing, uint8_t command,
                                   std::vector<uint8_t> bytes, std::function<void(bool, bool)> done) {
    const bool ok = co_await HomePageRelay::SendBleCommandByWifiAsync(command, std::move(bytes));
    showing.Release();
    if (!owner.expired() && done)
        done(ok, false);
}

// Takes over `made`: an object without the sheet component is destroyed instead of being left
// under its parent, and null passes through as null.
Components::MutiSelectPage* SettingPath::Open(Runtime::Object* made, int selected,
                                              std::function<void(int)> onConfirm,
                                              std::function<void(int)> onClick) {
    auto* sheet = made ? made->GetComponent<Components::MutiSelectPage>() : nullptr;
    if (!sheet) {
        if (made)
            Runtime::Object::Destroy(made);
        return nullptr;
    }
    made->SetActive(true);
    sheet->Init(selected, std::move(onConfirm), std::move(onClick));
    return sheet;
}

Components::MutiSelectPage* SettingPath::OpenSheet(const std::string& name, Runtime::Object* parent,
                                                   const std::string& defaultBundle, int selected,
                                                   std::function<void(int)> onConfirm,
                                                   std::function<void(int)> onClick, bool takeBack,
                                                   std::function<void()> restoreBack) {
    auto* sheet =
        Open(Create(name, parent, defaultBundle), selected, std::move(onConfirm), std::move(onClick));
    if (!sheet || !takeBack)
        return sheet;
    // The back action is stored in `UIManager` and can outlive the sheet, so it holds a weak
    // reference rather than the pointer.
    auto weak = sheet->WeakAs<Components::MutiSelectPage>();
    // Button and back key both end in `restoreBack`. A confirmed choice takes neither way, so the
    // caller's `onConfirm` has to restore the back key itself.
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

Components::MutiSelectPage*
SettingPath::OpenSheet(const Runtime::WeakRef<Components::MutiSelectPage>& prototype, Runtime::Object& parent,
                       const std::vector<std::string>& texts, int selected,
                       std::function<void(int)> onConfirm) {
    auto* source = prototype.Get();
    Runtime::Object* made = source ? Runtime::ObjectCloner::Clone(source->GetObject(), &parent) : nullptr;
    if (auto* sheet = made ? made->GetComponent<Components::MutiSelectPage>() : nullptr) {
        // With five options and three texts, options 0 to 2 are shown and named while 3 and 4 are
        // hidden. Texts beyond the options are ignored.
        for (size_t i = 0; i < sheet->options.size(); ++i) {
            auto* option = sheet->options[i].Get();
            if (!option)
                continue;
            // Options beyond the texts have nothing to offer.
            option->GetObject().SetActive(i < texts.size());
            if (i < texts.size())
                if (auto* label = option->GetObject().GetComponentInChildren<Runtime::Text>(true))
                    label->text = texts[i];
        }
    }
    return Open(made, selected, std::move(onConfirm), nullptr);
}

std::string SettingPath::Text(const std::string& key) {
    auto* languages = Managers::LanguageManager::Instance();
    if (!languages)
        return key;
    std::string text = languages->GetLanguage(key);
    return text.empty() ? key : text;
}

std::vector<std::string> SettingPath::Texts(const std::vector<std::string>& keys) {
    std::vector<std::string> texts;
    texts.reserve(keys.size());
    for (const auto& key : keys)
        texts.push_back(Text(key));
    return texts;
}

} // namespace Zove::UI::Pages
