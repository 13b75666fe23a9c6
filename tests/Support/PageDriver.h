#pragma once

#include "Managers/LanguageManager.h"
#include "Platform/ScopedEnv.h"
#include "Platform/TempFolder.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Math.h"
#include "Runtime/Object.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Runtime {
class Display;
}

namespace Zove::Testing {

// Page tests written as a person's steps, on the app's own screen as it ships: the main,
// common and language bundles of the build tree, the managers and overlays, an event system,
// the manual clock. Pages and widgets open from their bundles under the page root; steps find
// objects by path, tap, drag, pinch, type and go back; a screenshot lands in the build tree under
// screens/, named after the page, the state and the language.
//
// Paths are from an application root, from the app's screen ("Canvas/bg/SelectCountry/Search")
// or from the page root ("SelectCountry/Search"), tried in that order. A step on a path that leads nowhere
// fails the test.
class PageDriver {
public:
    using Language = Managers::LanguageManager::LanguageType;

    struct Options {
        Language language = Language::Chinese;
        double frameSeconds = 1.0 / 120.0;
    };

    PageDriver();
    explicit PageDriver(Options options);
    ~PageDriver();
    PageDriver(const PageDriver&) = delete;
    PageDriver& operator=(const PageDriver&) = delete;

    Runtime::HeadlessDriver& Driver() { return *_driver; }
    Runtime::LogCapture& Logs() { return _driver->Logs(); }
    // The page root (UIManager's "bg") under which pages and widgets open.
    Runtime::Object* PageRoot() const;
    Language CurrentLanguage() const { return _language; }
    // Later texts (and rows built afterwards) take the new language.
    void SetLanguage(Language language);
    static std::string_view LanguageName(Language language);

    // A template of a bundle, built under the page root (or `parent`); nullptr, with a test
    // failure, when it cannot be loaded.
    Runtime::Object* Open(const std::string& bundle, const std::string& templateName,
                          Runtime::Object* parent = nullptr);

    Runtime::Object* Find(std::string_view path) const;
    template <typename T> T* Get(std::string_view path) const {
        Runtime::Object* o = Find(path);
        return o ? o->GetComponent<T>() : nullptr;
    }
    // The text of the object's Text component ("" without one).
    std::string TextOf(std::string_view path) const;
    bool IsShown(std::string_view path) const;
    // The centre of the object's rectangle on the screen.
    Runtime::Vector2 CentreOf(std::string_view path) const;
    Runtime::Vector2 CentreOf(const Runtime::Object& object) const;

    // Press and release at the object's centre (two frames).
    void Tap(std::string_view path);
    // For rows that share a name.
    void Tap(const Runtime::Object& object);
    void TapAt(Runtime::Vector2 screen);
    // Press at the centre, move by `by` in `frames` equal steps (a frame each), release.
    void Drag(std::string_view path, Runtime::Vector2 by, int frames = 10);
    void DragFrom(Runtime::Vector2 start, Runtime::Vector2 by, int frames = 10, bool release = true);
    // Two fingers level with `centre`, `fromGap` apart, moving together to `toGap` in `frames`
    // equal steps (both in each frame). Without release they stay down, and the next pinch goes
    // on from where they are.
    void Pinch(Runtime::Vector2 centre, float fromGap, float toGap, int frames = 10, bool release = true);
    // Into the focused input field, as the keyboard delivers it (one frame).
    void Type(std::string_view text);
    void Backspace();
    // Puts the text on the clipboard and pastes it into the focused field.
    void Paste(std::string_view text);
    void PressBack();
    void WaitFrames(int frames = 1);
    void WaitSeconds(double seconds);

    // Paths of the shown texts whose text does not fit its rectangle.
    std::vector<std::string> Overflowing() const;
    // Draws the screen now and writes screens/<page>-<state>-<zh|en>.png in the build tree.
    std::filesystem::path Screenshot(std::string_view page, std::string_view state);
    static std::filesystem::path ScreensFolder();

private:
    TempFolder _temp;
    ScopedEnv _data;
    ScopedEnv _shipped;
    Language _language;
    std::unique_ptr<Runtime::HeadlessDriver> _driver;
    std::unique_ptr<Runtime::Display> _display;
    Runtime::Object* _screen = nullptr;
    bool _pinching = false;
};

} // namespace Zove::Testing
