/*
 * Holds input twice: what devices have queued, and what the current frame reads. BeginFrame is the
 * one step that moves the first into the second, so readers see the same values until it is called
 * again. Nothing here takes a lock, so feeding, reading and BeginFrame belong on one thread.
 */
#include "Runtime/Input.h"

#include <algorithm>
#include <mutex>

namespace Runtime {

namespace {

enum class PointerKind { Down, Move, Up };
struct PointerEvent {
    PointerKind kind;
    int fingerId;
    Vector2 position;
};

struct InputState {
    std::vector<Key> queuedKeys;
    std::vector<PointerEvent> queuedPointers;
    Vector2 queuedScroll;
    std::string queuedText;

    std::vector<Key> keysDown;
    std::vector<Touch> touches;
    Vector2 scroll;
    std::string text;
    int width = 1080;
    int height = 1920;
};

InputState& S() {
    // Created on first use, so it does not depend on the order in which other statics are
    // initialised.
    static InputState state;
    return state;
}

} // namespace

bool Input::GetKeyDown(Key key) {
    const auto& k = S().keysDown;
    return std::find(k.begin(), k.end(), key) != k.end();
}
int Input::TouchCount() {
    return static_cast<int>(S().touches.size());
}
Touch Input::GetTouch(int index) {
    const auto& t = S().touches;
    // An index out of range gives a default Touch, which reads as finger 0 in phase Began; check
    // TouchCount first.
    return index >= 0 && index < static_cast<int>(t.size()) ? t[static_cast<size_t>(index)] : Touch{};
}
const std::vector<Touch>& Input::Touches() {
    return S().touches;
}
Vector2 Input::MouseScrollDelta() {
    return S().scroll;
}
const std::string& Input::TypedText() {
    return S().text;
}
int Input::ScreenWidth() {
    return S().width;
}
int Input::ScreenHeight() {
    return S().height;
}

void Input::QueueKeyDown(Key key) {
    S().queuedKeys.push_back(key);
}
void Input::QueuePointerDown(int id, Vector2 p) {
    S().queuedPointers.push_back({PointerKind::Down, id, p});
}
void Input::QueuePointerMove(int id, Vector2 p) {
    S().queuedPointers.push_back({PointerKind::Move, id, p});
}
void Input::QueuePointerUp(int id, Vector2 p) {
    S().queuedPointers.push_back({PointerKind::Up, id, p});
}
void Input::QueueScroll(Vector2 d) {
    // Scroll steps within one frame add up to a single delta.
    S().queuedScroll += d;
}
void Input::QueueText(const std::string& utf8) {
    S().queuedText += utf8;
}
void Input::SetScreenSize(int width, int height) {
    // The size applies at once, without waiting for BeginFrame.
    S().width = width;
    S().height = height;
}

void Input::BeginFrame() {
    auto& s = S();
    s.keysDown = std::move(s.queuedKeys);
    // A moved-from container is valid but its content is unspecified, so it is cleared before new
    // input is added.
    s.queuedKeys.clear();
    s.scroll = s.queuedScroll;
    s.queuedScroll = {};
    s.text = std::move(s.queuedText);
    s.queuedText.clear();

    // Touches that ended last frame are gone; the others are stationary until moved.
    std::erase_if(s.touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    // Done before the queue is applied, so that phase and delta describe this frame alone.
    for (auto& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
        t.pressedThisFrame = false;
    }
    for (const auto& e : s.queuedPointers) {
        // Looked up anew for each event, as adding a touch can move the vector's elements.
        auto it = std::find_if(s.touches.begin(), s.touches.end(),
                               [&](const Touch& t) { return t.fingerId == e.fingerId; });
        switch (e.kind) {
        case PointerKind::Down:
            // A finger is listed at most once; a further down for a listed one changes nothing.
            if (it == s.touches.end())
                s.touches.push_back({e.fingerId, TouchPhase::Began, e.position, {}, true});
            break;
        case PointerKind::Move:
            // Moves of a finger that is not down, or was lifted earlier in this frame, are
            // ignored.
            if (it != s.touches.end() && it->phase != TouchPhase::Ended) {
                // Several moves in a frame accumulate: from x 10 to 14 and then 19 gives a delta
                // of 4 + 5 = 9.
                it->deltaPosition += e.position - it->position;
                it->position = e.position;
                // A touch that begins and moves in one frame stays Began, so its start is not
                // missed.
                if (it->phase != TouchPhase::Began)
                    it->phase = TouchPhase::Moved;
            }
            break;
        case PointerKind::Up:
            if (it != s.touches.end()) {
                // The last stretch up to the lifting point counts as movement too. The touch stays
                // listed as Ended for this frame, and the next BeginFrame removes it.
                it->deltaPosition += e.position - it->position;
                it->position = e.position;
                it->phase = TouchPhase::Ended;
            }
            break;
        }
    }
    s.queuedPointers.clear();
}

void Input::Reset() {
    // The screen size is kept, as it describes the display and not the input being dropped.
    int w = S().width, h = S().height;
    S() = InputState{};
    S().width = w;
    S().height = h;
}

} // namespace Runtime
