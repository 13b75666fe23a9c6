/*
 * Handles the enabling, routines and destruction of a component. The effective state is worked out
 * from several flags and the object's place in the tree, and RefreshEffective runs the matching
 * callback only when it changes. Changes to that state and requests to destroy also raise a global
 * tree version, so a reader can compare numbers to notice them.
 */
#include "Runtime/Component.h"

#include "Runtime/Application.h"
#include "Runtime/Log.h"
#include "Runtime/Object.h"

#include <algorithm>
#include <exception>

namespace Runtime {

namespace {
uint64_t g_treeVersion = 1;
} // namespace

uint32_t Component::NewKindBit() {
    static uint32_t next = 0;
    if (next >= 32)
        return 0; // out of bits: found by a cast instead
    return 1u << next++;
}

uint64_t Component::TreeVersion() {
    return g_treeVersion;
}
void Component::TouchTree() {
    ++g_treeVersion;
}

Component::~Component() {
    _life.End();
    StopAllRoutines();
}

const std::string& Component::Name() const {
    return _object->Name();
}

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled)
        return;
    _enabled = enabled;
    RefreshEffective();
}

void Component::RefreshEffective() {
    bool now = _awoken && _enabled && !_destroyed && _object && _object->ActiveInHierarchy();
    if (now == _effective)
        return;
    // Stored before the callback runs, so a callback that calls SetEnabled compares against the
    // new state.
    _effective = now;
    TouchTree();
    if (now) {
        RunCallback("OnEnable", &Component::OnEnable);
    } else {
        RunCallback("OnDisable", &Component::OnDisable);
        // Disabling the component alone leaves its routines running; they stop here only when the
        // object is inactive.
        if (!_object->ActiveInHierarchy())
            StopAllRoutines();
    }
}

// Exceptions are logged and end here, so a failing callback does not interrupt the code that
// changed the state.
void Component::RunCallback(const char* what, void (Component::*callback)()) {
    try {
        (this->*callback)();
    } catch (const std::exception& e) {
        Log::Error(fmt::format("[Runtime] {} of a component on '{}' failed: {}", what, Name(), e.what()));
    } catch (...) {
        Log::Error(fmt::format("[Runtime] {} of a component on '{}' failed", what, Name()));
    }
}

Task<> Component::StartRoutine(Task<> routine) {
    // Finished routines are dropped at each start, which keeps the list from growing without end.
    std::erase_if(_routines, [](const Task<>& t) { return !t.IsRunning(); });
    if (routine.IsRunning())
        _routines.push_back(routine);
    return routine;
}

void Component::StopRoutine(const Task<>& routine) {
    routine.Stop();
    std::erase_if(_routines, [&](const Task<>& t) { return t == routine; });
}

void Component::StopAllRoutines() {
    // The list is moved out first, so the loop is not disturbed if stopping a routine changes the
    // member list.
    auto routines = std::move(_routines);
    _routines.clear();
    for (auto& r : routines)
        r.Stop();
}

void Component::Destroy(Component* component) {
    if (!component || component->_destroying)
        return;
    // Marks the component so that a repeated call returns early and does not queue it twice.
    component->_destroying = true;
    TouchTree();
    if (auto* app = Application::Current())
        app->QueueDestroy(component);
}

} // namespace Runtime
