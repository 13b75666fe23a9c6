/*
 * Starts and stops SDL's text input if its video part is running, and keeps the requested state in
 * an atomic flag.
 */
#include "Runtime/UI/ScreenKeyboard.h"

#include <SDL.h>

#include <atomic>

namespace Runtime {

namespace {
std::atomic<bool> g_shown{false};
}

void ScreenKeyboard::Show() {
    g_shown = true;
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_StartTextInput();
}

void ScreenKeyboard::Hide() {
    g_shown = false;
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_StopTextInput();
}

bool ScreenKeyboard::IsShown() {
    return g_shown;
}

} // namespace Runtime
