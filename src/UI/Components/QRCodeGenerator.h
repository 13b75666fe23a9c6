#pragma once

#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Render/Texture2D.h"
#include "Runtime/UI/Color.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Runtime {
class RawImage;
}

namespace Zove::UI::Components {

// A QR code of a text, shown in a texture view and saved as a PNG into the pictures folder.
// UTF-8, level M, a quiet zone of `margin` modules, drawn upright.
class QRCodeGenerator : public Runtime::Component {
public:
    Runtime::WeakRef<Runtime::RawImage> qrCodeImage;
    int32_t textureSize = 256;
    Runtime::Color foregroundColor{0, 0, 0, 1};
    Runtime::Color backgroundColor{1, 1, 1, 1};
    int32_t margin = 2;

    void Generate(const std::string& content);
    // The caller owns the result; none (logged) when the text cannot be encoded.
    std::shared_ptr<Runtime::Texture2D> GenerateQRCodeTexture(const std::string& content, int width,
                                                              int height) const;
    void GenerateUserQRCode(const std::string& userId) { Generate("USER:" + userId); }
    void GenerateDeviceShareQRCode(const std::string& deviceId, const std::string& userId) {
        Generate("DEVICE:" + deviceId + ":" + userId);
    }
    static void ApplyColors(Runtime::Texture2D& texture, Runtime::Color foreground,
                            Runtime::Color background);
    // `filename` must be a plain name; the file is filename + ".png" in the pictures folder.
    // False (logged) when nothing was written.
    bool SaveToGallery(const std::string& filename);
    const std::shared_ptr<Runtime::Texture2D>& GetCurrentTexture() const { return currentTexture; }
    void Clear();

    void OnDestroy() override { Clear(); }

private:
    std::shared_ptr<Runtime::Texture2D> currentTexture;
};

} // namespace Zove::UI::Components
