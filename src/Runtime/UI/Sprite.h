#pragma once

#include "Runtime/Math.h"
#include "Runtime/Render/Texture2D.h"
#include "Runtime/UI/Rect.h"

#include <array>
#include <memory>
#include <string>

namespace Runtime {

class Asset;

// A rectangle of a texture to show in an Image: its cut (pixels, from the bottom-left), its
// 9-slice border (left, bottom, right, top, in pixels) and its pivot (0..1).
class Sprite {
public:
    // The whole texture when no cut is given; the cut is held inside the texture.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, std::optional<Rect> rect = {},
                                          Vector2 pivot = {0.5f, 0.5f}, std::array<float, 4> border = {});
    // Decodes a sprite asset of a bundle (with its index's cut, border and pivot); none when the
    // picture cannot be read.
    static std::shared_ptr<Sprite> FromAsset(const Asset& asset);

    const std::shared_ptr<Texture2D>& texture() const { return _texture; }
    const Rect& rect() const { return _rect; }
    const std::array<float, 4>& border() const { return _border; }
    Vector2 pivot() const { return _pivot; }
    // The cut in texture coordinates (0..1).
    Rect UV() const;
    bool HasBorder() const { return _border[0] > 0 || _border[1] > 0 || _border[2] > 0 || _border[3] > 0; }

    std::string name;

private:
    std::shared_ptr<Texture2D> _texture;
    Rect _rect;
    Vector2 _pivot;
    std::array<float, 4> _border{};
};

} // namespace Runtime
