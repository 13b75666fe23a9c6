#pragma once

#include "Runtime/Math.h"
#include "Runtime/UI/Color.h"
#include "Runtime/UI/TrackedComponent.h"

#include <optional>

namespace Runtime {

class DrawBuilder;
class RectTransform;

// Something drawn in a UI rectangle: a tint colour, and whether pointer rays stop at it.
// Rays test the rectangle (clipped by the masks above), never the alpha, so a transparent
// graphic still takes taps.
class Graphic : public TrackedComponent {
public:
    using Kind = Graphic;
    static inline const uint32_t KIND_BIT = NewKindBit();
    Graphic() { AddKind(KIND_BIT); }

    Color color = Color::White();
    bool raycastTarget = true;

    RectTransform* rectTransform() const;

    // Whether a screen point hits this graphic's rectangle inside every mask above it.
    virtual bool Raycast(Vector2 screenPoint) const;
    // Emits the geometry in the object's rectangle space.
    virtual void Populate(DrawBuilder& builder) const = 0;
    // The size the content asks for along an axis (0 width, 1 height), for layout; none when
    // it has no opinion.
    virtual std::optional<float> PreferredSize(int /*axis*/) const { return std::nullopt; }

    // A subclass adds what its Populate reads to the colour watched here.
    uint64_t Settings() const override { return SettingsHash().Add(color).Value(); }

protected:
    void Awake() override;
};

} // namespace Runtime
