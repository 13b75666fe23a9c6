#pragma once

#include "App/HomeRig.h"
#include "Bluetooth/OTAManager.h"
#include "Managers/LanguageManager.h"
#include "Platform/Camera/ScriptedCamera.h"
#include "Platform/Preferences.h"
#include "Platform/Wifi/CurrentWifi.h"
#include "Runtime/Input.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/InputField.h"
#include "Runtime/UI/RectTransform.h"
#include "UI/Pages/DeviceInfoPage/DeviceDetailPages.h"
#include "UI/Pages/DeviceInfoPage/DeviceInfoPage.h"
#include "UI/Pages/DeviceInfoPage/DeviceManagePages.h"
#include "UI/Pages/DeviceInfoPage/FirmwareUpdatePage.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

// The whole app up to the device information page of the rig's device, driven by taps on the
// page's own template (the shipped deviceinfo bundle).
class DeviceInfoRig : public HomeRig {
protected:
    using DeviceInfoPage = Zove::UI::Pages::DeviceInfoPage;
    using FirmwareUpdatePage = Zove::UI::Pages::FirmwareUpdatePage;

    // From now on the phone's camera shows what the test puts before it (the app's start
    // installs the camera of its installation).
    Platform::ScriptedCamera& ScriptCamera() {
        auto scripted = std::make_unique<Platform::ScriptedCamera>();
        auto& camera = *scripted;
        Platform::CameraService::ReplaceInstance(std::move(scripted));
        return camera;
    }
    void TearDown() override {
        Platform::CurrentWifi::ReplaceInstance(nullptr);
        Platform::CameraService::ReplaceInstance(nullptr);
        HomeRig::TearDown();
    }

    // Signed in, the home page ready on its link, then its "more settings" opens this page.
    bool OpenDeviceInfo(Options options) {
        if (!OpenHome(options))
            return false;
        if (options.devicePresent && options.withDevice) {
            if (!UntilBleReady())
                return false;
        } else if (options.online) {
            if (!StepUntil([&] { return Controls() && Controls()->controlsEnabled; }, 3000))
                return false;
        } else if (options.withDevice) {
            // Nothing to wait for but the home page's pick of the account's device: before it the
            // session has no selected device and the page would open as for somebody else's.
            if (!StepUntil([&] { return Page()->selectedDevice.has_value(); }, 300))
                return false;
        }
        if (!Zove::Bluetooth::OTAManager::Instance())
            bt->GetObject().AddComponent<Zove::Bluetooth::OTAManager>();
        const bool linked = (options.devicePresent && options.withDevice) || options.online;
        Page()->EnterMoreSettingPage();
        // Without any link the page's first read is refused and its fill never ends.
        if (!StepUntil([&] { return Info() && (!linked || (!Busy() && Info()->initActions.empty())); }))
            return false;
        StepSeconds(1); // the overlay's fade
        return true;
    }

    // How many times the toast showed the text of this language key.
    long Said(const char* key) {
        auto* language = Zove::Managers::LanguageManager::Instance();
        return ToastCount(language ? language->GetLanguage(key) : std::string(key));
    }

    static DeviceInfoPage* Info() { return DeviceInfoPage::Instance(); }
    static Runtime::Object* Find(std::string_view path) {
        return Info() ? Info()->GetObject().Find(path) : nullptr;
    }
    template <typename T> static T* Sub(std::string_view path) {
        auto* o = Find(path);
        return o ? o->GetComponent<T>() : nullptr;
    }
    static std::string TextAt(std::string_view path) {
        auto* o = Find(path);
        auto* t = o ? o->GetComponent<Runtime::Text>() : nullptr;
        return t ? t->text : std::string();
    }
    static bool Shown(std::string_view path) {
        auto* o = Find(path);
        return o && o->ActiveInHierarchy();
    }

    // A press and release at the object's centre, as a finger does it.
    void Tap(std::string_view path) {
        auto* o = Find(path);
        ASSERT_NE(o, nullptr) << "nothing to tap at " << path;
        Runtime::Canvas::ForceUpdateCanvases();
        const auto corners = o->GetComponent<Runtime::RectTransform>()->GetWorldCorners();
        driver.Tap((corners[0] + corners[2]) * 0.5f);
        Step();
    }
    // Taps the field, types the text (replacing what it held) and ends the edit.
    void TypeInto(std::string_view path, const std::string& text) {
        Tap(path);
        auto* field = Sub<Runtime::InputField>(path);
        ASSERT_NE(field, nullptr) << "no input field at " << path;
        field->SetText("");
        Runtime::Input::QueueText(text);
        Step();
        field->DeactivateInputField();
        Step();
    }

    void PressBackAndStep() {
        driver.PressBack();
        Step();
    }

    // Sub-pages by their paths under the device information page.
    static constexpr const char* ABOUT = "Content/Owner/Settings/About";
    static constexpr const char* FIRMWARE_ROW = "AboutDevicePage/Content/Info/Firmware";

    static std::string Pref(const std::string& key) {
        return Platform::Preferences::Instance().GetString(key);
    }
    static std::string IdKey() { return FirmwareUpdatePage::GetTransferIdKey(MAC); }
    static std::string StatusKey() { return FirmwareUpdatePage::GetTransferStatusKey(MAC); }
    static std::string VerKey() { return FirmwareUpdatePage::GetTransferVerKey(MAC); }
    static std::string DeadlineKey() { return FirmwareUpdatePage::GetTransferDeadlineKey(MAC); }
};
