#pragma once

namespace Platform {

// Keeps the screen from blanking while held (SDL's screen-saver switch). Counted: the screen
// may sleep again once every holder has let go. Main thread only.
class ScreenAwake {
public:
    static void Hold();
    static void Release();
    static int Holders();
};

} // namespace Platform
