/*
 * Encodes a text to a matrix, renders it in black and white, recolours it and shows the result in
 * a raw image. Generate keeps the latest texture in currentTexture, which the view shares and
 * SaveToGallery writes out as PNG, so a save needs an earlier successful Generate. Clear drops
 * both references.
 */
#include "UI/Components/QRCodeGenerator.h"

#include "Platform/Gallery/Gallery.h"
#include "Platform/Qr/QrEncoder.h"
#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/UI/RawImage.h"
#include "Runtime/UI/RectTransform.h"
#include "UI/Components/QRTextureRender.h"
#include "UI/Components/ToastUI.h"

#include <algorithm>

namespace Zove::UI::Components {

namespace {
const Runtime::Logger kLog("QRCodeGenerator");
}

std::shared_ptr<Runtime::Texture2D> QRCodeGenerator::GenerateQRCodeTexture(const std::string& content,
                                                                           int width, int height) const {
    auto encoded = Platform::QrEncoder::Encode(content, {width, height, margin});
    if (!encoded.matrix) {
        kLog.Error("生成二维码失败: {}", encoded.error);
        return nullptr;
    }
    auto texture = QRTextureRender::Render(*encoded.matrix);
    ApplyColors(*texture, foregroundColor, backgroundColor);
    return texture;
}

void QRCodeGenerator::ApplyColors(Runtime::Texture2D& texture, Runtime::Color foreground,
                                  Runtime::Color background) {
    const auto fg = Runtime::Color32::From(foreground);
    const auto bg = Runtime::Color32::From(background);
    std::vector<Runtime::Color32> pixels = texture.GetPixels32();
    // Only red is tested, so the input must be the black-and-white render: with a pure red
    // foreground, a second pass would turn the foreground into background.
    for (auto& p : pixels)
        p = p.r >= 128 ? bg : fg;
    texture.SetPixels32(pixels);
    texture.Apply();
}

void QRCodeGenerator::Generate(const std::string& content) {
    if (content.empty()) {
        kLog.Warning("内容为空，无法生成二维码");
        return;
    }
    auto texture = GenerateQRCodeTexture(content, textureSize, textureSize);
    // A failed encoding leaves the previous code in place, both shown and ready to save.
    if (!texture)
        return;
    currentTexture = std::move(texture);
    if (auto* view = qrCodeImage.Get()) {
        view->texture = currentTexture;
        view->SetNativeSize();
        if (auto* rect = view->GetObject().GetComponent<Runtime::RectTransform>()) {
            const auto size = rect->Size();
            // Comes out as the shorter side of the rectangle, which makes the view square: 300 by
            // 280 gives 280. textureSize cancels out but must not be zero.
            const float side =
                std::min(size.x / static_cast<float>(textureSize), size.y / static_cast<float>(textureSize)) *
                static_cast<float>(textureSize);
            rect->SetSizeWithCurrentAnchors(Runtime::RectTransform::Axis::Horizontal, side);
            rect->SetSizeWithCurrentAnchors(Runtime::RectTransform::Axis::Vertical, side);
        }
    }
    kLog.Info("二维码生成成功: {}", content);
}

bool QRCodeGenerator::SaveToGallery(const std::string& filename) {
    if (!currentTexture) {
        kLog.Warning("没有可保存的二维码");
        return false;
    }
    // The name comes from a template, and templates arrive in downloaded bundles.
    if (!Platform::Gallery::IsPlainName(filename)) {
        kLog.Error("保存二维码失败: the file name is not a plain name");
        return false;
    }
    const auto png = currentTexture->EncodeToPNG();
    // Empty PNG data counts as a failure and is not handed to the gallery.
    if (png.empty() || !Platform::Gallery::SaveImage(png, "", filename + ".png")) {
        kLog.Error("保存二维码失败: the file could not be written");
        return false;
    }
    ToastUI::ShowText("二维码已保存到相册");
    return true;
}

void QRCodeGenerator::Clear() {
    // A caller that copied the pointer from GetCurrentTexture still keeps the texture alive.
    currentTexture.reset();
    if (auto* view = qrCodeImage.Get())
        view->texture.reset();
}

} // namespace Zove::UI::Components
