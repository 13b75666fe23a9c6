#pragma once

#include "Runtime/Lifetime.h"
#include "Runtime/UI/Events/UIEvent.h"
#include "Runtime/UI/Selectable.h"

namespace Runtime {

class RectTransform;

// A value between minValue and maxValue, set by code or by the user pressing the track or
// dragging the handle. The fill rectangle stretches to the value and the handle sits at it,
// both by their anchors inside their parents.
class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Direction direction = Direction::LeftToRight;
    float minValue = 0.f;
    float maxValue = 1.f;
    bool wholeNumbers = false;
    UIEvent<float> onValueChanged;

    float Value() const { return _value; }
    // Clamped (and rounded for whole numbers); raises onValueChanged only on a change.
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    float NormalizedValue() const;
    void SetNormalizedValue(float normalized);

    void SetFillRect(RectTransform* fill);
    void SetHandleRect(RectTransform* handle);
    // Refits the fill and the handle after the range changed.
    void UpdateVisuals();

    void OnPointerDown(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnInitializePotentialDrag(PointerEventData& data) override;

private:
    float Clamp(float value) const;
    void Set(float value, bool notify);
    // The rectangle the pointer is measured in: the handle's parent, else the fill's, else own.
    RectTransform* TrackRect() const;
    void FollowPointer(Vector2 screen);
    int Axis() const;
    bool Reversed() const;

    float _value = 0.f;
    WeakRef<RectTransform> _fill;
    WeakRef<RectTransform> _handle;
    // Where on the handle it was grabbed, so that grabbing it does not make it jump.
    Vector2 _grabOffset;
};

} // namespace Runtime
