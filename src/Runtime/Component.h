#pragma once

#include "Runtime/Event.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Task.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Runtime {

class Object;
class Application;

// Behaviour attached to a screen object. The runtime calls, in this order: Awake at creation,
// OnEnable whenever it becomes active and enabled, Start before its first Update, Update every
// frame, FixedUpdate every fixed step, OnDisable, and OnDestroy once, at the end of the frame in
// which it (or its object) was destroyed. After that its handles read as gone.
class Component {
public:
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Object& GetObject() const { return *_object; }
    const std::string& Name() const;

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const { return _effective; }
    bool IsDestroying() const { return _destroying; }

    template <typename T> T* GetComponent() const;

    WeakRef<Component> Weak() const { return {const_cast<Component*>(this), _life.Watch()}; }
    template <typename T> WeakRef<T> WeakAs() const {
        return {static_cast<T*>(const_cast<Component*>(this)), _life.Watch()};
    }
    // Read by Task: a member coroutine of a component is never resumed once it is gone.
    std::weak_ptr<void> Liveness() const { return _life.Watch(); }

    // Wraps a callback so that it does nothing once this component is gone.
    template <typename F> auto Guard(F f) const {
        return [token = Liveness(), f = std::move(f)](auto&&... args) mutable {
            if (!token.expired())
                f(std::forward<decltype(args)>(args)...);
        };
    }

    // Subscribes for as long as this component lives; the handler never runs after it is gone.
    template <typename... A, typename F> void Listen(Event<A...>& event, F handler) {
        _subscriptions.push_back(event.Subscribe(Guard(std::move(handler))));
    }

    // A routine ends with its owner: when the component is destroyed or its object deactivated.
    Task<> StartRoutine(Task<> routine);
    void StopRoutine(const Task<>& routine);
    void StopAllRoutines();

    static void Destroy(Component* component);

    // Well-known kinds (a bit each) let lookups skip the cast: a class declares
    // `using Kind = Self;` and `static inline const uint32_t KIND_BIT = NewKindBit();` and adds
    // the bit in its constructor. Classes without their own bit are found by a cast.
    uint32_t KindBits() const { return _kinds; }
    static uint32_t NewKindBit();
    // Bumped whenever the tree or what is active in it changes (objects made, moved, activated,
    // components added, enabled or destroyed): what caches the tree compares it.
    static uint64_t TreeVersion();
    static void TouchTree();

protected:
    Component() = default;
    void AddKind(uint32_t bit) { _kinds |= bit; }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The empty defaults mark the component so that the frame loop stops calling it.
    virtual void Update() { _noUpdate = true; }
    virtual void FixedUpdate() { _noFixedUpdate = true; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}

private:
    friend class Object;
    friend class Application;
    friend class AwakeBatch;

    void RefreshEffective();
    void RunCallback(const char* what, void (Component::*callback)());

    Object* _object = nullptr;
    uint32_t _kinds = 0;
    size_t _slot = static_cast<size_t>(-1);
    size_t _updateSlot = static_cast<size_t>(-1);
    size_t _fixedSlot = static_cast<size_t>(-1);
    bool _noUpdate = false;
    bool _noFixedUpdate = false;
    Lifetime _life;
    bool _enabled = true;
    bool _effective = false;
    bool _awoken = false;
    bool _started = false;
    bool _destroying = false;
    bool _destroyed = false;
    std::vector<Task<>> _routines;
    std::vector<Subscription> _subscriptions;
};

} // namespace Runtime
