#pragma once

#include "Runtime/Lifetime.h"
#include "Runtime/Render/DrawCommand.h"
#include "Runtime/Render/FrameBuilder.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace Runtime {

class Application;
class Renderer;

// The screen over SDL. Windowed: a window sized to fit the desktop, drawn at the logical
// resolution and scaled by SDL (pointer events arrive in logical pixels). Headless: SDL's dummy
// video driver and the software renderer drawing into a surface that can be saved as PNG.
// A frame in which nothing changed draws nothing; one in which little changed redraws only the
// rectangles that changed (past FULL_REDRAW_SHARE of the screen, all of it). A window draws into
// a picture of its own that is kept between frames and shown whole.
class Display {
public:
    static constexpr double FULL_REDRAW_SHARE = 0.5;

    struct Options {
        bool headless = false;
        int logicalWidth = 1080;
        int logicalHeight = 1920;
        std::string title = "Zove";
    };

    // Nullptr, with a log line naming the reason, when SDL or the window cannot start. A window
    // needs a real display: SDL's stand-in drivers (offscreen, dummy) count as none.
    static std::unique_ptr<Display> Create(const Options& options);
    // The same; `failure` gets the reason in one line.
    static std::unique_ptr<Display> Create(const Options& options, std::string& failure);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Draws at the end of every frame of the application.
    void Attach(Application& app);
    // Feeds SDL's events to Input and the application (quit, pause); call before a frame.
    void PumpEvents(Application& app);
    // Draws the screen when it changed; true when it drew.
    bool Draw();
    // Makes the next Draw draw even when nothing changed.
    void Invalidate() { _invalid = true; }

    // Off, what an opaque quad covers wholly is drawn too (to check the skipping against).
    void SetSkipCovered(bool skip);
    // Draw commands left out of the last Draw as covered.
    int LastSkipped() const;

    // Pixels redrawn by the last Draw (0 when it drew nothing).
    int64_t LastDrawnPixels() const { return _lastDrawnPixels; }

    // SDL draw calls of the last Draw (0 for a frame that drew nothing), and of all frames.
    int LastDrawCalls() const { return _lastDrawCalls; }
    uint64_t TotalDrawCalls() const { return _totalDrawCalls; }
    int64_t FramesDrawn() const { return _framesDrawn; }

    // The picture on screen (rows from the bottom) and the same as PNG.
    std::shared_ptr<Texture2D> ReadPixels();
    bool SaveScreenshot(const std::filesystem::path& file);

    bool IsHeadless() const { return _options.headless; }
    const Options& GetOptions() const { return _options; }

private:
    struct Key {};

public:
    Display(Key, Options options);

private:
    bool Start();
    void Present();
    bool Fail(std::string reason);

    Options _options;
    std::string _failure;
    SDL_Window* _window = nullptr;
    SDL_Renderer* _renderer = nullptr;
    SDL_Surface* _surface = nullptr;
    std::unique_ptr<Renderer> _draw;
    SDL_Texture* _picture = nullptr; // the window's kept picture; none headless
    FrameBuilder _frameBuilder;
    int64_t _lastDrawnPixels = 0;
    bool _invalid = true;
    bool _videoStarted = false;
    int _lastDrawCalls = 0;
    uint64_t _totalDrawCalls = 0;
    int64_t _framesDrawn = 0;
    int64_t _frame = 0;
    bool _mouseDown = false;
    std::vector<int64_t> _fingers; // SDL finger ids; index + 1 is the touch's id
    Lifetime _life;
};

} // namespace Runtime
