#pragma once

#include "Runtime/Math.h"

#include <string>
#include <vector>

namespace Runtime {

enum class Key { Escape, Return, Backspace, Tab, Left, Right, Up, Down, Delete, Home, End };

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vector2 position;      // screen pixels, origin bottom-left, y up
    Vector2 deltaPosition; // movement since the last frame
    // Put down in this frame: also true for a touch that went down and up within the frame
    // (its phase is then Ended), which a check of the phase alone misses.
    bool pressedThisFrame = false;
};

// Input of the current frame. Devices (the SDL window, the test driver) queue what happened;
// the frame loop takes it in at the start of a frame so it is constant within the frame.
class Input {
public:
    static bool GetKeyDown(Key key);
    static int TouchCount();
    static Touch GetTouch(int index);
    static const std::vector<Touch>& Touches();
    static Vector2 MouseScrollDelta();
    // Text typed this frame (UTF-8), for focused input fields.
    static const std::string& TypedText();
    static int ScreenWidth();
    static int ScreenHeight();

    // Feeding side.
    static void QueueKeyDown(Key key);
    static void QueuePointerDown(int fingerId, Vector2 position);
    static void QueuePointerMove(int fingerId, Vector2 position);
    static void QueuePointerUp(int fingerId, Vector2 position);
    static void QueueScroll(Vector2 delta);
    static void QueueText(const std::string& utf8);
    static void SetScreenSize(int width, int height);

    static void BeginFrame();
    static void Reset();
};

} // namespace Runtime
