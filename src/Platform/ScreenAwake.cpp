#include "Platform/ScreenAwake.h"

#include <SDL.h>

namespace Platform {

namespace {
int s_holders = 0;
}

void ScreenAwake::Hold() {
    if (s_holders++ == 0)
        SDL_DisableScreenSaver();
}

void ScreenAwake::Release() {
    if (s_holders == 0)
        return;
    if (--s_holders == 0)
        SDL_EnableScreenSaver();
}

int ScreenAwake::Holders() {
    return s_holders;
}

} // namespace Platform
