/*
 * Fixture for add-device tests, with helpers to reach the page, operate it as a person would and
 * read back what the device received. OpenConnect comes first: it prepares the session, cloud and
 * Bluetooth, launches the app, and then swaps in the scripted WiFi and camera before it opens the
 * page. The lookup helpers fetch the current page afresh on each call and return a neutral value
 * when another page is up, so they can be polled while pages change.
 */
#pragma once

#include "App/HomeRig.h"
#include "Managers/LanguageManager.h"
#include "Platform/Camera/ScriptedCamera.h"
#include "Platform/Wifi/CurrentWifi.h"
#include "Runtime/Input.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/InputField.h"
#include "Runtime/UI/RectTransform.h"
#include "Support/QrFrames.h"
#include "UI/Pages/ConnectDevice/ConnectDevicePageCtrl.h"
#include "UI/Pages/ConnectDevice/ScanQRcode.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The whole app signed in without devices, the simulated device nearby and known to the
// stand-in cloud but not bound, the shipped add-device page, a scripted camera and WiFi name.
class ConnectRig : public HomeRig {
protected:
    using ConnectPage = Zove::UI::Pages::ConnectDevicePageCtrl;

    void TearDown() override {
        // The scripted services are removed before the base class takes the app down; the raw
        // pointers to them must not be used after this.
        Platform::CurrentWifi::ReplaceInstance(nullptr);
        Platform::CameraService::ReplaceInstance(nullptr);
        Platform::CameraPermission::ReplaceInstance(nullptr);
        HomeRig::TearDown();
    }

    // Up to the device list of the add-device page, the device seen.
    bool OpenConnect(bool knownToCloud = true) {
        // The token must be in the preferences before Launch, or start-up would find nobody signed
        // in.
        StoreSession();
        if (knownToCloud) {
            ZoveCloud::DeviceSeed seed;
            seed.bleMac = MAC;
            seed.name = "Zove";
            server.State().AddDevice(seed);
        }
        MakeBle(true);
        Launch();
        // A failed assert inside Launch only returns from Launch, so the failure has to be asked
        // for here.
        if (HasFatalFailure() || !RunStartup() || !StepUntil([] { return Page() != nullptr; }))
            return false;
        auto wifiName = std::make_unique<Platform::ScriptedWifi>();
        // The raw pointer is taken before ownership moves to the service, so tests can still
        // change the script.
        wifi = wifiName.get();
        // The name is given in quotes, which the page has to strip before it fills the field.
        wifi->name = "\"HomeNet\"";
        Platform::CurrentWifi::ReplaceInstance(std::move(wifiName));
        auto cam = std::make_unique<Platform::ScriptedCamera>();
        camera = cam.get();
        Platform::CameraService::ReplaceInstance(std::move(cam));
        Zove::UI::UIManager::Instance()->OpenPage(Zove::UI::UIManager::PageName::connectDevicePage, {},
                                                  false);
        return StepUntil([] { return Connect() != nullptr; }) &&
               StepUntil([] { return !Connect()->deviceList.empty(); }, 100);
    }

    static ConnectPage* Connect() {
        auto* ui = Zove::UI::UIManager::Instance();
        auto* page = ui ? ui->nowPage.Get() : nullptr;
        return page ? page->GetComponent<ConnectPage>() : nullptr;
    }
    static Runtime::Object* Find(const std::string& path) {
        return Connect() ? Connect()->GetObject().Find(path) : nullptr;
    }
    // Returns -1 when the add-device page is not the current one, which equals no sub-page, so a
    // wait simply goes on.
    static int Shown() { return Connect() ? Connect()->ShownSubPage() : -1; }
    static std::string TextAt(const std::string& path) {
        auto* o = Find(path);
        auto* t = o ? o->GetComponent<Runtime::Text>() : nullptr;
        // A marker instead of an empty text, so a wrong path cannot pass for a label that is
        // blank.
        return t ? t->text : std::string("<none>");
    }
    static std::string Language(const char* key) {
        return Zove::Managers::LanguageManager::Instance()->GetLanguage(key);
    }

    // A person's tap on the middle of the object.
    void Tap(Runtime::Object* object) {
        ASSERT_TRUE(object);
        // Layout is brought up to date first; otherwise the corners could be those from before the
        // last change.
        Runtime::Canvas::ForceUpdateCanvases();
        const auto corners = object->GetComponent<Runtime::RectTransform>()->GetWorldCorners();
        // Corners 0 and 2 lie opposite each other, so their mean is the centre: (100, 200) and
        // (300, 260) give (200, 230).
        driver.Tap((corners[0] + corners[2]) * 0.5f);
        Step();
    }
    void Tap(const std::string& path) { Tap(Find(path)); }
    void PressBack() {
        driver.PressBack();
        Step();
    }
    void TapRow(int index) { Tap(Connect()->deviceObjects.at(index).Get()); }
    // Taps the field and types into it.
    void TypeInto(const std::string& path, const std::string& text) {
        // The tap gives the field the focus, so it has to come before the text is queued.
        Tap(path);
        Runtime::Input::QueueText(text);
        Step();
    }

    // Connect by tapping the first row, up to the given sub-page.
    bool ConnectUntil(int subPage, int frames = 300) {
        TapRow(0);
        return StepUntil([subPage] { return Shown() == subPage; }, frames);
    }

    // Keeps the order of arrival and drops other traffic, so tests can compare whole sequences.
    // The WiFi write 0x23 is included to show when it was not sent.
    std::vector<uint8_t> UserCommands() const {
        std::vector<uint8_t> out;
        for (const auto& f : device->received)
            if ((f.command >= 0x01 && f.command <= 0x08) || f.command == 0x23)
                out.push_back(f.command);
        return out;
    }
    std::vector<Platform::SimulatedDevice::Frame> Received(uint8_t command) const {
        std::vector<Platform::SimulatedDevice::Frame> out;
        for (const auto& f : device->received)
            if (f.command == command)
                out.push_back(f);
        return out;
    }
    // The user name field of a device-user frame (16 bytes, zero padded).
    static std::string NameOf(const Platform::SimulatedDevice::Frame& f) {
        std::string name;
        // Stops at the first zero or after 16 bytes, as a name that fills the field has no zero to
        // end it.
        for (size_t i = 0; i < 16 && i < f.data.size() && f.data[i] != 0; ++i)
            name.push_back(static_cast<char>(f.data[i]));
        return name;
    }
    // The name must be at most 16 bytes long. "old-1" becomes five letters and eleven zeros.
    static std::vector<uint8_t> NameField(const std::string& name) {
        std::vector<uint8_t> field(16, 0);
        std::copy(name.begin(), name.end(), field.begin());
        return field;
    }

    static std::vector<uint8_t> FrameWithLabel(int width, int height, const std::string& label) {
        return QrFrames::WithLabel(width, height, label);
    }

    // Every shown text that needs more room than its rectangle has.
    static void Overflowing(const Runtime::Object& object, std::vector<std::string>& out) {
        // An inactive object ends the descent, so texts on hidden sub-pages are not reported.
        if (!object.ActiveSelf())
            return;
        auto* text = object.GetComponent<Runtime::Text>();
        auto* rect = object.GetComponent<Runtime::RectTransform>();
        if (text && rect && !text->text.empty() && !text->Fits())
            out.push_back(object.Path() + " \"" + text->text + "\"");
        for (size_t i = 0; i < object.ChildCount(); ++i)
            Overflowing(*object.Child(i), out);
    }
    void Screenshot(const std::string& state, int language) {
        std::vector<std::string> overflowing;
        Overflowing(Connect()->GetObject(), overflowing);
        // An expectation, not an assert, so the picture is still saved when a text overflows and
        // can show where.
        EXPECT_TRUE(overflowing.empty()) << state << ": " << ::testing::PrintToString(overflowing);
        const auto folder = std::filesystem::path(ZOVE_BUILT_SHIPPED_DIR).parent_path() / "screenshots";
        std::filesystem::create_directories(folder);
        display->Invalidate();
        // A step of zero seconds redraws the screen without moving any animation or timeout on.
        driver.Step(1, 0.0);
        EXPECT_TRUE(
            display->SaveScreenshot(folder / ("connect-" + state + (language ? "-en" : "-zh") + ".png")));
    }

    // Both point into objects owned by the replaced services: null until OpenConnect sets them,
    // and valid only until TearDown.
    Platform::ScriptedWifi* wifi = nullptr;
    Platform::ScriptedCamera* camera = nullptr;
};
