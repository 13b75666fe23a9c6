#pragma once

#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Math.h"
#include "Runtime/UI/Events/EventHandlers.h"
#include "Runtime/UI/Rect.h"

namespace Runtime {
class RectTransform;
}

namespace Zove::UI::Components {

class AvatarSelection;

// Moves the crop square by dragging and sizes it by a pinch (or the mouse wheel), always inside
// the photo and never smaller than half the photo's shorter side.
class CropAreaHandler : public Runtime::Component,
                        public Runtime::IPointerDownHandler,
                        public Runtime::IBeginDragHandler,
                        public Runtime::IDragHandler,
                        public Runtime::IEndDragHandler {
public:
    Runtime::WeakRef<AvatarSelection> avatarSelection;
    Runtime::WeakRef<Runtime::RectTransform> cropArea;
    Runtime::WeakRef<Runtime::RectTransform> cropImageRectTransform;
    Runtime::Vector2 lastPointerPosition;
    Runtime::Vector2 dragStartPosition;
    float MIN_CROP_SIZE = 50.f;
    bool isScaling = false;

    void Initialize(AvatarSelection& owner, Runtime::RectTransform& photo);
    void ResetCropArea();
    void ConstrainCropArea();
    void ResizeCropArea(float deltaSize);
    // The square's world rectangle.
    Runtime::Rect GetCropRect() const;

    void OnPointerDown(Runtime::PointerEventData& data) override;
    void OnBeginDrag(Runtime::PointerEventData& data) override;
    void OnDrag(Runtime::PointerEventData& data) override;
    void OnEndDrag(Runtime::PointerEventData& data) override;
    void Update() override;
};

} // namespace Zove::UI::Components
