#pragma once

#include "Runtime/UI/Graphic.h"
#include "Runtime/UI/Sprite.h"

#include <memory>

namespace Runtime {

// A sprite (or, without one, a plain colour) in the rectangle.
//  Simple: stretched over the rectangle.
//  Sliced: 9-slice by the sprite's border; corners keep their size (shrunk together when the
//          rectangle is smaller than the borders).
//  Filled: only fillAmount (0..1) of it shows. Horizontal (origin 0 left, 1 right), Vertical
//          (0 bottom, 1 top), Radial360 (origin 0 bottom, 1 right, 2 top, 3 left; clockwise or
//          not). The fill is drawn only; rays still hit the whole rectangle.
class Image : public Graphic {
public:
    using Kind = Image;
    static inline const uint32_t KIND_BIT = NewKindBit();
    Image() { AddKind(KIND_BIT); }

    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };

    std::shared_ptr<Sprite> sprite;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    float fillAmount = 1.f;
    int fillOrigin = 0;
    bool fillClockwise = true;

    // Sizes the rectangle to the sprite's pixels.
    void SetNativeSize();

    void Populate(DrawBuilder& builder) const override;
    // The sprite's pixel size.
    std::optional<float> PreferredSize(int axis) const override;

    uint64_t Settings() const override {
        // Textures written in place are noticed by the drawing through Texture2D::AppliedCount.
        return SettingsHash()
            .Add(Graphic::Settings())
            .Add(sprite)
            .Add(type)
            .Add(fillMethod)
            .Add(fillAmount)
            .Add(fillOrigin)
            .Add(fillClockwise)
            .Value();
    }

private:
    void PopulateSliced(DrawBuilder& builder, const Rect& r) const;
    void PopulateFilled(DrawBuilder& builder, const Rect& r) const;
    void PopulateRadial(DrawBuilder& builder, const Rect& r, float amount) const;
};

} // namespace Runtime
