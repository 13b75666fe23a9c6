#pragma once

#include "Runtime/Lifetime.h"
#include "Runtime/Math.h"

namespace Runtime {

class Object;

// What a pointer handler learns of one touch (finger 0 is the mouse). Positions are screen
// pixels, origin bottom-left, y up.
struct PointerEventData {
    int pointerId = 0;
    Vector2 position;
    // Movement since the previous event of this pointer.
    Vector2 delta;
    Vector2 pressPosition;
    Vector2 scrollDelta;
    // The object the ray hit (the topmost raycast target), and those that took the press and
    // the drag.
    WeakRef<Object> hitObject;
    WeakRef<Object> pressObject;
    WeakRef<Object> dragObject;
    bool dragging = false;
    // Still a click when released: no drag began since the press.
    bool eligibleForClick = false;
    // Cleared by a potential-drag handler (a slider) that wants every movement at once.
    bool useDragThreshold = true;
    // The UI has no camera: screen space overlay.
    const void* pressEventCamera = nullptr;
};

} // namespace Runtime
