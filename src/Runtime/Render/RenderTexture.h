#pragma once

#include "Runtime/Render/Texture2D.h"

namespace Runtime {

// A picture that others draw into (video frames, crops): a texture whose pixels come from
// scaled copies of other textures. Reading it back is reading its pixels.
class RenderTexture : public Texture2D {
public:
    using Texture2D::Texture2D;

    // Scales the cut `sourceUV` (0..1, from the bottom-left) of `source` over the whole target,
    // with the source's filter, and applies.
    void Blit(const Texture2D& source, Rect sourceUV = {0, 0, 1, 1});
    void Clear(Color32 c) {
        Fill(c);
        Apply();
    }
};

} // namespace Runtime
