/*
 * Builds the shell for the bench console and then opens the console page in it. Build prepares the
 * registries, creates the shell, adds the link managers and attaches this component; its Start
 * later runs Open, which waits for the resources and instantiates the template under the page
 * root.
 */
#include "App/ConsoleScreen.h"

#include "Bluetooth/BLECommunicationManager.h"
#include "Bluetooth/BluetoothManager.h"
#include "Bluetooth/OTAManager.h"
#include "Core/Utils/AndroidFilePicker.h"
#include "Managers/LoadRes.h"
#include "Platform/Ble/BleBackend.h"
#include "Platform/InstallationSettings.h"
#include "Platform/ScreenAwake.h"
#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/Templates/ComponentRegistry.h"
#include "Runtime/Templates/Template.h"
#include "UI/MainScreen.h"
#include "UI/Pages/Console/ConsoleComponents.h"
#include "UI/UIManager.h"

namespace Zove {

namespace {

const Runtime::Logger log("ConsoleScreen");

} // namespace

Runtime::Object* ConsoleScreen::Build(const Platform::InstallationSettings& settings) {
    // Both registrations precede the shell and the console template, whose components and file
    // picker rely on them being in place.
    UI::Pages::ConsoleComponents::RegisterAll(Runtime::ComponentRegistry::Default());
    Core::FilePickerRegistry::RegisterDesktop();
    Runtime::Object* screen = UI::MainScreen::Build(settings);
    if (!screen)
        return nullptr;
    // The console holds the screen awake through the system's switch.
    Platform::ScreenAwake::Install(Platform::ScreenAwake::SystemSwitch());
    // A shell without a "Managers" child carries the managers on its root instead.
    Runtime::Object* holder = screen->Find("Managers");
    AddManagers(holder ? *holder : *screen, settings);
    (holder ? holder : screen)->AddComponent<ConsoleScreen>();
    return screen;
}

void ConsoleScreen::AddManagers(Runtime::Object& holder, const Platform::InstallationSettings& settings) {
    // Lives to the end of the function, so it spans both the adding of the components and the
    // setting of their fields.
    Runtime::AwakeBatch batch;
    // An existing manager skips the whole link group, so a second call does not add it again.
    if (!Bluetooth::BluetoothManager::Instance()) {
        auto backend = Platform::BleBackend::Create(settings);
        // Both halves of the backend are needed. Without them the error is logged and the screen
        // goes on with no link managers, but still gets its picker.
        if (backend.central && backend.adapter) {
            auto* link = holder.AddComponent<Bluetooth::BluetoothManager>(backend.central, backend.adapter);
            auto* transport = holder.AddComponent<Bluetooth::BLECommunicationManager>(
                link->WeakAs<Bluetooth::BluetoothManager>());
            transport->ServiceUUID = settings.serviceUUID;
            transport->WriteCharacteristicUUID = settings.writeCharacteristicUUID;
            transport->NotifyCharacteristicUUID = settings.notifyCharacteristicUUID;
            holder.AddComponent<Bluetooth::OTAManager>();
        } else {
            log.Error("没有蓝牙后端: {}", backend.error);
        }
    }
    if (!Core::AndroidFilePicker::Instance()) {
        auto* picker = holder.AddComponent<Core::AndroidFilePicker>();
        // An empty setting leaves the picker's own class name in place.
        if (!settings.filePickerClass.empty())
            picker->nativeClassName = settings.filePickerClass;
    }
}

Runtime::Object* ConsoleScreen::OpenConsole() {
    auto* res = Managers::LoadRes::Instance();
    auto page = res ? res->LoadAsset<Runtime::Template>(BUNDLE, TEMPLATE) : nullptr;
    auto* ui = UI::UIManager::Instance();
    if (!page || !ui || !ui->bg.Get()) {
        log.Error("the console template {}:{} cannot be read", BUNDLE, TEMPLATE);
        return nullptr;
    }
    return page->Instantiate(ui->bg.Get());
}

void ConsoleScreen::Start() {
    StartRoutine(Open());
}

Runtime::Task<> ConsoleScreen::Open() {
    // The template comes from a bundle, so the resources are awaited first.
    if (auto* res = Managers::LoadRes::Instance())
        co_await res->Init();
    OpenConsole();
}

} // namespace Zove
