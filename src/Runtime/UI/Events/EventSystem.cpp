/*
 * Turns the frame's touches and wheel movement into pointer events for UI objects. A hook at the
 * start of the frame runs ProcessInput, which takes a touch through Press, Move and Release, with
 * its state kept in _pointers by finger id. Objects are held through weak references, and state is
 * looked up again after handlers run, because a handler may destroy objects or end the pointer.
 * The selection changes along with presses.
 */
#include "Runtime/UI/Events/EventSystem.h"

#include "Runtime/Application.h"
#include "Runtime/Input.h"
#include "Runtime/Log.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/Graphic.h"

#include <algorithm>

namespace Runtime {

namespace {
constexpr float REFERENCE_SCREEN_WIDTH = 1080.f;
}

void EventSystem::Awake() {
    if (!RegisterInstance(this)) {
        Logger("EventSystem").Warning("a second event system on {} is ignored", GetObject().Name());
        SetEnabled(false);
        return;
    }
    if (auto* app = Application::Current()) {
        // The hook checks the enabled state on each run, so disabling the component pauses input
        // and enabling it resumes it.
        app->AddFrameStartHook(Guard([this] {
            if (IsActiveAndEnabled())
                ProcessInput();
        }));
    }
}

void EventSystem::OnDisable() {
    // Presses in flight end without a click so that no widget stays pressed or dragging.
    std::vector<int> ids;
    // The ids are copied first because Release erases from _pointers, which would break a loop
    // over it.
    for (const auto& [id, state] : _pointers)
        ids.push_back(id);
    for (int id : ids)
        Release(id, true);
}

// Scales the threshold with the screen's shorter side, so a drag takes the same share of the
// screen: a dragThreshold of 10 means 10 pixels at 1080 and 5 at 540.
float EventSystem::DragThresholdPixels() const {
    const int shortSide = std::min(Input::ScreenWidth(), Input::ScreenHeight());
    const float scale = shortSide > 0 ? static_cast<float>(shortSide) / REFERENCE_SCREEN_WIDTH : 1.f;
    return dragThreshold * scale;
}

Object* EventSystem::RaycastObject(Vector2 screenPoint) {
    const auto hits = Canvas::RaycastAll(screenPoint);
    return hits.empty() ? nullptr : &hits.front()->GetObject();
}

void EventSystem::SetSelectedObject(Object* object) {
    Object* old = _selected.Get();
    if (old == object)
        return;
    // The new selection is in place before the old object hears of it. If its OnDeselect selects
    // something else, the check below keeps `object` from getting a stale OnSelect.
    _selected = object ? object->Weak() : WeakRef<Object>{};
    if (old)
        Send<IDeselectHandler>(old, &IDeselectHandler::OnDeselect);
    if (object && _selected.Get() == object)
        Send<ISelectHandler>(object, &ISelectHandler::OnSelect);
}

EventSystem::PointerState* EventSystem::Find(int pointerId) {
    auto it = _pointers.find(pointerId);
    return it == _pointers.end() ? nullptr : &it->second;
}

void EventSystem::ProcessInput() {
    for (const Touch& touch : Input::Touches()) {
        _lastPosition = touch.position;
        const bool known = _pointers.contains(touch.fingerId);
        switch (touch.phase) {
        case TouchPhase::Began:
            if (!known)
                Press(touch.fingerId, touch.position);
            break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            if (known)
                Move(touch.fingerId, touch.position);
            break;
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
            // Down and up in one frame: the press is seen first.
            if (!known)
                Press(touch.fingerId, touch.position - touch.deltaPosition);
            // Moving first means that the release is judged at the final position, and a quick
            // swipe can still begin its drag here.
            Move(touch.fingerId, touch.position);
            Release(touch.fingerId, touch.phase == TouchPhase::Canceled);
            break;
        }
    }
    // Comes after the touches so that the scroll goes to the newest pointer position.
    const Vector2 scroll = Input::MouseScrollDelta();
    if (scroll.x != 0.f || scroll.y != 0.f)
        Scroll(scroll);
}

// Handlers get a copy of the pointer's data: one of them may end the pointer (by disabling the
// event system, say) while the others still read it.

void EventSystem::Press(int pointerId, Vector2 position) {
    PointerState state;
    auto& d = state.data;
    d.pointerId = pointerId;
    d.position = position;
    d.pressPosition = position;
    d.eligibleForClick = true;

    Object* hit = RaycastObject(position);
    d.hitObject = hit ? hit->Weak() : WeakRef<Object>{};

    Object* press = FindHandler<IPointerDownHandler>(hit);
    Object* click = FindHandler<IPointerClickHandler>(hit);
    // An object that takes clicks but not presses still counts as pressed, so it can be selected.
    if (!press)
        press = click;
    Object* drag = FindHandler<IDragHandler>(hit);
    d.pressObject = press ? press->Weak() : WeakRef<Object>{};
    d.dragObject = drag ? drag->Weak() : WeakRef<Object>{};
    state.clickObject = click ? click->Weak() : WeakRef<Object>{};
    // Stored before any handler runs, so that a handler which disables the event system ends this
    // press too.
    _pointers[pointerId] = state;

    // The selection follows the press; a press on nothing clears it.
    SetSelectedObject(press ? press : drag);

    PointerEventData data = d;
    if (Object* p = data.pressObject.Get())
        Send<IPointerDownHandler>(p, &IPointerDownHandler::OnPointerDown, data);
    if (Object* dr = data.dragObject.Get(); dr && Find(pointerId)) {
        Send<IInitializePotentialDragHandler>(dr, &IInitializePotentialDragHandler::OnInitializePotentialDrag,
                                              data);
        // Only the threshold choice is taken back from the handlers' copy; their other changes to
        // it are dropped.
        if (PointerState* s = Find(pointerId))
            s->data.useDragThreshold = data.useDragThreshold;
    }
}

void EventSystem::Move(int pointerId, Vector2 position) {
    PointerState* state = Find(pointerId);
    if (!state)
        return;
    auto& d = state->data;
    d.delta = position - d.position;
    d.position = position;
    Object* drag = d.dragObject.Get();
    if (!drag)
        return;

    // Measured from the press, not from the last position, so slow movement adds up: with a
    // threshold of 10 pixels, three steps of 4 in one direction start the drag at 12.
    const float moved = (position - d.pressPosition).Length();
    if (!d.dragging && (d.useDragThreshold ? moved >= DragThresholdPixels() : moved > 0.f)) {
        d.dragging = true;
        d.eligibleForClick = false;
        // The press moves on to the drag: whatever took the press (a button) lets go.
        Object* press = d.pressObject.Get();
        // Cleared before the up event goes out, so that Release doesn't send a second one. An
        // object that takes both press and drag stays pressed until the release.
        if (press && press != drag)
            d.pressObject.Reset();
        PointerEventData data = d;
        if (press && press != drag)
            Send<IPointerUpHandler>(press, &IPointerUpHandler::OnPointerUp, data);
        if (!Find(pointerId))
            return;
        Send<IBeginDragHandler>(drag, &IBeginDragHandler::OnBeginDrag, data);
        // The earlier pointer may dangle if a handler ended this touch, so it is fetched again.
        state = Find(pointerId);
        if (!state)
            return;
    }
    // The move that begins a drag also delivers its first OnDrag. A touch that stays still has a
    // zero delta and sends none.
    PointerEventData data = state->data;
    if (data.dragging && (data.delta.x != 0.f || data.delta.y != 0.f))
        if (Object* target = data.dragObject.Get())
            Send<IDragHandler>(target, &IDragHandler::OnDrag, data);
}

void EventSystem::Release(int pointerId, bool canceled) {
    auto it = _pointers.find(pointerId);
    if (it == _pointers.end())
        return;
    // The state is taken out of the map before handlers run, so a handler that disables the event
    // system can't release this pointer twice. The order is up, click, end of drag.
    PointerState state = std::move(it->second);
    _pointers.erase(it);
    auto& d = state.data;

    if (Object* press = d.pressObject.Get())
        Send<IPointerUpHandler>(press, &IPointerUpHandler::OnPointerUp, d);

    if (!canceled && d.eligibleForClick) {
        // A click needs the release over the object that took the press.
        Object* hit = RaycastObject(d.position);
        Object* click = state.clickObject.Get();
        // Compares the objects that handle the click, not the graphics hit: pressing a button's
        // label and releasing over its icon still clicks.
        if (click && FindHandler<IPointerClickHandler>(hit) == click)
            Send<IPointerClickHandler>(click, &IPointerClickHandler::OnPointerClick, d);
    }
    if (d.dragging)
        if (Object* drag = d.dragObject.Get())
            Send<IEndDragHandler>(drag, &IEndDragHandler::OnEndDrag, d);
}

void EventSystem::Scroll(Vector2 delta) {
    // The last touch position outlives its touch; until there has been one, the screen's centre
    // stands in.
    const Vector2 at = _lastPosition.value_or(Vector2(static_cast<float>(Input::ScreenWidth()) * 0.5f,
                                                      static_cast<float>(Input::ScreenHeight()) * 0.5f));
    PointerEventData d;
    d.position = at;
    d.scrollDelta = delta;
    Object* hit = RaycastObject(at);
    d.hitObject = hit ? hit->Weak() : WeakRef<Object>{};
    if (Object* target = FindHandler<IScrollHandler>(hit))
        Send<IScrollHandler>(target, &IScrollHandler::OnScroll, d);
}

} // namespace Runtime
