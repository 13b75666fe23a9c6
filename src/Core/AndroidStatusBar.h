#pragma once

#include <cstdint>

namespace Zove::Core {

// Turns the status-bar presentation, the dimmed flag and the bar colour into window flags,
// system-UI bits and the bar colour, and hands only changed values to the window host.
class AndroidStatusBar {
public:
    enum class States : int32_t {
        Unknown = 0,
        Visible = 1,
        VisibleOverContent = 2,
        TranslucentOverContent = 3,
        Hidden = 4
    };

    static constexpr uint32_t WINDOW_FLAG_FULLSCREEN = 0x400;
    static constexpr uint32_t WINDOW_FLAG_FORCE_NOT_FULLSCREEN = 0x800;
    static constexpr uint32_t WINDOW_FLAG_LAYOUT_IN_SCREEN = 0x100;
    static constexpr uint32_t WINDOW_FLAG_TRANSLUCENT_STATUS = 0x4000000;
    static constexpr uint32_t WINDOW_FLAG_DRAWS_SYSTEM_BAR_BACKGROUNDS = 0x80000000;
    static constexpr uint32_t VIEW_SYSTEM_UI_FLAG_LOW_PROFILE = 1;
    static constexpr uint32_t VIEW_SYSTEM_UI_FLAG_LAYOUT_FULLSCREEN = 0x400;
    static constexpr uint32_t DEFAULT_BACKGROUND_COLOR = 0xFF000000;

    static States statusBarState();
    static void statusBarState(States value);
    static bool dimmed();
    static void dimmed(bool value);
    static uint32_t statusBarColor();
    static void statusBarColor(uint32_t value);

    static int32_t flagsValue();
    static int32_t systemUiVisibilityValue();

    // Back to the state of first use (a new run of the app in tests).
    static void Reset();

private:
    static void EnsureInitialised();
    static void ApplyStates();
    static void ApplyColor();
    static void SetFlags(int32_t value);
    static void SetSystemUiVisibility(int32_t value);
};

} // namespace Zove::Core
