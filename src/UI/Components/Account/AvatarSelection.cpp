/*
 * Takes a photo from the gallery to an uploaded avatar. Picking loads the file into selectedImage
 * and opens the crop canvas, where the photo is fitted to the screen and CropAreaHandler moves the
 * square over it. Confirming maps the square's world corners back to photo pixels, cuts out and
 * scales that part into textureResult, and starts the upload. The session's avatar address changes
 * only once the server has answered with one. Start must run first, since it finds the photo's
 * rectangle and attaches the handler that the later steps use.
 */
#include "UI/Components/Account/AvatarSelection.h"

#include "Managers/DataBase/JsonRecord.h"
#include "Managers/DataBase/PageRecords.h"
#include "Network/NetworkCtrl.h"
#include "Network/ReplyEnvelope.h"
#include "Network/ResponseCodeHandler.h"
#include "Platform/Gallery/Gallery.h"
#include "Platform/Http/HttpForm.h"
#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/Render/RenderTexture.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/RawImage.h"
#include "Runtime/UI/RectTransform.h"
#include "Session/DataManager.h"
#include "UI/Components/Account/CropAreaHandler.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Components/ToastUI.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Zove::UI::Components {

namespace {

const Runtime::Logger kLog("AvatarSelection");

float Hold01(float v) {
    return std::clamp(v, 0.f, 1.f);
}

// Hides the busy overlay however the upload ends.
struct HideLoadingAtEnd {
    ~HideLoadingAtEnd() { LoadingUI::Hide(); }
};

} // namespace

void AvatarSelection::Start() {
    if (auto* b = selectPhotoButton.Get())
        b->onClick.AddListener(Guard([this] { SelectPhotoFromGallery(); }));
    if (auto* b = confirmCropButton.Get())
        b->onClick.AddListener(Guard([this] { ConfirmCrop(); }));
    if (auto* b = cancelCropButton.Get())
        b->onClick.AddListener(Guard([this] { CancelCrop(); }));
    if (auto* canvas = cropCanvas.Get())
        canvas->SetActive(false);
    // The photo's rectangle is looked up before the crop square is set up, because the handler is
    // initialized with it and stays unattached without it.
    if (auto* preview = cropImagePreview.Get())
        if (auto* rect = preview->GetObject().GetComponent<Runtime::RectTransform>())
            cropImageRectTransform = rect->WeakAs<Runtime::RectTransform>();
    if (auto* square = cropArea.Get(); square && cropImageRectTransform) {
        auto* handler = square->GetObject().GetComponent<CropAreaHandler>();
        // A handler already placed on the square is reused, so that two of them do not answer the
        // same drag.
        if (!handler)
            handler = square->GetObject().AddComponent<CropAreaHandler>();
        handler->Initialize(*this, *cropImageRectTransform);
        cropAreaHandler = handler->WeakAs<CropAreaHandler>();
    }
}

Runtime::RectTransform* AvatarSelection::GetCropCanvasRectTransform() const {
    auto* canvas = cropCanvas.Get();
    return canvas ? canvas->GetComponent<Runtime::RectTransform>() : nullptr;
}

void AvatarSelection::SelectPhotoFromGallery() {
    auto& gallery = Platform::Gallery::Instance();
    if (gallery.HasReadPermission()) {
        PickImage();
        return;
    }
    // Picking continues inside the callback because the user's answer arrives later; a refusal is
    // only logged.
    gallery.RequestReadPermission(Guard([this](bool granted) {
        if (granted)
            PickImage();
        else
            Runtime::Log::Warning("没有获得相册访问权限");
    }));
}

void AvatarSelection::PickImage() {
    Platform::Gallery::Instance().PickImage(
        "选择一张图片", "image/*", Guard([this](std::optional<std::string> path) {
            // No path means nothing was picked, and the earlier photo, if any, stays selected.
            if (!path)
                return;
            auto image = Platform::Gallery::LoadImageAtPath(*path, Runtime::Texture2D::MAX_TEXTURE_SIZE);
            if (!image) {
                Runtime::Log::Error("无法加载选定的图片");
                return;
            }
            selectedImage = std::move(image);
            ShowCropInterface(selectedImage);
        }));
}

void AvatarSelection::ShowCropInterface(const std::shared_ptr<Runtime::Texture2D>& image) {
    auto* canvas = cropCanvas.Get();
    auto* preview = cropImagePreview.Get();
    if (!canvas || !preview || !image)
        return;
    // The order matters: FitImageToScreen sets the photo's size, and ResetCropArea then derives
    // the square and its smallest size from it. Reversed, the square would be measured against the
    // previous photo.
    preview->texture = image;
    canvas->SetActive(true);
    FitImageToScreen(*image);
    if (auto* handler = cropAreaHandler.Get())
        handler->ResetCropArea();
}

void AvatarSelection::FitImageToScreen(const Runtime::Texture2D& image) {
    auto* screen = GetCropCanvasRectTransform();
    auto* photo = cropImageRectTransform.Get();
    if (!screen || !photo)
        return;
    // The photo may take 90% of the canvas width and 70% of its height, keeps its proportions and
    // is not enlarged beyond one unit per pixel. On a 1080 x 1920 canvas the limits are 972 x
    // 1344: a 4000 x 3000 photo becomes 972 x 729, while a 3000 x 4000 one first gets 1008 x 1344,
    // is too wide, and ends at 972 x 1296.
    const float maxW = 0.9f * screen->Size().x;
    const float maxH = 0.7f * screen->Size().y;
    const float iw = static_cast<float>(image.Width());
    const float ih = static_cast<float>(image.Height());
    const float a = iw / ih;
    float w, h;
    if (a > 1.f) {
        w = std::min(maxW, iw);
        h = w / a;
        if (h > maxH) {
            h = maxH;
            w = maxH * a;
        }
    } else {
        h = std::min(maxH, ih);
        w = a * h;
        if (w > maxW) {
            w = maxW;
            h = maxW / a;
        }
    }
    photo->sizeDelta = {w, h};
}

std::optional<Runtime::Rect> AvatarSelection::CalculateCropRect() const {
    auto* photo = cropImageRectTransform.Get();
    auto* square = cropArea.Get();
    if (!photo || !square || !selectedImage)
        return std::nullopt;
    // Corner 0 is the bottom left and corner 2 the top right. Comparing both rectangles in world
    // space makes the result independent of the scale at which the photo is shown.
    const auto p = photo->GetWorldCorners();
    const auto c = square->GetWorldCorners();
    const auto fraction = [](float v, float lo, float hi) {
        // A photo with no extent would divide by zero; 0 on both sides gives an empty rectangle
        // instead, which ConfirmCrop treats as a cancel.
        return lo == hi ? 0.f : Hold01((v - lo) / (hi - lo));
    };
    // If the photo spans x from 100 to 500 and the square 200 to 400, L is 0.25 and R is 0.75, so
    // a 2000 pixel wide photo gives x = 500 and a width of 1000.
    const float L = fraction(c[0].x, p[0].x, p[2].x), R = fraction(c[2].x, p[0].x, p[2].x);
    const float B = fraction(c[0].y, p[0].y, p[2].y), T = fraction(c[2].y, p[0].y, p[2].y);
    const float tw = static_cast<float>(selectedImage->Width()),
                th = static_cast<float>(selectedImage->Height());
    float x = std::nearbyint(L * tw), y = std::nearbyint(B * th);
    float w = std::nearbyint((R - L) * tw), h = std::nearbyint((T - B) * th);
    x = std::clamp(x, 0.f, tw);
    y = std::clamp(y, 0.f, th);
    // Start and size are rounded separately and can add up to one pixel too many: in an 11 pixel
    // wide photo 3.5 becomes 4 and 7.5 becomes 8, so the width is cut to 7. CropTexture would
    // otherwise refuse the rectangle.
    w = std::clamp(w, 0.f, tw - x);
    h = std::clamp(h, 0.f, th - y);
    return Runtime::Rect{x, y, w, h};
}

std::shared_ptr<Runtime::Texture2D> AvatarSelection::CropTexture(const Runtime::Texture2D& image,
                                                                 Runtime::Rect rect) {
    const int x = static_cast<int>(std::nearbyint(rect.x)), y = static_cast<int>(std::nearbyint(rect.y));
    // Rounding can leave width and height a pixel apart, so the shorter one is used for both: 1000
    // x 998 gives a 998 pixel square from the same bottom-left corner.
    const int side = static_cast<int>(std::min(std::nearbyint(rect.width), std::nearbyint(rect.height)));
    if (side <= 0 || x < 0 || y < 0 || x + side > image.Width() || y + side > image.Height())
        return nullptr;
    auto crop = std::make_shared<Runtime::Texture2D>(side, side);
    crop->SetPixels32(image.GetPixels32(x, y, side, side));
    crop->Apply();
    return crop;
}

std::shared_ptr<Runtime::Texture2D> AvatarSelection::ResizeTextureWithBilinear(const Runtime::Texture2D& src,
                                                                               int tw, int th) {
    auto out = std::make_shared<Runtime::Texture2D>(tw, th);
    const int sw = src.Width(), sh = src.Height();
    std::vector<Runtime::Color32> pixels(static_cast<size_t>(tw) * th);
    for (int i = 0; i < th; ++i) {
        // Maps each target row to a source position. From 50 to 100 rows the last one, 99, lands
        // on 49.5, where y0 is 49 and y1 is held at 49 too, so the edge row is repeated instead of
        // read past.
        const float fy = static_cast<float>(sh) / static_cast<float>(th) * static_cast<float>(i);
        const int y0 = static_cast<int>(std::floor(fy)), y1 = std::min(y0 + 1, sh - 1);
        const float ty = fy - static_cast<float>(y0);
        for (int j = 0; j < tw; ++j) {
            const float fx = static_cast<float>(sw) / static_cast<float>(tw) * static_cast<float>(j);
            const int x0 = static_cast<int>(std::floor(fx)), x1 = std::min(x0 + 1, sw - 1);
            const float tx = fx - static_cast<float>(x0);
            const auto c00 = src.GetPixel(x0, y0), c10 = src.GetPixel(x1, y0), c01 = src.GetPixel(x0, y1),
                       c11 = src.GetPixel(x1, y1);
            const auto mix = [&](float a, float b, float c, float d) {
                // The four weights add up to 1; a and b are the left and right pixels of row y0, c
                // and d those of row y1.
                return a * (1 - tx) * (1 - ty) + b * tx * (1 - ty) + c * (1 - tx) * ty + d * tx * ty;
            };
            pixels[static_cast<size_t>(i) * tw + j] =
                Runtime::Color32::From({mix(c00.r, c10.r, c01.r, c11.r), mix(c00.g, c10.g, c01.g, c11.g),
                                        mix(c00.b, c10.b, c01.b, c11.b), mix(c00.a, c10.a, c01.a, c11.a)});
        }
    }
    out->SetPixels32(pixels);
    out->Apply();
    return out;
}

std::shared_ptr<Runtime::Texture2D> AvatarSelection::ResizeTexture(const Runtime::Texture2D& src, int tw,
                                                                   int th) {
    // The render-target path: the crop drawn, filtered, into a target of the avatar's size.
    Runtime::RenderTexture target(tw, th);
    target.Blit(src);
    auto out = std::make_shared<Runtime::Texture2D>(tw, th);
    // The target's row order is passed along so that the pixels are stored the right way up.
    out->SetPixels32(target.GetPixels32(), target.Order());
    out->Apply();
    return out;
}

void AvatarSelection::CancelCrop() {
    if (auto* canvas = cropCanvas.Get())
        canvas->SetActive(false);
    kLog.Info("取消裁剪");
}

void AvatarSelection::ConfirmCrop() {
    // Each failed check leaves through CancelCrop, so the canvas closes and neither textureResult
    // nor the preview is touched.
    if (!selectedImage || !cropArea || !cropImageRectTransform) {
        CancelCrop();
        return;
    }
    const auto rect = CalculateCropRect();
    if (!rect || rect->width <= 0 || rect->height <= 0) {
        CancelCrop();
        return;
    }
    auto crop = CropTexture(*selectedImage, *rect);
    if (!crop) {
        CancelCrop();
        return;
    }
    // A crop below avatarSize is enlarged by the bilinear code, and one of equal or larger size is
    // drawn through the render target. With avatarSize 100, an 80 pixel crop takes the first way
    // and a 100 pixel crop the second.
    textureResult = crop->Width() < avatarSize || crop->Height() < avatarSize
                        ? ResizeTextureWithBilinear(*crop, avatarSize, avatarSize)
                        : ResizeTexture(*crop, avatarSize, avatarSize);
    if (auto* preview = avatarPreview.Get()) {
        preview->texture = textureResult;
        preview->GetObject().SetActive(true);
    }
    if (auto* canvas = cropCanvas.Get())
        canvas->SetActive(false);
    kLog.Info("头像裁剪完成，尺寸: {}x{}", avatarSize, avatarSize);
    StartRoutine(PutAvatar());
}

Runtime::Task<> AvatarSelection::PutAvatar() {
    using Managers::ImageResponse;
    LoadingUI::Show();
    // Declared right after Show so that each co_return below, and the normal end, takes the
    // overlay down again.
    HideLoadingAtEnd hide;
    if (!textureResult)
        co_return;
    const auto jpeg = textureResult->EncodeToJPG(JPEG_QUALITY);
    Platform::HttpForm form;
    // The string is built from a begin and end pair because JPEG data contains zero bytes, at
    // which a C string would stop.
    form.AddBinaryData("file", std::string(jpeg.begin(), jpeg.end()), "avatar.jpg", "image/jpeg");
    auto* cloud = Network::NetworkCtrl::Instance();
    if (!cloud)
        co_return;
    auto reply = co_await cloud->PutForm<ImageResponse>(AVATAR_PATH, form);
    Network::ResponseCodeHandler::HandleResponse<ImageResponse>(
        reply,
        [](const ImageResponse& record) {
            // A code that is not a number is no success either, and only an address is stored.
            if (record.code &&
                Network::ReplyEnvelope::ParseCodeText(*record.code) != Network::ReplyEnvelope::SUCCESS_CODE) {
                ToastUI::ShowText(*record.code);
                return;
            }
            if (!record.message || record.message->empty()) {
                kLog.Warning("the reply carries no avatar address");
                return;
            }
            if (auto* session = Managers::DataManager::Instance())
                session->userInfo.avatar = record.message;
        },
        [](int code, const std::string&) { ToastUI::ShowText(std::to_string(code)); });
}

} // namespace Zove::UI::Components
