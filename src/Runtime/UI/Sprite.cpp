/*
 * Builds sprites from a texture, a cut, a pivot and a border. FromAsset decodes the picture, fills
 * in defaults for settings the asset leaves out and hands over to Create, which keeps the cut
 * inside the texture and the border free of negative widths. Both return null when there is no
 * texture.
 */
#include "Runtime/UI/Sprite.h"

#include "Runtime/Bundles/Asset.h"
#include "Runtime/Log.h"

#include <algorithm>

namespace Runtime {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, std::optional<Rect> rect,
                                       Vector2 pivot, std::array<float, 4> border) {
    if (!texture)
        return nullptr;
    auto sprite = std::make_shared<Sprite>();
    const float w = static_cast<float>(texture->Width()), h = static_cast<float>(texture->Height());
    Rect r = rect.value_or(Rect{0, 0, w, h});
    // The origin is clamped before the size, whose limit depends on it: in a texture 100 wide, x
    // 80 with width 50 ends up with width 20.
    r.x = std::clamp(r.x, 0.f, w);
    r.y = std::clamp(r.y, 0.f, h);
    r.width = std::clamp(r.width, 0.f, w - r.x);
    r.height = std::clamp(r.height, 0.f, h - r.y);
    sprite->_texture = std::move(texture);
    sprite->_rect = r;
    sprite->_pivot = pivot;
    for (auto& b : border)
        b = std::max(0.f, b);
    sprite->_border = border;
    return sprite;
}

std::shared_ptr<Sprite> Sprite::FromAsset(const Asset& asset) {
    auto texture = Texture2D::Decode(asset.Bytes());
    if (!texture) {
        Log::Warning("[Sprite] picture of sprite '" + asset.Name() + "' could not be read");
        return nullptr;
    }
    const auto& meta = asset.Sprite();
    std::optional<Rect> cut;
    if (meta.rect)
        cut = Rect{(*meta.rect)[0], (*meta.rect)[1], (*meta.rect)[2], (*meta.rect)[3]};
    const Vector2 pivot = meta.pivot ? Vector2{(*meta.pivot)[0], (*meta.pivot)[1]} : Vector2{0.5f, 0.5f};
    auto sprite = Create(std::move(texture), cut, pivot, meta.border.value_or(std::array<float, 4>{}));
    if (sprite)
        sprite->name = asset.Name();
    return sprite;
}

// Needs a texture of non-zero size; a Sprite constructed without Create has none to divide by.
Rect Sprite::UV() const {
    const float w = static_cast<float>(_texture->Width()), h = static_cast<float>(_texture->Height());
    return {_rect.x / w, _rect.y / h, _rect.width / w, _rect.height / h};
}

} // namespace Runtime
