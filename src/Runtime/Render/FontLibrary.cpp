#include "Runtime/Render/FontLibrary.h"

#include "Runtime/Log.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace Runtime {

namespace {

const Logger log("FontLibrary");
constexpr int MAX_SIZE = 512;

} // namespace

struct FontLibrary::State {
    std::string path = DEFAULT_FONT_PATH;
    bool initialised = false;
    bool failed = false; // logged; stays off until the path changes
    std::map<std::pair<int, bool>, TTF_Font*> fonts;

    void CloseAll() {
        for (auto& [key, font] : fonts)
            if (font)
                TTF_CloseFont(font);
        fonts.clear();
    }
};

std::string FontLibrary::BoldFace(const std::string& path) {
    const auto at = path.rfind("-Regular.");
    if (at == std::string::npos)
        return "";
    return path.substr(0, at) + "-Bold." + path.substr(at + std::string("-Regular.").size());
}

FontLibrary::State& FontLibrary::S() {
    static State state;
    return state;
}

void FontLibrary::SetFontPath(std::string path) {
    auto& s = S();
    if (path == s.path)
        return;
    s.CloseAll();
    s.path = std::move(path);
    s.failed = false;
}

const std::string& FontLibrary::FontPath() {
    return S().path;
}

TTF_Font* FontLibrary::Get(int size, bool bold) {
    auto& s = S();
    if (s.failed)
        return nullptr;
    size = std::clamp(size, 1, MAX_SIZE);
    if (auto it = s.fonts.find({size, bold}); it != s.fonts.end())
        return it->second;
    if (!s.initialised) {
        if (TTF_Init() != 0) {
            log.Error("SDL_ttf could not start: {}; texts are not drawn", TTF_GetError());
            s.failed = true;
            return nullptr;
        }
        if (!s.initialised) {
            // Fonts are closed before the process ends (leak checks, SDL_ttf's own state).
            static const bool registered = (std::atexit([] { FontLibrary::Shutdown(); }), true);
            (void)registered;
        }
        s.initialised = true;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(s.path, ec)) {
        log.Error("font file not found: {} (the installation's font path); texts are not drawn", s.path);
        s.failed = true;
        return nullptr;
    }
    // A bold face next to the font ("...-Regular.ttc" and "...-Bold.ttc") draws bold far better
    // than a thickened regular one, whose CJK glyphs run into each other.
    TTF_Font* font = nullptr;
    if (bold) {
        const std::string face = BoldFace(s.path);
        if (!face.empty() && std::filesystem::is_regular_file(face, ec))
            font = TTF_OpenFont(face.c_str(), size);
    }
    const bool ownBold = font != nullptr;
    if (!font)
        font = TTF_OpenFont(s.path.c_str(), size);
    if (!font) {
        log.Error("font {} could not be opened: {}; texts are not drawn", s.path, TTF_GetError());
        s.failed = true;
        return nullptr;
    }
    if (bold && !ownBold)
        TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    s.fonts[{size, bold}] = font;
    return font;
}

bool FontLibrary::IsAvailable() {
    return Get(16, false) != nullptr;
}

void FontLibrary::Shutdown() {
    auto& s = S();
    s.CloseAll();
    if (s.initialised)
        TTF_Quit();
    s.initialised = false;
    s.failed = false;
}

} // namespace Runtime
