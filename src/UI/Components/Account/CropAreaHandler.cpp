/*
 * Keeps the crop square in step with the user's fingers or mouse. Drag events shift it by the
 * pointer's movement since the last event, while Update watches for a pinch or wheel turn and
 * resizes it; isScaling is shared between the two so that a pinch does not also drag. Both ways
 * end in ConstrainCropArea, which brings the square back over the photo. Initialize must come
 * first, and ResetCropArea after each change of the photo's size.
 */
#include "UI/Components/Account/CropAreaHandler.h"

#include "Runtime/Input.h"
#include "Runtime/Object.h"
#include "Runtime/UI/Events/PointerEventData.h"
#include "Runtime/UI/RectTransform.h"
#include "UI/Components/Account/AvatarSelection.h"

#include <algorithm>

namespace Zove::UI::Components {

namespace {

float Hold(float v, float lo, float hi) {
    // If lo exceeds hi the result is lo, a case in which std::clamp would be undefined.
    return std::max(lo, std::min(v, hi));
}

} // namespace

void CropAreaHandler::Initialize(AvatarSelection& owner, Runtime::RectTransform& photo) {
    avatarSelection = owner.WeakAs<AvatarSelection>();
    cropImageRectTransform = photo.WeakAs<Runtime::RectTransform>();
    // The handler sits on the crop square itself, so its own rectangle is the one to move.
    if (auto* own = GetComponent<Runtime::RectTransform>())
        cropArea = own->WeakAs<Runtime::RectTransform>();
}

void CropAreaHandler::ResetCropArea() {
    auto* square = cropArea.Get();
    auto* photo = cropImageRectTransform.Get();
    if (!square || !photo)
        return;
    const float side = std::min(photo->Size().x, photo->Size().y);
    // The limit follows the photo: at 972 x 729 the square starts at 729 and can shrink to 364.5.
    MIN_CROP_SIZE = side * 0.5f;
    square->sizeDelta = {side, side};
    square->anchoredPosition = {0, 0};
}

void CropAreaHandler::ConstrainCropArea() {
    auto* square = cropArea.Get();
    auto* photo = cropImageRectTransform.Get();
    if (!square || !photo)
        return;
    // Positions count from the photo's centre, so the square may move by half of the spare room
    // each way. A 500 unit square on a 972 x 729 photo gets 236 sideways and 114.5 up or down;
    // with no room left the range is 0 and it stays centred.
    const float hx = std::max(0.f, (photo->Size().x - square->Size().x) / 2);
    const float hy = std::max(0.f, (photo->Size().y - square->Size().y) / 2);
    square->anchoredPosition = {Hold(square->anchoredPosition.x, -hx, hx),
                                Hold(square->anchoredPosition.y, -hy, hy)};
}

void CropAreaHandler::ResizeCropArea(float deltaSize) {
    auto* square = cropArea.Get();
    auto* photo = cropImageRectTransform.Get();
    if (!square || !photo)
        return;
    const float side =
        Hold(square->Size().x + deltaSize, MIN_CROP_SIZE, std::min(photo->Size().x, photo->Size().y));
    square->sizeDelta = {side, side};
    // Growing near an edge can push the square over it, so the position is corrected after the
    // size.
    ConstrainCropArea();
}

Runtime::Rect CropAreaHandler::GetCropRect() const {
    auto* square = cropArea.Get();
    if (!square)
        return {};
    const auto c = square->GetWorldCorners();
    return Runtime::Rect::MinMax(c[0], c[2]);
}

void CropAreaHandler::OnPointerDown(Runtime::PointerEventData& data) {
    if (isScaling)
        return;
    lastPointerPosition = data.position;
    if (auto* square = cropArea.Get())
        dragStartPosition = square->anchoredPosition;
}

void CropAreaHandler::OnBeginDrag(Runtime::PointerEventData& data) {
    if (!isScaling)
        lastPointerPosition = data.position;
}

void CropAreaHandler::OnDrag(Runtime::PointerEventData& data) {
    if (isScaling)
        return;
    if (auto* square = cropArea.Get()) {
        // One screen pixel is one UI unit at the app's logical resolution.
        square->anchoredPosition = square->anchoredPosition + (data.position - lastPointerPosition);
        ConstrainCropArea();
    }
    lastPointerPosition = data.position;
}

void CropAreaHandler::OnEndDrag(Runtime::PointerEventData&) {
    if (!isScaling)
        ConstrainCropArea();
}

void CropAreaHandler::Update() {
    if (Runtime::Input::TouchCount() == 2) {
        isScaling = true;
        const auto t0 = Runtime::Input::GetTouch(0);
        const auto t1 = Runtime::Input::GetTouch(1);
        const float now = (t0.position - t1.position).Length();
        // Taking each finger's movement off its position gives the distance one frame ago. Fingers
        // going from 300 to 340 apart enlarge the square by 20.
        const float before = ((t0.position - t0.deltaPosition) - (t1.position - t1.deltaPosition)).Length();
        ResizeCropArea((now - before) * 0.5f);
    } else if (const float scroll = Runtime::Input::MouseScrollDelta().y; scroll != 0.f) {
        isScaling = true;
        ResizeCropArea(scroll * 10.f);
    } else {
        // Dragging resumes only in a frame with neither a pinch nor a wheel turn.
        isScaling = false;
    }
}

} // namespace Zove::UI::Components
