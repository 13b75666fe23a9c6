/*
 * Runs the app's own screen without a window and turns a test's steps into touches, text and
 * frames. The constructor sets up folders, preferences and the driver, builds the screen, waits
 * for the common bundles and sets the language; steps rely on all of this. A step given a path
 * looks the object up, takes the centre of its rectangle after a fresh layout and passes that
 * point to the driver. Failures are reported to the running test without throwing, and the step
 * then returns early or gives an empty result.
 */
#include "Support/PageDriver.h"

#include "Managers/LoadRes.h"
#include "Platform/InstallationSettings.h"
#include "Platform/Preferences.h"
#include "Runtime/Application.h"
#include "Runtime/Bundles/BundleWorker.h"
#include "Runtime/Input.h"
#include "Runtime/Render/Display.h"
#include "Runtime/Templates/Template.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/Clipboard.h"
#include "Runtime/UI/Events/EventSystem.h"
#include "Runtime/UI/InputField.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/Account/AccountWidgetComponents.h"
#include "UI/MainScreen.h"
#include "UI/Pages/ContentPageComponents.h"
#include "UI/UIManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <system_error>

namespace Zove::Testing {

namespace {

// The cast matters: tolower is undefined for negative values, which a plain char can hold.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

// A default argument of Options{} on the other constructor would not do: the default member
// initialisers of a nested struct cannot be used there until the enclosing class is complete.
PageDriver::PageDriver() : PageDriver(Options{}) {}

// The environment must point at the temporary data folder and the built bundles before
// preferences, settings or the screen are loaded below. _temp is declared ahead of _data, so its
// path already exists when _data is set.
PageDriver::PageDriver(Options options)
    : _data("ZOVE_DATA_DIR", (_temp / "data").string()),
      _shipped("ZOVE_SHIPPED_DIR", std::string(ZOVE_BUILT_SHIPPED_DIR)), _language(options.language) {
    std::filesystem::create_directories(_temp / "data");
    Platform::Preferences::ReplaceInstance(Platform::Preferences::Open(_temp / "prefs"));
    _driver = std::make_unique<Runtime::HeadlessDriver>(options.frameSeconds);
    // The screen lays the canvases out before it draws each frame; without one, this does.
    _driver->App().AddFrameEndHook([] { Runtime::Canvas::ForceUpdateCanvases(); });

    // The defaults stand when no shipped settings can be loaded. The common list is replaced in
    // either case.
    Platform::InstallationSettings settings;
    if (auto shipped = Platform::InstallationSettings::LoadShipped())
        settings = *shipped.settings;
    settings.commonList = {"common", "language"};
    UI::Components::AccountWidgetComponents::RegisterAll(Runtime::ComponentRegistry::Default());
    UI::Pages::ContentPageComponents::RegisterAll(Runtime::ComponentRegistry::Default());
    _screen = UI::MainScreen::Build(settings);
    if (!_screen) {
        ADD_FAILURE() << "the app's screen could not be built from " << ZOVE_BUILT_SHIPPED_DIR;
        return;
    }
    _driver->Step(1);
    auto* res = Managers::LoadRes::Instance();
    if (!res) {
        ADD_FAILURE() << "the screen has no LoadRes";
        return;
    }
    auto init = res->Init();
    // Waiting for the worker before each frame makes the limit count frames and not the speed of
    // the disk. With the default frame time, 600 frames are 5 seconds on the manual clock.
    for (int i = 0; i < 600 && !init.IsDone(); ++i) {
        Runtime::BundleWorker::WaitUntilIdle();
        _driver->Step(1);
    }
    EXPECT_TRUE(init.IsDone()) << "the common bundles did not open";
    // Comes after the wait because "language" is one of the bundles being opened.
    SetLanguage(_language);
}

// The order counts: the display goes before the application, and the application before the
// preferences it may still use. The environment and the temporary folder are members and go only
// after this body.
PageDriver::~PageDriver() {
    _display.reset();
    _driver.reset();
    Platform::Preferences::ReplaceInstance(nullptr);
}

Runtime::Object* PageDriver::PageRoot() const {
    auto* ui = UI::UIManager::Instance();
    return ui ? ui->bg.Get() : nullptr;
}

void PageDriver::SetLanguage(Language language) {
    // Kept even when there is no manager, because screenshot names are built from it.
    _language = language;
    if (auto* languages = Managers::LanguageManager::Instance())
        languages->SetLanguage(language);
}

std::string_view PageDriver::LanguageName(Language language) {
    return language == Language::Chinese ? "zh" : "en";
}

Runtime::Object* PageDriver::Open(const std::string& bundle, const std::string& templateName,
                                  Runtime::Object* parent) {
    auto* res = Managers::LoadRes::Instance();
    auto page = res ? res->LoadAsset<Runtime::Template>(bundle, templateName) : nullptr;
    if (!page) {
        ADD_FAILURE() << "template " << bundle << ":" << templateName << " could not be loaded";
        return nullptr;
    }
    // A missing parent means the page root, which is looked up anew on each call.
    Runtime::Object* made = page->Instantiate(parent ? parent : PageRoot());
    EXPECT_NE(made, nullptr) << bundle << ":" << templateName;
    return made;
}

// Returns nullptr without failing the test, so callers decide whether a missing object is an
// error. An earlier place hides a later one when the same path exists in both.
Runtime::Object* PageDriver::Find(std::string_view path) const {
    Runtime::Object* found = nullptr;
    if (auto* app = Runtime::Application::Current())
        found = app->Find(path);
    if (!found && _screen)
        found = _screen->Find(path);
    if (!found)
        if (auto* root = PageRoot())
            found = root->Find(path);
    return found;
}

std::string PageDriver::TextOf(std::string_view path) const {
    auto* text = Get<Runtime::Text>(path);
    EXPECT_NE(text, nullptr) << "no text at " << path;
    return text ? text->text : "";
}

// A missing object simply counts as not shown, so a test can also check that something is gone. An
// object already being destroyed may still be found, hence the last condition.
bool PageDriver::IsShown(std::string_view path) const {
    Runtime::Object* o = Find(path);
    return o && o->ActiveInHierarchy() && !o->IsDestroying();
}

Runtime::Vector2 PageDriver::CentreOf(std::string_view path) const {
    Runtime::Object* o = Find(path);
    if (!o) {
        ADD_FAILURE() << "no object at " << path;
        return {};
    }
    return CentreOf(*o);
}

Runtime::Vector2 PageDriver::CentreOf(const Runtime::Object& object) const {
    auto* rect = object.GetComponent<Runtime::RectTransform>();
    if (!rect) {
        ADD_FAILURE() << "no rectangle on " << object.Path();
        return {};
    }
    // The object may have been made or moved since the last frame, and its corners would then be
    // out of date.
    Runtime::Canvas::ForceUpdateCanvases();
    const auto corners = rect->GetWorldCorners();
    return (corners[0] + corners[2]) * 0.5f;
}

void PageDriver::Tap(std::string_view path) {
    // Checked here because CentreOf gives the zero point for a missing object, and the tap would
    // land there.
    if (!Find(path)) {
        ADD_FAILURE() << "nothing to tap at " << path;
        return;
    }
    TapAt(CentreOf(path));
}

void PageDriver::Tap(const Runtime::Object& object) {
    TapAt(CentreOf(object));
}

void PageDriver::TapAt(Runtime::Vector2 screen) {
    _driver->Tap(screen);
}

void PageDriver::Drag(std::string_view path, Runtime::Vector2 by, int frames) {
    if (!Find(path)) {
        ADD_FAILURE() << "nothing to drag at " << path;
        return;
    }
    DragFrom(CentreOf(path), by, frames);
}

void PageDriver::DragFrom(Runtime::Vector2 start, Runtime::Vector2 by, int frames, bool release) {
    // At least one step, which also keeps the division below from being by zero.
    frames = std::max(frames, 1);
    _driver->TouchDown(start);
    // Each point is worked out from the start, so no rounding error builds up: 100 in 10 frames
    // gives 10, 20 and so on up to exactly 100, where the release follows.
    for (int i = 1; i <= frames; ++i)
        _driver->TouchMove(start + by * (static_cast<float>(i) / static_cast<float>(frames)));
    if (release)
        _driver->TouchUp(start + by);
}

void PageDriver::Pinch(Runtime::Vector2 centre, float fromGap, float toGap, int frames, bool release) {
    frames = std::max(frames, 1);
    // Queues both fingers before the one step, so they arrive in the same frame. A gap of 100 puts
    // them 50 to either side of the centre.
    auto fingers = [&](float gap, auto queue) {
        queue(0, centre - Runtime::Vector2{gap * 0.5f, 0.f});
        queue(1, centre + Runtime::Vector2{gap * 0.5f, 0.f});
        _driver->Step(1);
    };
    // Fingers held from an earlier pinch are already down and must not be pressed again. Pass the
    // earlier toGap as fromGap then, or they jump in the first step.
    if (!_pinching)
        fingers(fromGap, Runtime::Input::QueuePointerDown);
    _pinching = true;
    // From 100 to 200 in 4 frames the gaps are 125, 150, 175 and 200. A full pinch takes two
    // frames more, for the press and the release.
    for (int i = 1; i <= frames; ++i)
        fingers(fromGap + (toGap - fromGap) * (static_cast<float>(i) / static_cast<float>(frames)),
                Runtime::Input::QueuePointerMove);
    if (release) {
        fingers(toGap, Runtime::Input::QueuePointerUp);
        _pinching = false;
    }
}

void PageDriver::Type(std::string_view text) {
    Runtime::Input::QueueText(std::string(text));
    _driver->Step(1);
}

void PageDriver::Backspace() {
    _driver->PressKey(Runtime::Key::Backspace);
}

void PageDriver::Paste(std::string_view text) {
    Runtime::Clipboard::SetText(text);
    auto* events = Runtime::EventSystem::Current();
    Runtime::Object* focused = events ? events->SelectedObject() : nullptr;
    auto* field = focused ? focused->GetComponent<Runtime::InputField>() : nullptr;
    // Being selected is not enough; the field must also be in an edit. The clipboard has been
    // changed by this point even if the paste fails.
    if (!field || !field->IsFocused()) {
        ADD_FAILURE() << "no focused input field to paste into";
        return;
    }
    field->Paste();
    _driver->Step(1);
}

void PageDriver::PressBack() {
    _driver->PressBack();
}

void PageDriver::WaitFrames(int frames) {
    _driver->Step(frames);
}

void PageDriver::WaitSeconds(double seconds) {
    _driver->StepSeconds(seconds);
}

std::vector<std::string> PageDriver::Overflowing() const {
    std::vector<std::string> out;
    // Whether a text fits depends on its rectangle, so the layout has to be current first.
    Runtime::Canvas::ForceUpdateCanvases();
    auto* app = Runtime::Application::Current();
    if (!app)
        return out;
    // Goes through every root of the application, not just the page root, so texts outside the
    // page are checked too.
    for (size_t i = 0; i < app->RootCount(); ++i)
        for (auto* text : app->Root(i)->GetComponentsInChildren<Runtime::Text>())
            if (text->IsActiveAndEnabled() && !text->GetObject().IsDestroying() && !text->Fits())
                out.push_back(text->GetObject().Path() + " \"" + text->text + "\"");
    return out;
}

std::filesystem::path PageDriver::ScreensFolder() {
    return ZOVE_SCREENS_DIR;
}

std::filesystem::path PageDriver::Screenshot(std::string_view page, std::string_view state) {
    // Made on the first screenshot and kept for later ones, so tests that take none need no
    // display.
    if (!_display)
        _display = Runtime::Display::Create({.headless = true});
    if (!_display) {
        ADD_FAILURE() << "no headless display";
        return {};
    }
    // An error here is not reported on its own; it shows when the file cannot be saved below.
    std::error_code ec;
    std::filesystem::create_directories(ScreensFolder(), ec);
    // Page "Login" in state "Empty" with the language English gives login-empty-en.png.
    const auto file = ScreensFolder() / (Lower(page) + "-" + Lower(state) + "-" +
                                         std::string(LanguageName(_language)) + ".png");
    Runtime::Canvas::ForceUpdateCanvases();
    // Marks the picture as out of date so that Draw renders it anew.
    _display->Invalidate();
    _display->Draw();
    EXPECT_TRUE(_display->SaveScreenshot(file)) << file;
    return file;
}

} // namespace Zove::Testing
