#pragma once

#include <functional>

namespace Platform {

// Keeps the screen from sleeping while anything holds it (a firmware update from its tap until
// its page goes, a running camera scan). Counted by holder: a holder counts once however often it
// holds; the screen may sleep again when the last one lets go. Main thread only.
class ScreenAwake {
public:
    // Turns the system's screen sleep off (true) or on again (false).
    using Switch = std::function<void(bool keepAwake)>;

    static void Hold(const void* holder);
    static void Release(const void* holder);
    static bool IsHeld() { return Holders() > 0; }
    static int Holders();

    // Sets the switch and applies the current state through it at once. The app's screen
    // installs SystemSwitch(); tests install one that records.
    static void Install(Switch toggle);
    // SDL's screen-saver switch.
    static Switch SystemSwitch();
};

} // namespace Platform
