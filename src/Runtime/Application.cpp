/*
 * Drives the frame and owns the root objects, while components sit in flat lists as plain
 * pointers. Register gives a component a slot in the component list and in both call lists;
 * removal blanks the slot instead of shifting the rest, so loops by index survive callbacks that
 * remove components, and compaction waits until the update loops are over. Destroy requests queue
 * up as weak references and are carried out at the end of the frame. Applications may nest: each
 * restores the one before it, so they must end in reverse order of creation.
 */
#include "Runtime/Application.h"

#include "Runtime/Dispatcher.h"
#include "Runtime/Input.h"
#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/Scheduler.h"
#include "Runtime/Time.h"

#include <algorithm>
#include <atomic>

namespace Runtime {

namespace {
Application* g_current = nullptr;
std::atomic<uint64_t> g_runs{0};
} // namespace

Application::Application(Clock& clock) : _clock(clock), _previous(g_current), _runNumber(++g_runs) {
    g_current = this;
    Time::Reset();
    Input::Reset();
}

Application::~Application() {
    // The first pass disables all roots before the second destroys any, so RunDestroy on one root
    // finds the others disabled but still allocated.
    for (auto& root : _roots) {
        root->MarkDestroying();
        root->RunDisable();
    }
    for (auto& root : _roots)
        root->RunDestroy();
    while (!_roots.empty()) {
        // The root leaves the list before it is deleted, so code run by its destructor does not
        // find it there.
        auto last = std::move(_roots.back());
        _roots.pop_back();
        last.reset();
    }
    Scheduler::Main().Clear();
    Dispatcher::Clear();
    g_current = _previous;
    Time::Reset();
}

Application* Application::Current() {
    return g_current;
}

bool Application::IsMainThread() {
    return g_current && g_current->_mainThread == std::this_thread::get_id();
}

void Application::RunFrame() {
    const double now = _clock.Now();
    // The first frame has no predecessor and gets 0; a clock that steps backwards also gives 0
    // rather than a negative delta.
    const double delta = _frame == 0 ? 0.0 : std::max(0.0, now - _lastTime);
    _lastTime = now;
    ++_frame;
    Time::Set(now, delta, _frame);

    // Callbacks due by now that no wait between frames took (a loop that does not wait).
    Dispatcher::RunDeliveries(now);
    Dispatcher::RunPending();
    Input::BeginFrame();
    // size() is read anew each turn, so a hook added by a running hook still runs in this frame.
    for (size_t i = 0; i < _startHooks.size(); ++i) {
        const auto hook = _startHooks[i];
        (*hook)();
    }

    _fixedAccumulator += delta;
    int steps = 0;
    // A delta of 0.05 s on an empty accumulator runs two steps and carries 0.01 s over. EPSILON
    // lets a sum that rounding left just under 0.02 count as a step.
    while (_fixedAccumulator + Time::EPSILON >= FIXED_STEP && steps < MAX_FIXED_STEPS) {
        _fixedAccumulator -= FIXED_STEP;
        ++steps;
        const size_t count = _fixedUpdaters.items.size();
        for (size_t i = 0; i < count; ++i) {
            Component* c = _fixedUpdaters.items[i];
            // Start is called in the Update pass below, so a new component gets its first
            // FixedUpdate in a later frame at the earliest.
            if (!c || !c->_effective || !c->_started || c->_destroying)
                continue;
            c->RunCallback("FixedUpdate", &Component::FixedUpdate);
            if (c->_noFixedUpdate && _fixedUpdaters.items[i] == c)
                _fixedUpdaters.Remove(c);
        }
    }
    // A delta of 1 s runs 16 steps, 0.32 s, and forgets the other 0.68 s, so one slow frame does
    // not burden the next ones.
    if (steps == MAX_FIXED_STEPS)
        _fixedAccumulator = 0.0; // too far behind: drop the backlog

    // The count is fixed before the loop: components created by a callback wait for the next
    // frame.
    const size_t count = _updaters.items.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = _updaters.items[i];
        if (!c || !c->_effective || c->_destroying)
            continue;
        if (!c->_started) {
            // Marked before the call, so Start is not repeated if it disables its own component
            // and that is enabled again later.
            c->_started = true;
            c->RunCallback("Start", &Component::Start);
            if (!c->_effective || c->_destroying)
                continue;
        }
        c->RunCallback("Update", &Component::Update);
        if (c->_noUpdate && _updaters.items[i] == c)
            _updaters.Remove(c);
    }
    _updaters.CompactIfSparse();
    _fixedUpdaters.CompactIfSparse();

    Scheduler::Main().RunPass();
    for (size_t i = 0; i < _endHooks.size(); ++i) {
        const auto hook = _endHooks[i];
        (*hook)();
    }
    ProcessDestroys();
    // Compacting costs a full pass, so it waits for more than 64 blanks that fill over half the
    // list: 65 of 129 compacts, 65 of 130 does not.
    if (_deadSlots > 64 && _deadSlots * 2 > _components.size())
        CompactComponents();
}

Object* Application::Root(size_t index) const {
    return index < _roots.size() ? _roots[index].get() : nullptr;
}

Object* Application::Find(std::string_view path) const {
    auto slash = path.find('/');
    auto head = path.substr(0, slash);
    for (const auto& root : _roots) {
        if (root->Name() != head || root->IsDestroying())
            continue;
        if (slash == std::string_view::npos)
            return root.get();
        // If the rest of the path is missing here, the search goes on with the next root of the
        // same name.
        if (auto* found = root->Find(path.substr(slash + 1)))
            return found;
    }
    return nullptr;
}

void Application::SetPaused(bool paused) {
    _paused = paused;
    const size_t count = _components.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = _components[i];
        if (!c || !c->_effective || c->_destroying)
            continue;
        // Caught per component, so one failure does not keep the others from hearing of the pause.
        try {
            c->OnApplicationPause(paused);
        } catch (const std::exception& e) {
            Log::Error(std::string("[Runtime] OnApplicationPause failed: ") + e.what());
        }
    }
}

void Application::AddRoot(std::unique_ptr<Object> root, int index) {
    // A negative or too large index means the end of the list.
    if (index < 0 || index > static_cast<int>(_roots.size()))
        index = static_cast<int>(_roots.size());
    _roots.insert(_roots.begin() + index, std::move(root));
}

std::unique_ptr<Object> Application::TakeRoot(Object* root) {
    auto it = std::find_if(_roots.begin(), _roots.end(), [&](const auto& p) { return p.get() == root; });
    if (it == _roots.end())
        return nullptr;
    auto owned = std::move(*it);
    _roots.erase(it);
    return owned;
}

int Application::RootIndex(const Object* root) const {
    for (size_t i = 0; i < _roots.size(); ++i)
        if (_roots[i].get() == root)
            return static_cast<int>(i);
    return -1;
}

void Application::Register(Component* component) {
    component->_slot = _components.size();
    _components.push_back(component);
    _updaters.Add(component);
    _fixedUpdaters.Add(component);
    ++_liveComponents;
}

size_t& Application::CallList::SlotOf(Component* c) const {
    return fixed ? c->_fixedSlot : c->_updateSlot;
}

void Application::CallList::Add(Component* c) {
    SlotOf(c) = items.size();
    items.push_back(c);
}

void Application::CallList::Remove(Component* c) {
    const size_t at = SlotOf(c);
    // The slot is checked against the component, so a second removal does nothing: its slot is
    // then -1, beyond any list, and dead is not counted twice.
    if (at >= items.size() || items[at] != c)
        return;
    items[at] = nullptr;
    SlotOf(c) = static_cast<size_t>(-1);
    ++dead;
}

void Application::CallList::CompactIfSparse() {
    if (dead <= 64 || dead * 2 <= items.size())
        return;
    std::erase(items, nullptr);
    // Erasing keeps creation order but moves items down, so the stored slots must be written
    // again.
    for (size_t i = 0; i < items.size(); ++i)
        SlotOf(items[i]) = i;
    dead = 0;
}

void Application::Unregister(Component* component) {
    size_t slot = component->_slot;
    _updaters.Remove(component);
    _fixedUpdaters.Remove(component);
    if (slot < _components.size() && _components[slot] == component) {
        _components[slot] = nullptr;
        component->_slot = static_cast<size_t>(-1);
        --_liveComponents;
        ++_deadSlots;
    }
}

void Application::CompactComponents() {
    std::erase(_components, nullptr);
    for (size_t i = 0; i < _components.size(); ++i)
        _components[i]->_slot = i;
    _deadSlots = 0;
}

void Application::QueueDestroy(Object* object) {
    // Held weakly: an object queued twice, or gone before the frame ends, is skipped when its turn
    // comes.
    _destroyObjects.push_back(object->Weak());
}
void Application::QueueDestroy(Component* component) {
    _destroyComponents.push_back(component->Weak());
}

void Application::ProcessDestroys() {
    // Callbacks may queue more destroys. Each round moves the queues out first, so new entries
    // land in fresh lists and are handled by another round of the same call.
    while (!_destroyObjects.empty() || !_destroyComponents.empty()) {
        auto components = std::move(_destroyComponents);
        _destroyComponents.clear();
        for (auto& weak : components) {
            Component* c = weak.Get();
            if (!c || c->_destroyed)
                continue;
            if (c->_effective) {
                // Cleared before the callback, so the component already counts as inactive while
                // OnDisable runs.
                c->_effective = false;
                c->RunCallback("OnDisable", &Component::OnDisable);
            }
            c->StopAllRoutines();
            c->_destroyed = true;
            c->RunCallback("OnDestroy", &Component::OnDestroy);
            c->_subscriptions.clear();
            // Unregister needs the component's slots, so it comes before the object lets go of the
            // component; nothing touches it after that.
            Unregister(c);
            c->_object->RemoveComponent(c);
        }

        auto objects = std::move(_destroyObjects);
        _destroyObjects.clear();
        for (auto& weak : objects) {
            Object* o = weak.Get();
            if (!o)
                continue;
            o->RunDisable();
            o->RunDestroy();
            auto owned = o->Detach();
            owned.reset();
        }
    }
}

} // namespace Runtime
