#pragma once

#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Render/Texture2D.h"
#include "Runtime/Task.h"
#include "Runtime/UI/Rect.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Runtime {
class Button;
class Object;
class RawImage;
class RectTransform;
} // namespace Runtime

namespace Zove::UI::Components {

class CropAreaHandler;

// Picks a photo from the gallery, lets the user choose a square of it, and uploads that square
// as a avatarSize x avatarSize JPEG (quality 90) as the account's avatar.
class AvatarSelection : public Runtime::Component {
public:
    static constexpr int JPEG_QUALITY = 90;
    static constexpr const char* AVATAR_PATH = "/api/v1/user/avatar";

    Runtime::WeakRef<Runtime::Button> selectPhotoButton;
    Runtime::WeakRef<Runtime::RawImage> avatarPreview;
    Runtime::WeakRef<Runtime::Object> cropCanvas;
    Runtime::WeakRef<Runtime::RawImage> cropImagePreview;
    Runtime::WeakRef<Runtime::RectTransform> cropArea;
    Runtime::WeakRef<Runtime::Button> confirmCropButton;
    Runtime::WeakRef<Runtime::Button> cancelCropButton;
    int32_t avatarSize = 100;
    std::shared_ptr<Runtime::Texture2D> selectedImage;
    std::shared_ptr<Runtime::Texture2D> textureResult;
    Runtime::WeakRef<Runtime::RectTransform> cropImageRectTransform;
    Runtime::WeakRef<CropAreaHandler> cropAreaHandler;

    void SelectPhotoFromGallery();
    void ConfirmCrop();
    void CancelCrop();
    void PickImage();
    void ShowCropInterface(const std::shared_ptr<Runtime::Texture2D>& image);
    void FitImageToScreen(const Runtime::Texture2D& image);
    // In the photo's pixels, from its bottom-left corner; none without a photo or square.
    std::optional<Runtime::Rect> CalculateCropRect() const;
    static std::shared_ptr<Runtime::Texture2D> CropTexture(const Runtime::Texture2D& image,
                                                           Runtime::Rect rect);
    static std::shared_ptr<Runtime::Texture2D> ResizeTextureWithBilinear(const Runtime::Texture2D& source,
                                                                         int targetWidth, int targetHeight);
    static std::shared_ptr<Runtime::Texture2D> ResizeTexture(const Runtime::Texture2D& source,
                                                             int targetWidth, int targetHeight);
    Runtime::Task<> PutAvatar();
    Runtime::RectTransform* GetCropImageRectTransform() const { return cropImageRectTransform.Get(); }
    Runtime::RectTransform* GetCropCanvasRectTransform() const;

    void Start() override;
};

} // namespace Zove::UI::Components
