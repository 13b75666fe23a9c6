#pragma once

#include "Runtime/Lifetime.h"
#include "Runtime/Render/DrawCommand.h"
#include "Runtime/UI/Rect.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Runtime {

class Canvas;

// The draw commands of the whole screen: every root canvas in order, each laid out first.
// Kept between frames: Update lays out and rebuilds only the canvases in which something
// changed (a tracked setting, or the tree), and reports the screen rectangles whose drawing
// differs from the last frame's.
class FrameBuilder {
public:
    // Built from scratch, laying out every canvas.
    static std::vector<DrawCommand> Build();

    // False when nothing changed since the last Update (the idle frame: no layout, no list).
    bool Update();
    const std::vector<DrawCommand>& Commands() const { return _commands; }
    // Screen rectangles (pixels, y up, whole pixels) that differ from the last frame, apart
    // from each other; empty when nothing does.
    std::span<const Rect> Damage() const { return _damage; }
    // The next Update rebuilds every canvas (a new screen size, a lost picture).
    void InvalidateAll() { _treeVersion = 0; }

    // The screen rectangle a command can touch (whole pixels, within its clip).
    static Rect Bounds(const DrawCommand& command);

private:
    struct CanvasDraw {
        WeakRef<Canvas> canvas;
        std::vector<DrawCommand> commands;
        bool dirty = true;
        bool layoutDirty = true; // else only drawing changed (something moved or was recoloured)
    };

    bool Refresh();
    void MarkChanged();
    void AddDamage(const Rect& rect);
    void Diff(const std::vector<DrawCommand>& before, const std::vector<DrawCommand>& after);

    std::vector<CanvasDraw> _canvases;
    std::vector<DrawCommand> _commands;
    std::vector<Rect> _damage;
    uint64_t _treeVersion = 0;
    uint64_t _texturesApplied = 0;
    int _screenWidth = 0;
    int _screenHeight = 0;
};

} // namespace Runtime
