/*
 * Moves a content rectangle behind a view by changing its anchoredPosition, in answer to drags,
 * the wheel, code and its own momentum. Content and view bounds are compared in the view's space,
 * and Offset turns the gap between them into the correction that dragging, the wheel and Update
 * apply. OnBeginDrag records the start that OnDrag measures from; Update measures the speed during
 * a drag and afterwards feeds it to the spring or the inertia. NotifyIfMoved compares with the
 * last state it saw and raises onValueChanged when that differs.
 */
#include "Runtime/UI/ScrollRect.h"

#include "Runtime/Object.h"
#include "Runtime/Time.h"
#include "Runtime/UI/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace Runtime {

namespace {

float& At(Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}
float At(const Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}

// The stretch left to a content pulled `overStretch` beyond its edge in a view `viewSize` long:
// it grows ever more slowly and never reaches the view's size.
float RubberDelta(float overStretch, float viewSize) {
    if (viewSize <= 0.f)
        return 0.f;
    // Pulled 100 beyond the edge of a view 100 long, the content gets 100 * (1 - 1 / 1.55), about
    // 35.5; the sign follows overStretch.
    return (1.f - 1.f / (std::fabs(overStretch) * 0.55f / viewSize + 1.f)) * viewSize *
           (overStretch < 0.f ? -1.f : 1.f);
}

// A critically damped spring towards `target` (the standard game-programming smooth damp).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // The floor keeps omega finite when smoothTime is 0.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.f / smoothTime;
    const float x = omega * dt;
    // A cheap approximation of exp(-x), so a long frame decays further instead of making the
    // spring unstable.
    const float decay = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // True when the step reached or passed the target: the output then snaps to it and the
    // velocity becomes 0, so the spring does not swing to the other side.
    if ((target - current > 0.f) == (output > target)) {
        output = target;
        velocity = dt > 0.f ? (output - target) / dt : 0.f;
    }
    return output;
}

} // namespace

void ScrollRect::SetContent(RectTransform* content) {
    _content = content ? content->WeakAs<RectTransform>() : WeakRef<RectTransform>{};
    _hasLast = false;
    NotifyIfMoved(); // takes the starting point
}

void ScrollRect::SetViewport(RectTransform* viewport) {
    _viewport = viewport ? viewport->WeakAs<RectTransform>() : WeakRef<RectTransform>{};
    _hasLast = false;
    NotifyIfMoved();
}

// Falls back to the scroll rect's own rectangle when no viewport is set or it is gone.
RectTransform* ScrollRect::Viewport() const {
    if (auto* v = _viewport.Get())
        return v;
    return GetComponent<RectTransform>();
}

Rect ScrollRect::ViewRect() const {
    auto* view = Viewport();
    return view ? view->rect() : Rect{};
}

ScrollRect::Bounds ScrollRect::ViewBounds() const {
    const Rect r = ViewRect();
    return {r.min(), r.max()};
}

ScrollRect::Bounds ScrollRect::ContentBounds() const {
    auto* content = _content.Get();
    auto* view = Viewport();
    if (!content || !view)
        return {};
    // The extremes start inverted so that the first corner replaces both. Corners pass through
    // screen space into the view's, so a scaled or turned content is measured by its enclosing box
    // there.
    Vector2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (Vector2 corner : content->GetWorldCorners()) {
        const auto local = view->ScreenPointToLocalPoint(corner);
        if (!local)
            return {};
        lo = {std::min(lo.x, local->x), std::min(lo.y, local->y)};
        hi = {std::max(hi.x, local->x), std::max(hi.y, local->y)};
    }
    return {lo, hi};
}

// Gives the move that would bring the content, once shifted by `delta`, back to the view's edges.
// An axis that does not scroll, or shows no gap, stays 0.
Vector2 ScrollRect::Offset(Vector2 delta) const {
    Vector2 offset;
    if (movementType == MovementType::Unrestricted)
        return offset;
    const Bounds view = ViewBounds();
    Bounds content = ContentBounds();
    // A content smaller than the view is kept with its pivot side at the view's edge.
    auto* rt = _content.Get();
    for (int axis = 0; axis < 2; ++axis) {
        if (axis == 0 ? !horizontal : !vertical)
            continue;
        const float size = At(content.Size(), axis), viewSize = At(view.Size(), axis);
        if (size < viewSize && rt) {
            const float pivot = At(rt->pivot, axis);
            const float grow = viewSize - size;
            // The missing length is shared out by the pivot: a content 40 long in a view of 100
            // with pivot 1 gains all 60 on the low side, which holds its high edge at the view's.
            At(content.min, axis) -= grow * pivot;
            At(content.max, axis) += grow * (1.f - pivot);
        }
        const float lo = At(content.min, axis) + At(delta, axis);
        const float hi = At(content.max, axis) + At(delta, axis);
        const float viewLo = At(view.min, axis), viewHi = At(view.max, axis);
        // View 0..100 and content -50..150 moved by 70 give lo 20 and hi 220: a gap of 20 at the
        // low edge, so the offset is -20.
        if (lo > viewLo)
            At(offset, axis) = viewLo - lo;
        else if (hi < viewHi)
            At(offset, axis) = viewHi - hi;
    }
    return offset;
}

void ScrollRect::SetContentPosition(Vector2 position) {
    auto* content = _content.Get();
    if (!content)
        return;
    // A locked axis keeps its present value, so callers need not filter the position themselves.
    if (!horizontal)
        position.x = content->anchoredPosition.x;
    if (!vertical)
        position.y = content->anchoredPosition.y;
    content->anchoredPosition = position;
}

float ScrollRect::Normalized(int axis) const {
    const Bounds view = ViewBounds();
    const Bounds content = ContentBounds();
    const float hidden = At(content.Size(), axis) - At(view.Size(), axis);
    // A content no longer than the view: 0 while its low edge is above the view's, else 1.
    if (hidden <= 0.f)
        return At(view.min, axis) > At(content.min, axis) ? 1.f : 0.f;
    // View 0..100 and content -50..150 hide 100, which gives 50 / 100 = 0.5; 0 shows the low end
    // of the content and 1 the high end.
    return (At(view.min, axis) - At(content.min, axis)) / hidden;
}

void ScrollRect::SetNormalized(float value, int axis) {
    auto* content = _content.Get();
    if (!content)
        return;
    const Bounds view = ViewBounds();
    const Bounds bounds = ContentBounds();
    const float hidden = At(bounds.Size(), axis) - At(view.Size(), axis);
    // The inverse of Normalized: with a view 0..100 and a content 200 long, 0.25 wants the low
    // edge at -25. The value is not clamped to 0..1.
    const float wantedMin = At(view.min, axis) - value * hidden;
    const float move = wantedMin - At(bounds.min, axis);
    if (std::fabs(move) <= 0.01f)
        return;
    Vector2 position = content->anchoredPosition;
    At(position, axis) += move;
    content->anchoredPosition = position;
    // Momentum left on this axis would carry the content away from the place just set.
    At(_velocity, axis) = 0.f;
    NotifyIfMoved();
}

void ScrollRect::SetNormalizedPosition(Vector2 position) {
    // Each axis notifies for itself, so one call can raise onValueChanged twice, the first time
    // with only x moved.
    SetNormalized(position.x, 0);
    SetNormalized(position.y, 1);
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) {
    // Dropped even if no drag follows, so a content gliding on inertia stops.
    _velocity = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& data) {
    auto* view = Viewport();
    auto* content = _content.Get();
    if (!IsActiveAndEnabled() || !view || !content)
        return;
    const auto local = view->ScreenPointToLocalPoint(data.position);
    if (!local)
        return;
    _pointerStart = *local;
    _contentStart = content->anchoredPosition;
    // Set last, so OnDrag never works from a start that was not recorded.
    _dragging = true;
}

void ScrollRect::OnDrag(PointerEventData& data) {
    auto* view = Viewport();
    auto* content = _content.Get();
    if (!_dragging || !IsActiveAndEnabled() || !view || !content)
        return;
    const auto local = view->ScreenPointToLocalPoint(data.position);
    if (!local)
        return;
    // Measured from the start of the drag and not from the previous event, so earlier edge
    // corrections do not add up.
    Vector2 position = _contentStart + (*local - _pointerStart);
    // Beyond an edge the content follows the finger less and less.
    const Vector2 offset = Offset(position - content->anchoredPosition);
    // This puts the content exactly at the edge; Elastic then gives part of the pull back. With a
    // view 100 long and an offset of -100, subtracting about -35.5 leaves it 35.5 beyond the edge.
    position += offset;
    if (movementType == MovementType::Elastic) {
        const Bounds view = ViewBounds();
        for (int axis = 0; axis < 2; ++axis)
            if (At(offset, axis) != 0.f)
                At(position, axis) -= RubberDelta(At(offset, axis), At(view.Size(), axis));
    }
    SetContentPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData&) {
    // The velocity is kept, so Update can let the content glide on or spring back.
    _dragging = false;
}

void ScrollRect::OnScroll(PointerEventData& data) {
    auto* content = _content.Get();
    if (!IsActiveAndEnabled() || !content)
        return;
    Vector2 delta = data.scrollDelta;
    // The wheel turned away from the user shows what is above: the content moves down.
    delta.y *= -1.f;
    if (vertical && !horizontal) {
        // With one scrolling axis the stronger wheel direction drives it, so a sideways wheel also
        // moves a vertical list.
        if (std::fabs(delta.x) > std::fabs(delta.y))
            delta.y = delta.x;
        delta.x = 0.f;
    }
    if (horizontal && !vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x))
            delta.x = delta.y;
        delta.y = 0.f;
    }
    Vector2 position = content->anchoredPosition + delta * scrollSensitivity;
    // Elastic is left to overshoot here, and Update springs it back.
    if (movementType == MovementType::Clamped)
        position += Offset(position - content->anchoredPosition);
    SetContentPosition(position);
}

void ScrollRect::OnDisable() {
    // Otherwise a drag cut off by disabling would go on from its old start once enabled again.
    _dragging = false;
    _velocity = {};
}

void ScrollRect::Update() {
    auto* content = _content.Get();
    if (!content)
        return;
    const float dt = static_cast<float>(Time::deltaTime());
    const Vector2 offset = Offset({});

    if (!_dragging && dt > 0.f &&
        (offset.x != 0.f || offset.y != 0.f || _velocity.x != 0.f || _velocity.y != 0.f)) {
        Vector2 position = content->anchoredPosition;
        for (int axis = 0; axis < 2; ++axis) {
            float& v = At(_velocity, axis);
            if (movementType == MovementType::Elastic && At(offset, axis) != 0.f) {
                const float current = At(position, axis);
                // `v` refers into _velocity, so the spring takes over the speed of the drag and
                // leaves its own for the next call.
                At(position, axis) = SmoothDamp(current, current + At(offset, axis), v, elasticity, dt);
                if (std::fabs(v) < 1.f)
                    v = 0.f;
            } else if (inertia) {
                // The rate is the share of speed left after one second, whatever the frame rate:
                // 0.135 with dt 0.5 leaves about 0.37 of it.
                v *= std::pow(decelerationRate, dt);
                // Decay alone only approaches zero, so without this cut the content would creep
                // on.
                if (std::fabs(v) < 1.f)
                    v = 0.f;
                At(position, axis) += v * dt;
            } else {
                v = 0.f;
            }
        }
        if (movementType == MovementType::Clamped) {
            // Offset measures the content where it stands, so the new position has to be written
            // before the correction is asked for.
            content->anchoredPosition = position;
            position += Offset({});
        }
        SetContentPosition(position);
    }

    if (_dragging && inertia && dt > 0.f) {
        const Vector2 measured = (content->anchoredPosition - _previousPosition) / dt;
        // At 60 frames a second the blend is about 0.17, so one uneven frame does not decide the
        // release speed; from a dt of 0.1 the measured speed is taken whole.
        const float blend = std::min(1.f, dt * 10.f);
        _velocity = _velocity + (measured - _velocity) * blend;
    }
    // Stored outside drags too, so the first speed measured in a drag covers one frame and not the
    // time since the last drag.
    _previousPosition = content->anchoredPosition;
    NotifyIfMoved();
}

void ScrollRect::NotifyIfMoved() {
    auto* content = _content.Get();
    if (!content)
        return;
    const Bounds bounds = ContentBounds();
    const Vector2 position = content->anchoredPosition;
    // The content's own movement or a change of its size (the layout) both count.
    const bool moved = !_hasLast || position != _lastContentPosition ||
                       bounds.min != _lastContentBounds.min || bounds.max != _lastContentBounds.max;
    // Saved before the event is raised, so a handler that moves the content again is compared with
    // this state and not the older one.
    _lastContentPosition = position;
    _lastContentBounds = bounds;
    if (!moved)
        return;
    const bool first = !_hasLast;
    _hasLast = true;
    if (!first)
        onValueChanged.Invoke(NormalizedPosition());
}

} // namespace Runtime
