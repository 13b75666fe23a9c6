/*
 * Shows the application's picture through SDL, in a window or on a headless memory surface, and
 * turns SDL events into queued input. Create builds a display and runs Start, which sets up video,
 * renderer and, for a window, a kept picture. Attach then hooks Draw to the end of each frame,
 * where it redraws nothing, the damaged regions or the whole screen. The _invalid flag links the
 * two sides: window events raise it in PumpEvents, and the next Draw answers with a full redraw.
 * Positions are in logical units with y up, while SDL counts y down.
 */
#include "Runtime/Render/Display.h"

#include "Runtime/Application.h"
#include "Runtime/Input.h"
#include "Runtime/Log.h"
#include "Runtime/Render/FrameBuilder.h"
#include "Runtime/Render/Renderer.h"
#include "Runtime/Render/SdlImage.h"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <fstream>

namespace Runtime {

namespace {

const Logger log("Display");

// Names the keys that edit or navigate; the Android back button counts as Escape. PumpEvents drops
// keys that give nullopt, and typed characters come separately as text events.
std::optional<Key> MapKey(SDL_Keycode key) {
    switch (key) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
        return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return Key::Return;
    case SDLK_BACKSPACE:
        return Key::Backspace;
    case SDLK_TAB:
        return Key::Tab;
    case SDLK_LEFT:
        return Key::Left;
    case SDLK_RIGHT:
        return Key::Right;
    case SDLK_UP:
        return Key::Up;
    case SDLK_DOWN:
        return Key::Down;
    case SDLK_DELETE:
        return Key::Delete;
    case SDLK_HOME:
        return Key::Home;
    case SDLK_END:
        return Key::End;
    default:
        return std::nullopt;
    }
}

} // namespace

Display::Display(Key, Options options) : _options(std::move(options)) {}

std::unique_ptr<Display> Display::Create(const Options& options) {
    std::string failure;
    return Create(options, failure);
}

// On failure the reason is copied out before the half-built display is destroyed, whose destructor
// releases whatever Start had made by then. On success failure is left untouched.
std::unique_ptr<Display> Display::Create(const Options& options, std::string& failure) {
    auto display = std::make_unique<Display>(Key{}, options);
    if (!display->Start()) {
        failure = display->_failure;
        return nullptr;
    }
    return display;
}

// Returns false so that Start can log, keep the reason and leave in one statement. Logging comes
// first because the string is then moved away.
bool Display::Fail(std::string reason) {
    log.Error("{}", reason);
    _failure = std::move(reason);
    return false;
}

bool Display::Start() {
    // Also keeps zero out of the divisions that fit the window below.
    _options.logicalWidth = std::clamp(_options.logicalWidth, 1, 8192);
    _options.logicalHeight = std::clamp(_options.logicalHeight, 1, 8192);
    const int w = _options.logicalWidth, h = _options.logicalHeight;
    if (_options.headless)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return Fail(fmt::format("no display: SDL video could not start: {}", SDL_GetError()));
    // Tells the destructor that there is an SDL subsystem start to balance; after a failed start
    // it must not quit one.
    _videoStarted = true;
    if (_options.headless) {
        _surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        // A missing surface leaves the renderer null too, so the one check below covers both
        // failures.
        _renderer = _surface ? SDL_CreateSoftwareRenderer(_surface) : nullptr;
        if (!_renderer)
            return Fail(fmt::format("headless surface of {}x{} could not be made: {}", w, h, SDL_GetError()));
    } else {
        // Without a display server SDL falls back to drivers that draw nowhere.
        const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        if (driver.empty() || driver == "offscreen" || driver == "dummy" || driver == "evdev")
            return Fail(fmt::format("no display: SDL found only its \"{}\" video driver (neither DISPLAY nor "
                                    "WAYLAND_DISPLAY leads to a display)",
                                    driver.empty() ? "none" : driver));
        // Fit the logical screen into the desktop's usable area, keeping its aspect.
        SDL_Rect usable{0, 0, w, h};
        SDL_GetDisplayUsableBounds(0, &usable);
        // The cap of 1 means a window is never made larger than the logical screen. For 1920x1080
        // in a usable area of 1366x728 the shares are about 0.676 and 0.640; the smaller one wins
        // and the window becomes 1229x691.
        const float fit = std::min(
            {1.f, usable.w * 0.95f / static_cast<float>(w), usable.h * 0.95f / static_cast<float>(h)});
        _window =
            SDL_CreateWindow(_options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             std::max(1, static_cast<int>(w * fit)), std::max(1, static_cast<int>(h * fit)),
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!_window)
            return Fail(fmt::format("no display: the window could not be opened: {}", SDL_GetError()));
        _renderer = SDL_CreateRenderer(_window, -1, 0);
        if (!_renderer)
            return Fail(fmt::format("no renderer for the window: {}", SDL_GetError()));
        // SDL scales drawing to the window from here on and reports mouse positions in logical
        // units too, which is why PumpEvents uses them without scaling.
        SDL_RenderSetLogicalSize(_renderer, w, h);
        // Partial redraws need a picture that survives presenting; without one every change
        // redraws the whole screen.
        _picture = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!_picture)
            log.Warning("no kept picture, every change redraws the screen: {}", SDL_GetError());
        SDL_StartTextInput();
    }
    Input::SetScreenSize(w, h);
    _draw = std::make_unique<Renderer>(_renderer, w, h, _surface);
    // Only the headless surface's pixels can be moved in place.
    _frameBuilder.AllowShift(_surface != nullptr);
    log.Info("{} screen of {}x{} ({})", _options.headless ? "headless" : "windowed", w, h,
             SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "?");
    return true;
}

// Copes with a display whose Start stopped halfway, so each handle is checked. The order matters:
// textures go before the renderer that made them, and the renderer before the surface or window it
// draws to. Ending _life first turns the frame hook of Attach into a no-op.
Display::~Display() {
    _life.End();
    _draw.reset(); // its textures go before their renderer
    if (_picture)
        SDL_DestroyTexture(_picture);
    if (_renderer)
        SDL_DestroyRenderer(_renderer);
    if (_surface)
        SDL_FreeSurface(_surface);
    if (_window)
        SDL_DestroyWindow(_window);
    if (_videoStarted)
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void Display::Attach(Application& app) {
    // The hook stays with the application and may outlive this display, so it asks the watch
    // before it touches this.
    app.AddFrameEndHook([this, alive = _life.Watch()] {
        if (!alive.expired())
            Draw();
    });
}

void Display::PumpEvents(Application& app) {
    const float height = static_cast<float>(_options.logicalHeight);
    const float width = static_cast<float>(_options.logicalWidth);
    // Gives each touch a small pointer number that stays the same until it lifts: its slot in
    // _fingers plus 1, as 0 is the mouse. With fingers A and B down as 1 and 2, lifting A sets its
    // slot to -1 and a new finger C becomes 1, while B is still 2. Without add, an unknown finger
    // gives -1.
    auto fingerIndex = [&](SDL_FingerID id, bool add) -> int {
        auto it = std::find(_fingers.begin(), _fingers.end(), static_cast<int64_t>(id));
        if (it != _fingers.end())
            return static_cast<int>(it - _fingers.begin()) + 1;
        if (!add)
            return -1;
        auto free = std::find(_fingers.begin(), _fingers.end(), -1);
        if (free != _fingers.end()) {
            *free = id;
            return static_cast<int>(free - _fingers.begin()) + 1;
        }
        _fingers.push_back(id);
        return static_cast<int>(_fingers.size());
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            app.Quit();
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                app.Quit();
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_FOCUS_LOST:
                app.SetPaused(true);
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                app.SetPaused(false);
                break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                Invalidate();
                break;
            default:
                break;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            if (_draw)
                _draw->Textures().Clear();
            // The kept picture's pixels are lost with the device.
            Invalidate();
            break;
        // The mouse is finger 0; touches synthesised from it by SDL (and back) are skipped.
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                break;
            // Moves and releases count only after a press seen here, so hovering queues nothing
            // and a release without its press is ignored.
            _mouseDown = true;
            Input::QueuePointerDown(
                0, {static_cast<float>(e.button.x), height - static_cast<float>(e.button.y)});
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !_mouseDown)
                break;
            Input::QueuePointerMove(
                0, {static_cast<float>(e.motion.x), height - static_cast<float>(e.motion.y)});
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !_mouseDown)
                break;
            _mouseDown = false;
            Input::QueuePointerUp(0,
                                  {static_cast<float>(e.button.x), height - static_cast<float>(e.button.y)});
            break;
        case SDL_MOUSEWHEEL:
            // The precise values keep the fractions that high-resolution wheels and touchpads
            // send.
            Input::QueueScroll({e.wheel.preciseX, e.wheel.preciseY});
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID)
                break;
            // Touch positions come as shares of the window, 0 to 1 from the top: on a screen 1080
            // high, y = 0.25 becomes 0.75 * 1080 = 810.
            const Vector2 p{e.tfinger.x * width, (1.f - e.tfinger.y) * height};
            const int id = fingerIndex(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (id < 0)
                break;
            if (e.type == SDL_FINGERDOWN)
                Input::QueuePointerDown(id, p);
            else if (e.type == SDL_FINGERMOTION)
                Input::QueuePointerMove(id, p);
            else {
                Input::QueuePointerUp(id, p);
                // Freed only after the release is queued. The slot is marked, not erased, because
                // erasing would renumber the fingers after it.
                _fingers[static_cast<size_t>(id - 1)] = -1;
            }
            break;
        }
        case SDL_KEYDOWN:
            // The repeat flag is not looked at, so a held key queues a key down for each repeat
            // SDL sends.
            if (auto key = MapKey(e.key.keysym.sym))
                Input::QueueKeyDown(*key);
            break;
        case SDL_TEXTINPUT:
            Input::QueueText(e.text.text);
            break;
        default:
            break;
        }
    }
}

bool Display::Draw() {
    ++_frame;
    // Called before the test and not inside it, so that the builder takes in this frame's commands
    // even when _invalid already forces a redraw.
    const bool changed = _frameBuilder.Update();
    if (!_invalid && !changed) {
        _lastDrawCalls = 0;
        _lastDrawnPixels = 0;
        return false;
    }
    const int64_t screen = static_cast<int64_t>(_options.logicalWidth) * _options.logicalHeight;
    // Overlapping regions are counted once for each: two of 100x50 give 10000 even where they
    // cover each other. The sum can therefore tip towards a full redraw early.
    int64_t damaged = 0;
    for (const Rect& r : _frameBuilder.Damage())
        damaged += static_cast<int64_t>(r.width) * static_cast<int64_t>(r.height);
    // Without a kept picture a window's back buffer is undefined after presenting.
    const bool kept = _surface || _picture;
    bool full =
        _invalid || !kept || static_cast<double>(damaged) > FULL_REDRAW_SHARE * static_cast<double>(screen);
    // The damage of a shift is counted on the moved picture.
    if (const auto& shift = _frameBuilder.Shift(); !full && shift)
        full = !_draw->MovePixels(shift->area, shift->dx, shift->dy);
    _invalid = false;
    // Draws into the kept picture, which still holds the last frame outside the damage; Present
    // switches back to the window.
    if (_picture)
        SDL_SetRenderTarget(_renderer, _picture);
    if (full) {
        _lastDrawCalls = _draw->Draw(_frameBuilder.Commands(), _frame);
        _lastDrawnPixels = screen;
    } else {
        _lastDrawCalls = _draw->DrawRegions(_frameBuilder.Commands(), _frameBuilder.Damage(), _frame);
        _lastDrawnPixels = damaged;
    }
    _totalDrawCalls += static_cast<uint64_t>(_lastDrawCalls);
    ++_framesDrawn;
    Present();
    return true;
}

// Needs _draw, which Start makes as one of its last steps; Create returns no display without it.
void Display::SetSkipCovered(bool skip) {
    _draw->SetSkipCovered(skip);
}

int Display::LastSkipped() const {
    return _draw->LastSkipped();
}

void Display::Present() {
    // The target must be the window again before the picture can be copied to it. Blending is off
    // so that the picture's alpha does not mix it with what the back buffer held.
    if (_picture) {
        SDL_SetRenderTarget(_renderer, nullptr);
        SDL_SetTextureBlendMode(_picture, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(_renderer, _picture, nullptr, nullptr);
    }
    SDL_RenderPresent(_renderer);
}

std::shared_ptr<Texture2D> Display::ReadPixels() {
    const int w = _options.logicalWidth, h = _options.logicalHeight;
    // Three sources: a window's kept picture is made the render target, a headless surface already
    // is the target, and a window without a picture is drawn anew. The end of the method undoes
    // this by resetting the target, or presents the extra drawing.
    if (_picture) {
        SDL_SetRenderTarget(_renderer, _picture);
    } else if (!_surface) {
        // A window's back buffer is undefined after presenting: draw again, then read.
        _draw->Draw(_frameBuilder.Commands(), _frame);
    }
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!shot)
        return nullptr;
    std::shared_ptr<Texture2D> result;
    // A null rectangle reads the whole target. On failure result stays null, and the clean-up
    // below still runs.
    if (SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, shot->pixels, shot->pitch) == 0)
        result = SdlImage::FromSurface(shot);
    else
        log.Error("the screen could not be read: {}", SDL_GetError());
    SDL_FreeSurface(shot);
    if (_picture)
        SDL_SetRenderTarget(_renderer, nullptr);
    else if (!_surface)
        SDL_RenderPresent(_renderer);
    return result;
}

bool Display::SaveScreenshot(const std::filesystem::path& file) {
    auto pixels = ReadPixels();
    if (!pixels)
        return false;
    const auto png = pixels->EncodeToPNG();
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // A file that could not be opened is caught here as well, since writing to a failed stream
    // fails. An existing file of that name is replaced.
    if (png.empty() ||
        !out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()))) {
        log.Error("screenshot could not be written to {}", file.string());
        return false;
    }
    log.Info("screenshot written to {}", file.string());
    return true;
}

} // namespace Runtime
