/*
 * Sets up the bench console with its Bluetooth managers, a simulated device and a scripted file
 * picker, and offers a person's steps as methods. The constructor registers the components and the
 * picker, creates the managers and only then opens the page, as each step relies on the ones
 * before. Input goes through the screen: a step scrolls its target into view, taps it and runs a
 * frame, and results are read from the console's own labels. A test usually connects first, then
 * types and presses buttons.
 */
#pragma once

#include "Bluetooth/BLECommunicationManager.h"
#include "Bluetooth/BluetoothManager.h"
#include "Bluetooth/OTAManager.h"
#include "Core/Utils/AndroidFilePicker.h"
#include "Core/Utils/ScriptedFilePicker.h"
#include "Platform/Ble/SimulatedBleCentral.h"
#include "Platform/Ble/SimulatedDevice.h"
#include "Runtime/Object.h"
#include "Runtime/Templates/ComponentRegistry.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/InputField.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/ScrollRect.h"
#include "Runtime/UI/Text.h"
#include "Support/PageDriver.h"
#include "UI/Pages/Console/BluetoothDemoUI.h"
#include "UI/Pages/Console/ConsoleComponents.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The bench console on the app's screen, against the simulated device on the manual clock, with
// the scripted native picker; steps are a person's taps and typing.
class ConsoleRig {
public:
    static constexpr const char* ADDRESS = "7c:df:a1:00:00:01";
    static constexpr const char* MAC = "A4:C1:38:0F:22:9B";
    static constexpr const char* PICKER_CLASS = "zove.testing.ScriptedFilePicker";
    // Ends with a slash, as PathOf appends the card's name directly.
    static constexpr const char* CARDS = "BluetoothDemo/Content/Body/Viewport/Cards/";

    using Language = Zove::Testing::PageDriver::Language;

    // The members with default initialisers, such as sim and picker, already exist when the body
    // runs. Without a device the simulated air stays empty, so a scan started by ConnectByHand
    // finds no row and it returns false.
    explicit ConsoleRig(Language language = Language::Chinese, bool withDevice = true,
                        Platform::AdapterState adapter = Platform::AdapterState::On)
        : page({.language = language}) {
        // The page is built from a template whose component types are looked up by name, so they
        // must be registered before Open.
        Zove::UI::Pages::ConsoleComponents::RegisterAll(Runtime::ComponentRegistry::Default());
        // Set before the manager exists, so the manager meets this adapter state from its start.
        sim->SetAdapterState(adapter);
        // The lambda holds its own shared pointer and always hands out the same picker, so what a
        // test scripts through picker is what the bridge uses.
        Zove::Core::FilePickerRegistry::Register(PICKER_CLASS, [p = picker] { return p; });
        if (withDevice) {
            Platform::SimulatedBleCentral::Peripheral p;
            p.address = ADDRESS;
            p.name = "ZOVE-001";
            p.manufacturerData = Platform::SimulatedBleCentral::ManufacturerData(MAC);
            p.device = device;
            sim->AddPeripheral(p);
        }
        auto* root = Runtime::Object::Create("ConsoleManagers");
        // The one simulated central fills both roles the manager asks for.
        bt = root->AddComponent<Zove::Bluetooth::BluetoothManager>(sim, sim);
        comm = root->AddComponent<Zove::Bluetooth::BLECommunicationManager>(
            bt->WeakAs<Zove::Bluetooth::BluetoothManager>());
        ota = root->AddComponent<Zove::Bluetooth::OTAManager>();
        bridge = root->AddComponent<Zove::Core::AndroidFilePicker>();
        // Must equal the name registered above, and is set before the first frame runs.
        bridge->nativeClassName = PICKER_CLASS;
        page.WaitFrames(1);
        Runtime::Object* made = page.Open("console", "BluetoothDemo");
        console = made ? made->GetComponent<Zove::UI::Pages::BluetoothDemoUI>() : nullptr;
        // A constructor cannot use the ASSERT macros, which return from the function. On failure
        // the rig lives on, and the text readers below give empty strings.
        EXPECT_NE(console, nullptr);
        page.WaitFrames(2);
    }

    // The registry is global and outlives the rig, so an entry left behind would reach into later
    // tests.
    ~ConsoleRig() { Zove::Core::FilePickerRegistry::Unregister(PICKER_CLASS); }

    // Bounded by frames, not by real time; false means the condition never held within them.
    bool Until(const std::function<bool()>& condition, int frames = 3000) {
        return page.Driver().RunUntil(condition, frames);
    }

    std::string Status() const { return console && console->StatusText ? console->StatusText->text : ""; }
    std::string LinkState() const {
        return console && console->deviceStatusText ? console->deviceStatusText->text : "";
    }
    std::string Log() const { return console && console->revicedText ? console->revicedText->text : ""; }
    std::string Panel() const { return console && console->OTAInfoText ? console->OTAInfoText->text : ""; }

    // The object of a card's content by name ("UsersCard", "UsernameInput").
    std::string PathOf(const std::string& card, const std::string& name) const {
        return std::string(CARDS) + card + "/Content/" + name;
    }

    // Scrolls the console so that the object is in view, as a person's swipe would.
    void Reveal(const std::string& path) {
        auto* target = page.Find(path);
        auto* scroll = page.Get<Runtime::ScrollRect>("BluetoothDemo/Content/Body");
        if (!target || !scroll || !scroll->Content()) {
            ADD_FAILURE() << "cannot scroll to " << path;
            return;
        }
        // Layout must be current before positions are read, or the shift would be worked out from
        // old ones.
        Runtime::Canvas::ForceUpdateCanvases();
        const float viewY = page.CentreOf("BluetoothDemo/Content/Body").y;
        const float y = page.CentreOf(*target).y;
        auto* content = scroll->Content();
        // Shifts the content by the distance from the target to the middle of the view: with the
        // middle at 900 and the target at 400 it moves up by 500.
        content->anchoredPosition.y += viewY - y;
        page.WaitFrames(1);
    }

    void Tap(const std::string& card, const std::string& name) {
        const std::string path = PathOf(card, name);
        // A tap lands on a place on the screen, so a target outside the view has to be brought in
        // first.
        Reveal(path);
        page.Tap(path);
        page.WaitFrames(1);
    }

    // Empties the field and types the text, as a person selects all and types over it.
    void TypeInto(const std::string& card, const std::string& name, const std::string& text) {
        const std::string path = PathOf(card, name);
        Reveal(path);
        // The tap gives the field the focus, and the paste below goes to whatever has it. Clearing
        // comes between the two, so an empty text simply leaves the field empty.
        page.Tap(path);
        if (auto* field = page.Get<Runtime::InputField>(path))
            field->SetText("");
        if (!text.empty())
            page.Paste(text);
        page.WaitFrames(1);
    }

    std::string FieldText(const std::string& card, const std::string& name) {
        auto* field = page.Get<Runtime::InputField>(PathOf(card, name));
        return field ? field->GetText() : "";
    }

    // Scan, tap the device's row, wait until the link is ready.
    bool ConnectByHand() {
        // Every stage returns false when it runs out of frames, so a caller should assert on the
        // result. Scanning starts only once the manager is initialised.
        if (!Until([this] { return bt->IsInitialized(); }))
            return false;
        Tap("LinkCard", "ScanButton");
        if (!Until([this] { return console->RowCount() > 0; }))
            return false;
        auto* list = page.Find(PathOf("LinkCard", "Devices"));
        if (!list || list->ChildCount() == 0)
            return false;
        Reveal(PathOf("LinkCard", "Devices"));
        // Takes the first row, which is the simulated device as long as a test adds no other.
        page.Tap(*list->Child(0));
        if (!Until([this] { return bt->IsConnected(); }))
            return false;
        page.WaitSeconds(1.0);
        return true;
    }

    // A button's result: taps it and runs until the status line stops showing the sending text.
    std::string Press(const std::string& card, const std::string& button, int frames = 2000) {
        Tap(card, button);
        // Read after the tap's own frames. If the final text is already there, it is taken for the
        // sending text, the wait uses up its frames and the same text is returned; a result that
        // never comes also ends with the unchanged text.
        const std::string sending = Status();
        Until([&] { return Status() != sending; }, frames);
        page.WaitFrames(2);
        return Status();
    }

    // Declared first, so it is built before everything else here and destroyed last.
    Zove::Testing::PageDriver page;
    std::shared_ptr<Platform::SimulatedBleCentral> sim = Platform::SimulatedBleCentral::Create();
    std::shared_ptr<Platform::SimulatedDevice> device = std::make_shared<Platform::SimulatedDevice>();
    std::shared_ptr<Zove::Core::ScriptedFilePicker> picker =
        std::make_shared<Zove::Core::ScriptedFilePicker>();
    // Set in the constructor and only borrowed: the components belong to their objects, and the
    // rig never deletes them.
    Zove::Bluetooth::BluetoothManager* bt = nullptr;
    Zove::Bluetooth::BLECommunicationManager* comm = nullptr;
    Zove::Bluetooth::OTAManager* ota = nullptr;
    Zove::Core::AndroidFilePicker* bridge = nullptr;
    Zove::UI::Pages::BluetoothDemoUI* console = nullptr;
};
