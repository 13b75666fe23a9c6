#pragma once

namespace Runtime {

// The on-screen keyboard: SDL's text input, started while an input field edits. The flag is
// kept whether or not SDL's video part runs, so headless tests can read it.
class ScreenKeyboard {
public:
    static void Show();
    static void Hide();
    static bool IsShown();
};

} // namespace Runtime
