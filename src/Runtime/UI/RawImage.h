#pragma once

#include "Runtime/Render/Texture2D.h"
#include "Runtime/UI/Graphic.h"
#include "Runtime/UI/Rect.h"

#include <memory>

namespace Runtime {

// A texture view: the part `uvRect` (0..1, from the bottom-left) of a texture stretched over
// the rectangle. Video frames, QR codes and photos are shown this way.
class RawImage : public Graphic {
public:
    std::shared_ptr<Texture2D> texture;
    Rect uvRect{0, 0, 1, 1};

    // Sizes the rectangle to the texture's pixels (the visible part of them).
    void SetNativeSize();

    void Populate(DrawBuilder& builder) const override;
    std::optional<float> PreferredSize(int axis) const override;

    // Another texture is a change; one written in place is noticed through its version.
    uint64_t Settings() const override {
        return SettingsHash().Add(Graphic::Settings()).Add(texture).Add(uvRect).Value();
    }
};

} // namespace Runtime
