/*
 * Turns values set by code and pointer positions into one clamped value, and shows it through the
 * anchors of the fill and the handle. Pointer input passes through FollowPointer as a 0..1
 * fraction and joins the path of SetValue, so both sources meet in Set. The direction matters only
 * when a fraction is mapped to or from the track; the stored value does not depend on it.
 */
#include "Runtime/UI/Slider.h"

#include "Runtime/Object.h"
#include "Runtime/UI/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace Runtime {

namespace {
float& Along(Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}
float Along(const Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}
} // namespace

int Slider::Axis() const {
    return direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1;
}

bool Slider::Reversed() const {
    return direction == Direction::RightToLeft || direction == Direction::TopToBottom;
}

float Slider::Clamp(float value) const {
    // std::clamp needs its bounds in order, so a range given backwards (min 10, max 0) is sorted
    // first.
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    // std::clamp would let a NaN through, and as NaN equals nothing, Set would take every later
    // call for a change. Positive infinity goes to the lower bound too.
    if (!std::isfinite(value))
        value = lo;
    value = std::clamp(value, lo, hi);
    return wholeNumbers ? std::round(value) : value;
}

void Slider::SetValue(float value) {
    Set(value, true);
}
void Slider::SetValueWithoutNotify(float value) {
    Set(value, false);
}

void Slider::Set(float value, bool notify) {
    const float v = Clamp(value);
    // The refit runs even for an unchanged value, because the range or the direction may have
    // changed since the last one.
    if (v == _value) {
        UpdateVisuals();
        return;
    }
    // Stored and shown before the event is raised, so a listener that reads the slider finds the
    // new state.
    _value = v;
    UpdateVisuals();
    if (notify)
        onValueChanged.Invoke(_value);
}

float Slider::NormalizedValue() const {
    if (maxValue == minValue)
        return 0.f;
    // Works for a backward range too: with min 10, max 0 and value 4 it is -6 / -10 = 0.6.
    return std::clamp((_value - minValue) / (maxValue - minValue), 0.f, 1.f);
}

void Slider::SetNormalizedValue(float normalized) {
    SetValue(minValue + (maxValue - minValue) * std::clamp(normalized, 0.f, 1.f));
}

void Slider::SetFillRect(RectTransform* fill) {
    _fill = fill ? fill->WeakAs<RectTransform>() : WeakRef<RectTransform>{};
    UpdateVisuals();
}

void Slider::SetHandleRect(RectTransform* handle) {
    _handle = handle ? handle->WeakAs<RectTransform>() : WeakRef<RectTransform>{};
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    const int axis = Axis();
    const float n = NormalizedValue();
    if (auto* fill = _fill.Get()) {
        // The fill spans the whole parent except along the slider's axis. At n = 0.3 it covers
        // 0..0.3, or 0.7..1 when reversed.
        Vector2 lo{0.f, 0.f}, hi{1.f, 1.f};
        if (Reversed())
            Along(lo, axis) = 1.f - n;
        else
            Along(hi, axis) = n;
        fill->anchorMin = lo;
        fill->anchorMax = hi;
    }
    if (auto* handle = _handle.Get()) {
        Vector2 lo{0.f, 0.f}, hi{1.f, 1.f};
        const float at = Reversed() ? 1.f - n : n;
        Along(lo, axis) = at;
        Along(hi, axis) = at;
        handle->anchorMin = lo;
        handle->anchorMax = hi;
    }
}

RectTransform* Slider::TrackRect() const {
    if (auto* handle = _handle.Get(); handle && handle->ParentRect())
        return handle->ParentRect();
    if (auto* fill = _fill.Get(); fill && fill->ParentRect())
        return fill->ParentRect();
    return GetComponent<RectTransform>();
}

void Slider::FollowPointer(Vector2 screen) {
    RectTransform* track = TrackRect();
    if (!track)
        return;
    const auto local = track->ScreenPointToLocalPoint(screen);
    const Rect r = track->rect();
    const int axis = Axis();
    const float length = Along(r.size(), axis);
    if (!local || length <= 0.f)
        return;
    // On a track from -100 to 100, a pointer at 50 gives 150 / 200 = 0.75, or 0.25 when reversed.
    // Positions past the ends are clamped by SetNormalizedValue.
    float n = (Along(*local - _grabOffset, axis) - Along(r.min(), axis)) / length;
    if (Reversed())
        n = 1.f - n;
    SetNormalizedValue(n);
}

void Slider::OnPointerDown(PointerEventData& data) {
    Selectable::OnPointerDown(data);
    if (!IsInteractable())
        return;
    // Cleared on each accepted press, or a press on the track would be shifted by the offset of an
    // earlier grab.
    _grabOffset = {};
    // Grabbing the handle keeps it under the finger; a press on the track jumps there.
    if (auto* handle = _handle.Get(); handle && handle->ContainsScreenPoint(data.position)) {
        if (auto local = handle->ScreenPointToLocalPoint(data.position))
            _grabOffset = *local;
        return;
    }
    FollowPointer(data.position);
}

void Slider::OnDrag(PointerEventData& data) {
    if (IsInteractable())
        FollowPointer(data.position);
}

void Slider::OnInitializePotentialDrag(PointerEventData& data) {
    data.useDragThreshold = false;
}

} // namespace Runtime
