/*
 * Keeps the wanted status-bar look in one static state and derives window flags, system-UI bits
 * and colour from it. A setter stores a changed value and runs the apply step, which recomputes
 * both bit sets from scratch and passes them on to be compared with the last ones sent. Calls to
 * the window host are posted through RunOnUiThread and read the state when they run, not when they
 * are posted. First access through a property applies the defaults once.
 */
#include "Core/AndroidStatusBar.h"

#include "Platform/WindowHost.h"
#include "Runtime/Application.h"

namespace Zove::Core {

namespace {

struct StatusBarState {
    bool initialised = false;
    AndroidStatusBar::States state = AndroidStatusBar::States::Unknown;
    bool dimmed = false;
    uint32_t color = AndroidStatusBar::DEFAULT_BACKGROUND_COLOR;
    // Outlives a switch to Hidden, which reads it to learn whether the bar was translucent before.
    bool isStatusBarTranslucent = false;
    int32_t flagsValue = 0;
    int32_t systemUiVisibilityValue = 0;
};

// A function-local static is built on first call, so use during static initialisation elsewhere
// finds it ready.
StatusBarState& S() {
    static StatusBarState state;
    return state;
}

} // namespace

void AndroidStatusBar::EnsureInitialised() {
    if (S().initialised)
        return;
    // Set before applying, so that a property access made from within the apply steps returns at
    // once instead of starting them again.
    S().initialised = true;
    ApplyStates();
    ApplyColor();
}

AndroidStatusBar::States AndroidStatusBar::statusBarState() {
    EnsureInitialised();
    return S().state;
}

void AndroidStatusBar::statusBarState(States value) {
    EnsureInitialised();
    if (S().state == value)
        return;
    S().state = value;
    ApplyStates();
}

bool AndroidStatusBar::dimmed() {
    EnsureInitialised();
    return S().dimmed;
}

void AndroidStatusBar::dimmed(bool value) {
    EnsureInitialised();
    if (S().dimmed == value)
        return;
    S().dimmed = value;
    ApplyStates();
}

uint32_t AndroidStatusBar::statusBarColor() {
    EnsureInitialised();
    return S().color;
}

void AndroidStatusBar::statusBarColor(uint32_t value) {
    EnsureInitialised();
    if (S().color == value)
        return;
    S().color = value;
    ApplyColor();
    // The colour also decides a window flag: leaving or returning to the default switches
    // WINDOW_FLAG_DRAWS_SYSTEM_BAR_BACKGROUNDS. Between two other colours the flags stay equal and
    // SetFlags posts nothing.
    ApplyStates();
}

// Neither this nor the visibility getter below initialises anything; they report the last values
// stored, 0 before the first apply.
int32_t AndroidStatusBar::flagsValue() {
    return S().flagsValue;
}
int32_t AndroidStatusBar::systemUiVisibilityValue() {
    return S().systemUiVisibilityValue;
}

void AndroidStatusBar::Reset() {
    // Clears the initialised flag too, so the next property access applies the defaults again;
    // nothing is sent to the window here.
    S() = StatusBarState{};
}

void AndroidStatusBar::ApplyStates() {
    auto& s = S();
    uint32_t bits = s.dimmed ? VIEW_SYSTEM_UI_FLAG_LOW_PROFILE : 0;
    // Starts from the colour's flag, and the state adds its own: Visible gives 0x800 with the
    // default colour and 0x80000800 with another.
    uint32_t flags = s.color != DEFAULT_BACKGROUND_COLOR ? WINDOW_FLAG_DRAWS_SYSTEM_BAR_BACKGROUNDS : 0;
    switch (s.state) {
    case States::Visible:
        s.isStatusBarTranslucent = false;
        flags |= WINDOW_FLAG_FORCE_NOT_FULLSCREEN;
        break;
    case States::VisibleOverContent:
        s.isStatusBarTranslucent = false;
        flags |= WINDOW_FLAG_FORCE_NOT_FULLSCREEN | WINDOW_FLAG_LAYOUT_IN_SCREEN;
        bits |= VIEW_SYSTEM_UI_FLAG_LAYOUT_FULLSCREEN;
        break;
    case States::TranslucentOverContent:
        s.isStatusBarTranslucent = true;
        flags |=
            WINDOW_FLAG_FORCE_NOT_FULLSCREEN | WINDOW_FLAG_LAYOUT_IN_SCREEN | WINDOW_FLAG_TRANSLUCENT_STATUS;
        bits |= VIEW_SYSTEM_UI_FLAG_LAYOUT_FULLSCREEN;
        break;
    case States::Hidden:
        flags |= WINDOW_FLAG_FULLSCREEN | WINDOW_FLAG_LAYOUT_IN_SCREEN;
        // The translucent mark is left untouched in this case. Going from TranslucentOverContent
        // to Hidden gives 0x4000500, from Visible 0x500, with the default colour.
        if (s.isStatusBarTranslucent)
            flags |= WINDOW_FLAG_TRANSLUCENT_STATUS;
        break;
    case States::Unknown:
        break;
    }
    // Any apply, the first one included, takes the application out of its own full-screen setting,
    // Hidden too.
    if (auto* app = Runtime::Application::Current(); app && app->fullScreen)
        app->fullScreen = false;
    SetFlags(static_cast<int32_t>(flags));
    SetSystemUiVisibility(static_cast<int32_t>(bits));
}

void AndroidStatusBar::ApplyColor() {
    // The colour is read when the call runs, so if two changes are queued, both calls set the
    // later one.
    Platform::WindowHost::Instance().RunOnUiThread(
        [] { Platform::WindowHost::Instance().SetStatusBarColor(static_cast<int32_t>(S().color)); });
}

void AndroidStatusBar::SetFlags(int32_t value) {
    // The stored value starts at 0, so the first apply, with Unknown and the default colour, posts
    // no flags.
    if (value == S().flagsValue)
        return;
    S().flagsValue = value;
    // The posted call reads the stored value when it runs.
    Platform::WindowHost::Instance().RunOnUiThread(
        [] { Platform::WindowHost::Instance().SetFlags(S().flagsValue, static_cast<int32_t>(0xFFFFFFFFu)); });
}

void AndroidStatusBar::SetSystemUiVisibility(int32_t value) {
    // Same comparison as for the flags: a change from VisibleOverContent to TranslucentOverContent
    // leaves these bits alone and posts the flags alone.
    if (value == S().systemUiVisibilityValue)
        return;
    S().systemUiVisibilityValue = value;
    Platform::WindowHost::Instance().RunOnUiThread(
        [] { Platform::WindowHost::Instance().SetSystemUiVisibility(S().systemUiVisibilityValue); });
}

} // namespace Zove::Core
