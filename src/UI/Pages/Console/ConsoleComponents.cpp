/*
 * Enters the console page's component types, their fields and the button handlers into a component
 * registry under string names. For each type a chain pairs field names with member pointers and
 * ends by storing the result under the type's name. The handlers follow as separate named calls,
 * and all of it happens in one function that does nothing when run again on the same registry.
 */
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

void ConsoleComponents::RegisterAll(Runtime::ComponentRegistry& r) {
    // This one entry stands for the whole batch: if it is found, none of the registrations below
    // run.
    if (r.Find("BluetoothDemoUI"))
        return;
    // The compiler checks the member pointers but not the strings, so a lookup must use the exact
    // spelling given here, "revicedText" included.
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
    // Toggle has a check of its own because it is a general UI type that may already be
    // registered; an existing entry is kept.
    if (!r.Find("Toggle"))
        Runtime::ComponentFields<Runtime::Toggle>().RegisterIn(r, "Toggle");

    // Call names join type and method with a dot. Renaming a method leaves its string, and
    // whatever refers to it, as it was.
    r.RegisterCall("BluetoothDemoUI.OnScanClick", &BluetoothDemoUI::OnScanClick);
    r.RegisterCall("BluetoothDemoUI.OnStopScanClick", &BluetoothDemoUI::OnStopScanClick);
    r.RegisterCall("BluetoothDemoUI.OnDisconnectClick", &BluetoothDemoUI::OnDisconnectClick);
    r.RegisterCall("BluetoothDemoUI.OnResetBluetoothClick", &BluetoothDemoUI::OnResetBluetoothClick);
    r.RegisterCall("BluetoothDemoUI.OnInitializeClick", &BluetoothDemoUI::OnInitializeClick);
}

} // namespace Zove::UI::Pages
