#pragma once

#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Runtime {

// While one lives, components added to any object get their Awake (and OnEnable) only when the
// outermost batch ends, in the order they were added, so that whoever builds a tree of them
// (a template) can hand them their settings and references first. Main thread only.
class AwakeBatch {
public:
    AwakeBatch();
    ~AwakeBatch();
    AwakeBatch(const AwakeBatch&) = delete;
    AwakeBatch& operator=(const AwakeBatch&) = delete;
};

// A component class with a kind bit of its own: a subclass without one is not found by its base's.
template <typename T>
concept OwnKindBit = requires {
    typename T::Kind;
    T::KIND_BIT;
}
&&std::is_same_v<typename T::Kind, T>;

// A screen object: a name, a place in the tree, an active flag and components. Parents own
// their children; root objects belong to the application.
class Object {
    struct Key {};

public:
    // Creates a new object under `parent`, or as a root of the current application.
    static Object* Create(std::string name, Object* parent = nullptr);
    // Marks the object, its children and their components for destruction at the end of the frame.
    static void Destroy(Object* object);

    Object(Key, std::string name);
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    // Slash-separated names from the root.
    std::string Path() const;

    Object* Parent() const { return _parent; }
    // Moves the object under another parent (nullptr: a root), at `index` or at the end.
    void SetParent(Object* parent, int index = -1);
    size_t ChildCount() const { return _children.size(); }
    Object* Child(size_t index) const { return index < _children.size() ? _children[index].get() : nullptr; }
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    // A descendant by a slash-separated relative path ("Panel/OkButton").
    Object* Find(std::string_view path) const;

    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const { return _activeInHierarchy; }
    void SetActive(bool active);
    bool IsDestroying() const { return _destroying; }

    template <typename T, typename... Args> T* AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        Attach(std::move(owned));
        return raw;
    }
    template <typename T> T* GetComponent() const {
        if (!MayHold<T>())
            return nullptr;
        for (const auto& c : _components)
            if (auto* t = As<T>(c.get()); t && !c->_destroying)
                return t;
        return nullptr;
    }
    template <typename T> T* GetComponentInChildren(bool includeInactive = false) const {
        if (includeInactive || _activeInHierarchy)
            if (auto* t = GetComponent<T>())
                return t;
        for (const auto& child : _children)
            if (auto* t = child->GetComponentInChildren<T>(includeInactive))
                return t;
        return nullptr;
    }
    template <typename T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> found;
        CollectInChildren(found, includeInactive);
        return found;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

    WeakRef<Object> Weak() const { return {const_cast<Object*>(this), _life.Watch()}; }
    std::weak_ptr<void> Liveness() const { return _life.Watch(); }

private:
    friend class Application;
    friend class Component;
    friend class AwakeBatch;

    template <typename T> static T* As(Component* c) {
        if constexpr (OwnKindBit<T>)
            if (T::KIND_BIT != 0)
                return (c->_kinds & T::KIND_BIT) ? static_cast<T*>(c) : nullptr;
        return dynamic_cast<T*>(c);
    }
    template <typename T> bool MayHold() const {
        if constexpr (OwnKindBit<T>)
            return T::KIND_BIT == 0 || (_kinds & T::KIND_BIT);
        return true;
    }
    template <typename T> void CollectInChildren(std::vector<T*>& found, bool includeInactive) const {
        if (!includeInactive && !_activeInHierarchy)
            return;
        if (MayHold<T>())
            for (const auto& c : _components)
                if (auto* t = As<T>(c.get()); t && !c->_destroying)
                    found.push_back(t);
        for (const auto& child : _children)
            child->CollectInChildren(found, includeInactive);
    }

    void Attach(std::unique_ptr<Component> component);
    void RemoveComponent(const Component* component);
    void RefreshActive();
    void MarkDestroying();
    void RunDisable();
    void RunDestroy();
    std::unique_ptr<Object> Detach();

    std::string _name;
    Object* _parent = nullptr;
    std::vector<std::unique_ptr<Object>> _children;
    std::vector<std::unique_ptr<Component>> _components;
    uint32_t _kinds = 0; // of the components, for lookups
    bool _activeSelf = true;
    bool _activeInHierarchy = true;
    bool _destroying = false;
    Lifetime _life;
};

template <typename T> T* Component::GetComponent() const {
    return _object->GetComponent<T>();
}

} // namespace Runtime
