#include "UI/Pages/Console/ConsoleComponents.h"

#include "Core/Utils/AndroidFilePicker.h"
#include "Runtime/Object.h"
#include "Runtime/Templates/ComponentFields.h"
#include "Runtime/Templates/ComponentRegistry.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/InputField.h"
#include "Runtime/UI/Text.h"
#include "Runtime/UI/Toggle.h"
#include "UI/Components/Console/DeviceUI.h"
#include "UI/Pages/Console/BluetoothDemoUI.h"

#include <nlohmann/json.hpp>

namespace Zove::UI::Pages {

namespace {

void Call(Runtime::ComponentRegistry& r, const char* name, void (BluetoothDemoUI::*method)()) {
    r.RegisterMethod(name, [method](Runtime::Object& target, const nlohmann::json&) {
        if (auto* c = target.GetComponent<BluetoothDemoUI>())
            (c->*method)();
    });
}

} // namespace

void ConsoleComponents::RegisterAll(Runtime::ComponentRegistry& r) {
    if (r.Find("BluetoothDemoUI"))
        return;
    Runtime::ComponentFields<BluetoothDemoUI>()
        .Field("StatusText", &BluetoothDemoUI::StatusText)
        .Field("deviceStatusText", &BluetoothDemoUI::deviceStatusText)
        .Field("revicedText", &BluetoothDemoUI::revicedText)
        .Field("UsernameInput", &BluetoothDemoUI::UsernameInput)
        .Field("FingerprintEnableToggle", &BluetoothDemoUI::FingerprintEnableToggle)
        .Field("SettingsInputField", &BluetoothDemoUI::SettingsInputField)
        .Field("LanguageToggle", &BluetoothDemoUI::LanguageToggle)
        .Field("PeripheralInputField", &BluetoothDemoUI::PeripheralInputField)
        .Field("PestControlInputField", &BluetoothDemoUI::PestControlInputField)
        .Field("SafetySettingInputField", &BluetoothDemoUI::SafetySettingInputField)
        .Field("StatusQueryInputField", &BluetoothDemoUI::StatusQueryInputField)
        .Field("MosquitoDataDisplay", &BluetoothDemoUI::MosquitoDataDisplay)
        .Field("OTAInfoText", &BluetoothDemoUI::OTAInfoText)
        .Field("FilePathInput", &BluetoothDemoUI::FilePathInput)
        .Field("commandButtons", &BluetoothDemoUI::commandButtons)
        .Field("deviceListParent", &BluetoothDemoUI::deviceListParent)
        .Field("deviceTemplate", &BluetoothDemoUI::deviceTemplate)
        .RegisterIn(r, "BluetoothDemoUI");
    Runtime::ComponentFields<Components::DeviceUI>()
        .Field("deviceNameText", &Components::DeviceUI::deviceNameText)
        .Field("deviceAddressText", &Components::DeviceUI::deviceAddressText)
        .Field("deviceRssiText", &Components::DeviceUI::deviceRssiText)
        .RegisterIn(r, "DeviceUI");
    Runtime::ComponentFields<Core::AndroidFilePicker>()
        .Field("nativeClassName", &Core::AndroidFilePicker::nativeClassName)
        .RegisterIn(r, "AndroidFilePicker");
    if (!r.Find("Toggle"))
        Runtime::ComponentFields<Runtime::Toggle>().RegisterIn(r, "Toggle");

    Call(r, "BluetoothDemoUI.OnScanClick", &BluetoothDemoUI::OnScanClick);
    Call(r, "BluetoothDemoUI.OnStopScanClick", &BluetoothDemoUI::OnStopScanClick);
    Call(r, "BluetoothDemoUI.OnDisconnectClick", &BluetoothDemoUI::OnDisconnectClick);
    Call(r, "BluetoothDemoUI.OnResetBluetoothClick", &BluetoothDemoUI::OnResetBluetoothClick);
    Call(r, "BluetoothDemoUI.OnInitializeClick", &BluetoothDemoUI::OnInitializeClick);
}

} // namespace Zove::UI::Pages
