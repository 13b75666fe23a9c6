/*
 * Reads and writes text on SDL's clipboard while its video part is initialised, otherwise on a
 * mutex-guarded string; the choice is made anew on each call.
 */
#include "Runtime/UI/Clipboard.h"

#include <SDL.h>

#include <mutex>

namespace Runtime {

namespace {

struct LocalClipboard {
    std::mutex lock;
    std::string text;
};

LocalClipboard& Local() {
    static LocalClipboard clipboard;
    return clipboard;
}

bool SdlVideo() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

} // namespace

std::string Clipboard::GetText() {
    if (SdlVideo()) {
        char* text = SDL_GetClipboardText();
        // SDL's string is copied before it is freed, and null becomes empty text.
        std::string out = text ? text : "";
        SDL_free(text);
        return out;
    }
    std::lock_guard guard(Local().lock);
    return Local().text;
}

void Clipboard::SetText(std::string_view text) {
    if (SdlVideo()) {
        SDL_SetClipboardText(std::string(text).c_str());
        return;
    }
    std::lock_guard guard(Local().lock);
    Local().text = text;
}

} // namespace Runtime
