#pragma once

#include "Runtime/Math.h"
#include "Runtime/UI/Affine2.h"
#include "Runtime/UI/Rect.h"
#include "Runtime/UI/TrackedComponent.h"

#include <array>
#include <optional>

namespace Runtime {

class Canvas;

// The rectangle of a UI object inside its parent's rectangle. Anchors (0..1 of the parent)
// give a reference region; sizeDelta is the size beyond it and anchoredPosition the pivot's
// offset from the anchor reference point. World space is screen pixels, origin bottom-left,
// y up. A rectangle whose parent has none is placed in the screen; a root canvas drives its own.
class RectTransform : public TrackedComponent {
public:
    using Kind = RectTransform;
    static inline const uint32_t KIND_BIT = NewKindBit();
    RectTransform() { AddKind(KIND_BIT); }

    enum class Axis { Horizontal = 0, Vertical = 1 };

    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition;
    Vector2 sizeDelta{100.f, 100.f};
    Vector3 localScale{1.f, 1.f, 1.f};
    float localRotationZ = 0.f; // degrees, counter-clockwise
    // Degrees about the vertical axis, drawn as seen head-on: the width shrinks with the cosine
    // and past 90 the picture shows mirrored.
    float localRotationY = 0.f;

    // The rectangle in its own space, relative to the pivot.
    Rect rect() const;
    Vector2 Size() const { return rect().size(); }
    // Sets sizeDelta so that the size along `axis` becomes `size` with the present anchors.
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // The pivot's position in the parent's space; setting it moves anchoredPosition.
    Vector2 localPosition() const;
    void SetLocalPosition(Vector2 position);
    // The z angle normalised to 0..360.
    float LocalEulerZ() const;

    RectTransform* ParentRect() const;
    // The parent's rectangle in the parent's space (the screen when there is no parent rectangle).
    Rect ParentRectInParentSpace() const;
    Canvas* RootCanvas() const;

    Affine2 LocalMatrix() const;
    Affine2 LocalToWorld() const;
    // Bottom-left, top-left, top-right, bottom-right, in screen pixels.
    std::array<Vector2, 4> GetWorldCorners() const;
    // The smallest screen rectangle holding the corners.
    Rect WorldBounds() const;
    // A screen point in this rectangle's space (relative to the pivot); none when the
    // rectangle is collapsed (a zero scale).
    std::optional<Vector2> ScreenPointToLocalPoint(Vector2 screenPoint) const;
    bool ContainsScreenPoint(Vector2 screenPoint) const;

    // The rectangle on `object`, added when missing.
    static RectTransform* Ensure(Object& object);

    struct Placement {
        Vector2 size;
        Affine2 local;
        // The rectangle in its own space, relative to the pivot.
        Rect rect;
    };
    // The placement within a known parent rectangle (what ParentRectInParentSpace returns): a
    // walk down the tree places each rectangle once, instead of climbing to the root for each.
    Placement PlaceIn(const Rect& parentRect) const;

    uint64_t Settings() const override {
        return SettingsHash()
            .Add(anchorMin)
            .Add(anchorMax)
            .Add(pivot)
            .Add(anchoredPosition)
            .Add(sizeDelta)
            .Add(localScale)
            .Add(localRotationZ)
            .Add(localRotationY)
            .Value();
    }
    // Layout reads sizes, never scale or rotation; a position only where a group places it.
    uint64_t LayoutSettings() const override;

private:
    Placement Place() const;
};

} // namespace Runtime
