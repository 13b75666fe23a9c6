#pragma once

#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/UI/Events/EventHandlers.h"
#include "Runtime/UI/Events/UIEvent.h"
#include "Runtime/UI/Rect.h"

namespace Runtime {

class RectTransform;

// A viewport onto a larger content rectangle that the user drags. Let go, the content glides on
// and slows down (inertia); dragged beyond its edges it stretches less and less and springs
// back (elastic). The normalised position is 0..1 per axis: x 0 at the left edge, y 1 at the top
// and 0 at the bottom. onValueChanged fires on every movement of the content, gliding included.
class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    bool horizontal = false;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    // Seconds the spring takes to bring an overstretched content back.
    float elasticity = 0.1f;
    bool inertia = true;
    // Share of the speed left after one second of gliding.
    float decelerationRate = 0.135f;
    // UI units per wheel notch.
    float scrollSensitivity = 50.f;
    UIEvent<Vector2> onValueChanged;

    void SetContent(RectTransform* content);
    // The visible window; the scroll view's own rectangle unless set.
    void SetViewport(RectTransform* viewport);
    RectTransform* Content() const { return _content.Get(); }
    RectTransform* Viewport() const;
    // The viewport as set (none: the scroll view's own rectangle).
    RectTransform* ViewportSetting() const { return _viewport.Get(); }

    Vector2 Velocity() const { return _velocity; }
    void SetVelocity(Vector2 velocity) { _velocity = velocity; }
    void StopMovement() { _velocity = {}; }
    bool IsDragging() const { return _dragging; }

    Vector2 NormalizedPosition() const {
        return {HorizontalNormalizedPosition(), VerticalNormalizedPosition()};
    }
    void SetNormalizedPosition(Vector2 position);
    float HorizontalNormalizedPosition() const { return Normalized(0); }
    float VerticalNormalizedPosition() const { return Normalized(1); }
    void SetHorizontalNormalizedPosition(float value) { SetNormalized(value, 0); }
    void SetVerticalNormalizedPosition(float value) { SetNormalized(value, 1); }

    void OnInitializePotentialDrag(PointerEventData& data) override;
    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;
    void OnScroll(PointerEventData& data) override;

protected:
    // Runs after the frame's pointer events (they are sent at frame start).
    void Update() override;
    void OnDisable() override;

private:
    struct Bounds {
        Vector2 min;
        Vector2 max;
        Vector2 Size() const { return max - min; }
    };
    Rect ViewRect() const;
    // The content's rectangle in the viewport's space.
    Bounds ContentBounds() const;
    Bounds ViewBounds() const;
    // How far the content must move to sit inside its limits, after moving by `delta`.
    Vector2 Offset(Vector2 delta) const;
    void SetContentPosition(Vector2 position);
    float Normalized(int axis) const;
    void SetNormalized(float value, int axis);
    void NotifyIfMoved();

    WeakRef<RectTransform> _content;
    WeakRef<RectTransform> _viewport;
    Vector2 _velocity;
    bool _dragging = false;
    Vector2 _pointerStart;
    Vector2 _contentStart;
    // What onValueChanged last reported on.
    Vector2 _lastContentPosition;
    Bounds _lastContentBounds;
    bool _hasLast = false;
    Vector2 _previousPosition;
};

} // namespace Runtime
