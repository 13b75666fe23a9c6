/*
 * Draws a texture as one quad, and derives the native and preferred sizes from the part of the
 * texture that uvRect shows.
 */
#include "Runtime/UI/RawImage.h"

#include "Runtime/Render/DrawBuilder.h"
#include "Runtime/UI/RectTransform.h"

#include <cmath>

namespace Runtime {

void RawImage::SetNativeSize() {
    auto* rt = rectTransform();
    if (!rt || !texture)
        return;
    // A 200 by 100 texture with a uvRect 0.5 wide and 1 high becomes 100 by 100; the result is
    // rounded, unlike that of PreferredSize.
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal,
                                  std::round(texture->Width() * uvRect.width));
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical,
                                  std::round(texture->Height() * uvRect.height));
}

void RawImage::Populate(DrawBuilder& builder) const {
    auto* rt = rectTransform();
    if (!rt)
        return;
    builder.AddQuad(builder.Placed(), uvRect, color, texture);
}

std::optional<float> RawImage::PreferredSize(int axis) const {
    if (!texture)
        return std::nullopt;
    return axis == 0 ? texture->Width() * uvRect.width : texture->Height() * uvRect.height;
}

} // namespace Runtime
