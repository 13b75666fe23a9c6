#include "Runtime/Render/FontLibrary.h"

#include "Runtime/Log.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Runtime {

namespace {

const Logger log("FontLibrary");
constexpr int MAX_SIZE = 512;

} // namespace

// A font file mapped into memory once for all its sizes: opening a size from memory spares
// FreeType the many small reads and seeks of the file (a CJK collection is large).
struct MappedFont {
    const void* data = nullptr;
    size_t size = 0;

    static std::optional<MappedFont> Map(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return std::nullopt;
        struct stat info {};
        void* data = MAP_FAILED;
        if (::fstat(fd, &info) == 0 && info.st_size > 0 && info.st_size <= INT_MAX)
            data = ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        if (data == MAP_FAILED)
            return std::nullopt;
        return MappedFont{data, static_cast<size_t>(info.st_size)};
    }
    TTF_Font* Open(int pointSize) const {
        SDL_RWops* source = SDL_RWFromConstMem(data, static_cast<int>(size));
        return source ? TTF_OpenFontRW(source, 1, pointSize) : nullptr;
    }
    void Unmap() { ::munmap(const_cast<void*>(data), size); }
};

struct FontLibrary::State {
    std::string path = DEFAULT_FONT_PATH;
    bool initialised = false;
    bool failed = false; // logged; stays off until the path changes
    std::map<std::pair<int, bool>, TTF_Font*> fonts;
    // By file; outlives every font opened from it.
    std::map<std::string, MappedFont> files;

    // A size of the font file; the file is read directly when it cannot be mapped.
    TTF_Font* Open(const std::string& file, int size) {
        auto it = files.find(file);
        if (it == files.end()) {
            if (auto mapped = MappedFont::Map(file))
                it = files.emplace(file, *mapped).first;
        }
        return it != files.end() ? it->second.Open(size) : TTF_OpenFont(file.c_str(), size);
    }

    void CloseAll() {
        for (auto& [key, font] : fonts)
            if (font)
                TTF_CloseFont(font);
        fonts.clear();
        for (auto& [file, mapped] : files)
            mapped.Unmap();
        files.clear();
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
            font = s.Open(face, size);
    }
    const bool ownBold = font != nullptr;
    if (!font)
        font = s.Open(s.path, size);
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
