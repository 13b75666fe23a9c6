#pragma once

#include "Runtime/Component.h"
#include "Runtime/Object.h"
#include "Runtime/SingleInstance.h"
#include "Runtime/UI/Events/EventHandlers.h"
#include "Runtime/UI/Events/PointerEventData.h"

#include <map>
#include <optional>

namespace Runtime {

// Turns the frame's touches into pointer events for the UI: press, release, click, begin-drag,
// drag, end-drag and scroll. Rays go through the canvases in draw order and stop at the topmost
// raycast target; an event then goes up the tree to the nearest object that takes it. A drag
// stays with the object it began on, wherever the finger goes.
//
// Events are sent at frame start, right after input is taken in, so that every component's
// Update of the frame already sees their effects.
class EventSystem : public Component, public SingleInstance<EventSystem> {
public:
    // Movement in screen pixels, on a screen 1080 pixels across, before a press becomes a drag;
    // scaled with the screen so that a tap stays a click on any size.
    float dragThreshold = 10.f;

    static EventSystem* Current() { return Instance(); }

    float DragThresholdPixels() const;
    Object* SelectedObject() const { return _selected.Get(); }
    // Tells the old selection it lost it and the new one it has it.
    void SetSelectedObject(Object* object);
    // The topmost raycast target's object under a screen point.
    static Object* RaycastObject(Vector2 screenPoint);
    bool IsPointerPressed(int pointerId) const { return _pointers.contains(pointerId); }

    // The nearest object, from `start` up, with an active and enabled component of type I.
    template <typename I> static Object* FindHandler(Object* start) {
        for (Object* o = start; o; o = o->Parent())
            if (Has<I>(*o))
                return o;
        return nullptr;
    }
    // Calls `method` on every active and enabled component of type I of `target`.
    template <typename I, typename M, typename... A> static bool Send(Object* target, M method, A&... args) {
        if (!target || target->IsDestroying() || !target->ActiveInHierarchy())
            return false;
        bool sent = false;
        // Copy: a handler may add components.
        std::vector<Component*> components;
        for (const auto& c : target->Components())
            components.push_back(c.get());
        const auto alive = target->Liveness();
        for (Component* c : components) {
            if (alive.expired())
                break;
            auto* handler = dynamic_cast<I*>(c);
            if (!handler || !c->IsActiveAndEnabled())
                continue;
            (handler->*method)(args...);
            sent = true;
        }
        return sent;
    }

protected:
    void Awake() override;
    void OnDisable() override;

private:
    template <typename I> static bool Has(const Object& o) {
        for (const auto& c : o.Components())
            if (dynamic_cast<I*>(c.get()) && c->IsActiveAndEnabled())
                return true;
        return false;
    }

    struct PointerState {
        PointerEventData data;
        WeakRef<Object> clickObject;
    };

    void ProcessInput();
    void Press(int pointerId, Vector2 position);
    void Move(int pointerId, Vector2 position);
    PointerState* Find(int pointerId);
    void Release(int pointerId, bool canceled);
    void Scroll(Vector2 delta);

    std::map<int, PointerState> _pointers;
    std::optional<Vector2> _lastPosition;
    WeakRef<Object> _selected;
};

} // namespace Runtime
