#pragma once

#include "App/AppRig.h"
#include "Bluetooth/BLECommunicationManager.h"
#include "Bluetooth/BluetoothManager.h"
#include "Platform/Ble/SimulatedBleCentral.h"
#include "Platform/Ble/SimulatedDevice.h"
#include "Runtime/Input.h"
#include "Runtime/Time.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"
#include "Session/DataManager.h"
#include "UI/AppFixture.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Components/ToastUI.h"
#include "UI/Pages/HomePage/HomePageCtrl.h"
#include "UI/Pages/HomePage/HomePageRelay.h"
#include "UI/UIManager.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct HomeOptions {
    bool devicePresent = true; // the simulated device answers over BLE
    bool online = false;       // the device is online at the cloud
    bool withDevice = true;    // the account has the device
    // Changes the account's device record at the cloud before the app starts.
    std::function<void(ZoveCloud::Device&)> cloudRecord{};
};

// The whole app signed in, with a home page template that carries every member the controller
// reads, the simulated device (present or not) and the account's device at the stand-in cloud.
class HomeRig : public AppRig {
protected:
    static constexpr const char* ADDRESS = "7c:df:a1:00:00:01";
    static constexpr const char* MAC = "A4:C1:38:0F:22:9B";

    using Options = HomeOptions;

    static std::string HomeTemplate() {
        return R"({"name": "homePage",
  "components": [{"type": "HomePageCtrl",
    "noDevicePage": {"ref": "NoDevice"}, "normalPage": {"ref": "Normal"},
    "deviceCtrl": {"ref": "Normal/DeviceCtrl"}, "deviceState": {"ref": "Normal/DeviceState"},
    "deviceSchedule": {"ref": "Normal/Schedule"},
    "scheduleSettingButton": {"ref": "Normal/ScheduleButton"}, "moreSettingButton": {"ref": "Normal/MoreButton"},
    "selectDeviceButton": {"ref": "Normal/DeviceButton"}, "LockButtonPlane": {"ref": "LockButtonPlane"},
    "errorTipButton": {"ref": "Normal/ErrorTipButton"}, "deiviceErrorTip": {"ref": "Normal/ErrorTip"},
    "fovSettingPage": {"ref": "Templates/Fov"}}],
  "children": [
    {"name": "NoDevice", "active": false},
    {"name": "Normal", "active": false, "children": [
      {"name": "DeviceCtrl", "components": [{"type": "HomePageDeviceCtrl"}]},
      {"name": "DeviceState", "components": [{"type": "HomePageDeviceState"}]},
      {"name": "Schedule", "components": [{"type": "HomePageSchedule"}]},
      {"name": "ScheduleButton", "components": [{"type": "Button"}]},
      {"name": "MoreButton", "components": [{"type": "Button"}]},
      {"name": "DeviceButton", "components": [{"type": "Button"}], "children": [
        {"name": "Label", "components": [{"type": "Text"}]}]},
      {"name": "ErrorTipButton", "active": false},
      {"name": "ErrorTip", "children": [{"name": "Text", "components": [{"type": "Text"}]}]}]},
    {"name": "Templates", "active": false, "children": [{"name": "Fov"}]},
    {"name": "LockButtonPlane", "active": false}]})";
    }

    // The home template this rig's tests run on.
    virtual std::string Template() const { return HomeTemplate(); }

    void SetUp() override {
        AppRig::SetUp();
        if (HasFatalFailure())
            return;
        AppEnvironment::WriteBundle(shipped.Path(), "home", {{"homePage", "template", Template()}});
        Zove::UI::Pages::HomePageRelay::Reset();
    }

    void TearDown() override {
        _subscriptions.clear();
        AppRig::TearDown();
    }

    // The BLE managers on the simulated central, made before the screen so that it uses them.
    void MakeBle(bool devicePresent) {
        deviceInReach = devicePresent;
        if (devicePresent) {
            Platform::SimulatedBleCentral::Peripheral p;
            p.address = ADDRESS;
            p.name = "Zove-001";
            p.manufacturerData = Platform::SimulatedBleCentral::ManufacturerData(MAC);
            p.device = device;
            sim->AddPeripheral(p);
        }
        auto* root = Runtime::Object::Create("BLE");
        bt = root->AddComponent<Zove::Bluetooth::BluetoothManager>(
            sim, std::shared_ptr<Platform::IBluetoothAdapter>(sim));
        comm = root->AddComponent<Zove::Bluetooth::BLECommunicationManager>(
            bt->WeakAs<Zove::Bluetooth::BluetoothManager>());
    }

    // Signed in with the device bound, up to the home page on screen.
    bool OpenHome(Options options) {
        StoreSession();
        if (options.withDevice) {
            ZoveCloud::DeviceSeed seed;
            seed.bleMac = MAC;
            seed.name = "客厅 Zove";
            seed.ownerId = userId;
            seed.online = options.online;
            server.State().AddDevice(seed);
            if (options.cloudRecord)
                server.State().With(
                    [&](ZoveCloud::CloudData& d) { options.cloudRecord(*d.FindDevice(MAC)); });
        }
        MakeBle(options.devicePresent);
        Launch();
        if (HasFatalFailure() || !RunStartup())
            return false;
        return StepUntil([] { return Page() != nullptr; });
    }

    using AppRig::StepUntil;
    // Also bounded by the manual clock: what must happen within maxFrames frames of 0.1 s. The
    // clock stands still while a request is in flight, so a slow loopback reply costs nothing.
    bool StepUntil(const std::function<bool()>& condition, int maxFrames) {
        const double limit = Runtime::Time::time() + maxFrames * 0.1;
        return AppRig::StepUntil([&] { return condition() || Runtime::Time::time() > limit; }) && condition();
    }

    static Zove::UI::Pages::HomePageCtrl* Page() { return Zove::UI::Pages::HomePageCtrl::Instance(); }
    static Zove::UI::Pages::HomePageDeviceCtrl* Controls() {
        return Page() ? Page()->deviceCtrl.Get() : nullptr;
    }

    // Steps frames for this long on the manual clock (frames of 0.1 s; still while a request is in flight).
    void StepSeconds(double seconds) {
        const double end = Runtime::Time::time() + seconds;
        StepUntil([end] { return Runtime::Time::time() >= end; }, 100000);
    }

    // The status initialisation over BLE has ended and its periodic loop started.
    bool UntilBleReady() {
        return StepUntil(
            [this] {
                return Page() && Page()->hasBluetooth && !Page()->isQueryingStatus &&
                       ReceivedCount(0xA1) > 0 && !Page()->IsPullingRecords();
            },
            5000);
    }

    // A person's hands: taps and drags by object, the back key and the keyboard.
    static Runtime::Vector2 CentreOf(const Runtime::Object& object) {
        Runtime::Canvas::ForceUpdateCanvases();
        auto* rect = object.GetComponent<Runtime::RectTransform>();
        if (!rect)
            return {};
        const auto corners = rect->GetWorldCorners();
        return (corners[0] + corners[2]) * 0.5f;
    }

    void Tap(const Runtime::Object* object) {
        ASSERT_NE(object, nullptr) << "nothing to tap";
        driver.Tap(CentreOf(*object));
        Step();
    }
    void Tap(const Runtime::Object* root, std::string_view path) {
        ASSERT_NE(root, nullptr);
        auto* found = root->Find(path);
        ASSERT_NE(found, nullptr) << "nothing to tap at " << path;
        Tap(found);
    }
    // Press at `from`, move to `to` in `frames` steps, release.
    void Drag(Runtime::Vector2 from, Runtime::Vector2 to, int frames = 8) {
        driver.TouchDown(from);
        for (int i = 1; i <= frames; ++i)
            driver.TouchMove(from + (to - from) * (static_cast<float>(i) / static_cast<float>(frames)));
        driver.TouchUp(to);
        Step();
    }
    // Drags horizontally from the object's centre and lets go, then waits for the glide.
    void DragBy(const Runtime::Object* object, float dx) {
        ASSERT_NE(object, nullptr) << "nothing to drag";
        const auto start = CentreOf(*object);
        Drag(start, {start.x + dx, start.y}, 10);
        StepSeconds(1);
    }
    void PressBack() {
        driver.PressBack();
        Step();
    }
    // Into the focused field, as the keyboard delivers it.
    void Type(std::string_view text) {
        Runtime::Input::QueueText(std::string(text));
        Step();
    }
    // The lock plane put away, for tests of what lies under it.
    static void Unlock() {
        if (Page())
            if (auto* plane = Page()->LockButtonPlane.Get())
                plane->SetActive(false);
    }

    size_t ReceivedCount(uint8_t command) const {
        size_t n = 0;
        for (const auto& f : device->received)
            if (f.command == command)
                ++n;
        return n;
    }
    // The text the toast shows now, emptied for the next one.
    static std::string TakeToast() {
        auto* toast = Zove::UI::Components::ToastUI::Instance();
        auto* text = toast ? toast->messageText.Get() : nullptr;
        if (!text)
            return {};
        return std::exchange(text->text, std::string());
    }
    size_t Requests(const char* method, const char* path) { return server.Requests().Count(method, path); }
    bool Busy() const { return Zove::UI::Components::LoadingUI::IsShowing(); }

    std::shared_ptr<Platform::SimulatedBleCentral> sim = Platform::SimulatedBleCentral::Create();
    std::shared_ptr<Platform::SimulatedDevice> device = std::make_shared<Platform::SimulatedDevice>();
    Zove::Bluetooth::BluetoothManager* bt = nullptr;
    Zove::Bluetooth::BLECommunicationManager* comm = nullptr;
    // The simulated device answers (MakeBle).
    bool deviceInReach = false;

private:
    std::vector<Runtime::Subscription> _subscriptions;
};
