#pragma once

#include "Runtime/Lifetime.h"
#include "Runtime/Render/ContentShift.h"
#include "Runtime/Render/DrawCommand.h"
#include "Runtime/UI/Affine2.h"
#include "Runtime/UI/Rect.h"
#include "Runtime/UI/SubtreeExtents.h"

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

namespace Runtime {

class Canvas;
class Graphic;
class Object;
class TrackedComponent;

// The draw commands of the whole screen: every root canvas in order, each laid out first.
// Kept between frames: Update lays out and rebuilds only the canvases in which something
// changed (a tracked setting, or the tree), and reports the screen rectangles whose drawing
// differs from the last frame's. Within a rebuilt canvas only the graphics whose settings,
// placement or textures changed are populated again; the others keep their commands, so a
// change inside one subtree (a ruler's strip) costs that subtree's drawing, not the page's.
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
    // Set when moving a clipped area's pixels first (a list scrolled by whole pixels) leaves
    // less to draw; Damage() then is what differs from the moved picture.
    const std::optional<ContentShift>& Shift() const { return _shift; }
    // Whether the screen can move pixels; off, Shift() stays empty.
    void AllowShift(bool allow) { _allowShift = allow; }
    // The next Update rebuilds every canvas and populates every graphic again (a new screen
    // size, a lost picture).
    void InvalidateAll();

    // The screen rectangle a command can touch (whole pixels, within its clip).
    static Rect Bounds(const DrawCommand& command);

private:
    // What one graphic emitted into its canvas's commands, and where it stood when it did.
    struct Piece {
        WeakRef<Graphic> graphic;
        Affine2 world;
        float alpha = 1.f;
        std::optional<Rect> clip;
        Rect rect;
        size_t first = 0;
        size_t count = 0;
    };
    struct CanvasDraw {
        WeakRef<Canvas> canvas;
        std::vector<DrawCommand> commands;
        std::vector<Piece> pieces; // in draw order, over `commands`
        bool dirty = true;
        bool layoutDirty = true; // else only drawing changed (something moved or was recoloured)
        // Where layout changed, when not the whole canvas (a new tree is laid out whole).
        std::vector<WeakRef<Object>> layoutRoots;
    };

    bool Refresh();
    // Lays out the canvas, or only the subtrees where layout changed.
    static void LayOut(CanvasDraw& entry);
    void MarkChanged();
    void Populate(CanvasDraw& entry);
    // Called with every tracked component that changed since the last Update.
    void Changed(const TrackedComponent& component);
    // Whether the piece's commands can stand for this graphic, placed so, again.
    bool Reusable(const CanvasDraw& entry, const Piece& piece, const Piece& now) const;
    void AddDamage(const Rect& rect);
    // Adds a rectangle to the damage, merged with those it overlaps or lies close to.
    void Insert(Rect rect);
    void Diff(const std::vector<DrawCommand>& before, const std::vector<DrawCommand>& after);
    // Takes the shift of the last frame's picture that leaves the least damage, if any beats
    // the plain damage.
    void TryShift(const std::vector<DrawCommand>& next);

    std::vector<CanvasDraw> _canvases;
    std::vector<DrawCommand> _commands;
    std::vector<Rect> _damage;
    std::optional<ContentShift> _shift;
    bool _allowShift = false;
    // Graphics whose own settings changed since the last Update.
    std::unordered_set<const Graphic*> _changedGraphics;
    // Kept exact by Changed and by rebuilding on a new tree.
    SubtreeExtents _extents;
    uint64_t _treeVersion = 0;
    uint64_t _texturesApplied = 0;
    int _screenWidth = 0;
    int _screenHeight = 0;
};

} // namespace Runtime
