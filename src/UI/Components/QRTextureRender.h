#pragma once

#include "Platform/Qr/QrMatrix.h"
#include "Runtime/Render/Texture2D.h"

#include <memory>

namespace Zove::UI::Components {

// Turns an encoded symbol into a black-and-white texture, upright: the symbol's top row is the
// texture's top row (textures keep their bottom row first).
class QRTextureRender {
public:
    static std::shared_ptr<Runtime::Texture2D> Render(const Platform::QrMatrix& matrix);
};

} // namespace Zove::UI::Components
