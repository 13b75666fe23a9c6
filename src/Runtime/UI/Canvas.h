#pragma once

#include "Runtime/Math.h"
#include "Runtime/UI/Affine2.h"
#include "Runtime/UI/Rect.h"
#include "Runtime/UI/TrackedComponent.h"

#include <optional>
#include <vector>

namespace Runtime {

class Graphic;
class SubtreeExtents;

// The root of a UI tree, covering the screen. It scales its reference resolution to the screen
// (matchWidthOrHeight 0: by width, 1: by height, between: geometric blend), so UI units are
// screen pixels when the screen has the reference size. Canvases draw in sortingOrder, then in
// tree order; within a canvas, parents before children, siblings in order.
class Canvas : public TrackedComponent {
public:
    using Kind = Canvas;
    static inline const uint32_t KIND_BIT = NewKindBit();
    Canvas() { AddKind(KIND_BIT); }

    Vector2 referenceResolution{1080.f, 1920.f};
    float matchWidthOrHeight = 0.f;
    int sortingOrder = 0;

    float ScaleFactor() const;
    // False for a canvas nested inside another one (it draws as part of its root).
    bool IsRootCanvas() const;

    struct DrawItem {
        Graphic* graphic;
        Affine2 world;
        Rect rect; // the graphic's rectangle in its own space
        float alpha;
        std::optional<Rect> clip;
    };
    // The active graphics of this canvas in draw order, with their placement. `extents`, when
    // given, lets the walk pass over subtrees out of their masks' sight (see SubtreeExtents).
    std::vector<DrawItem> CollectDrawItems(SubtreeExtents* extents = nullptr) const;

    // Root canvases of the current application, in draw order.
    static std::vector<Canvas*> RootCanvases();
    // Graphics that are raycast targets under a screen point, topmost first.
    static std::vector<Graphic*> RaycastAll(Vector2 screenPoint);
    // Runs the layout groups and size fitters of every canvas now.
    static void ForceUpdateCanvases();

    // A canvas's own settings move everything it draws.
    uint64_t Settings() const override {
        return SettingsHash().Add(referenceResolution).Add(matchWidthOrHeight).Add(sortingOrder).Value();
    }

protected:
    void Awake() override;
};

} // namespace Runtime
