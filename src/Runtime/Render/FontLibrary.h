#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

typedef struct _TTF_Font TTF_Font;

namespace Runtime {

// The UI font (one file, an installation setting), opened through SDL_ttf once per size and
// weight. A missing library or file is logged once and then yields no font; texts draw nothing.
class FontLibrary {
public:
    static constexpr const char* DEFAULT_FONT_PATH = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

    static void SetFontPath(std::string path);
    static const std::string& FontPath();
    // Nullptr when the font cannot be opened.
    static TTF_Font* Get(int size, bool bold);
    static bool IsAvailable();
    // The bold face that goes with a regular font file ("X-Regular.ttc" -> "X-Bold.ttc"); empty
    // when the name says nothing of its weight.
    static std::string BoldFace(const std::string& path);
    // Closes every font (and SDL_ttf); the next Get opens them again.
    static void Shutdown();

private:
    struct State;
    static State& S();
};

} // namespace Runtime
