/*
 * Keeps a tree of objects, each owning its children and components, and runs the component
 * callbacks that changes to the tree call for. Create hangs an object under its parent or hands it
 * to the application; Attach wakes a new component at once, or leaves it to the end of the
 * outermost AwakeBatch. Changes of active state and of parent both go down the subtree through
 * RefreshActive. Destruction has two steps: Destroy only marks and queues, while the callbacks run
 * from RunDisable and RunDestroy.
 */
#include "Runtime/Object.h"

#include "Runtime/Application.h"
#include "Runtime/Log.h"

#include <algorithm>

namespace Runtime {

namespace {

int g_batchDepth = 0;
// Weak, because a component may be deleted while it waits for its batch to end.
std::vector<WeakRef<Component>> g_batched;

} // namespace

AwakeBatch::AwakeBatch() {
    ++g_batchDepth;
}

AwakeBatch::~AwakeBatch() {
    if (--g_batchDepth > 0)
        return;
    // Awake may add components (or open a batch of its own): take the list first.
    auto batched = std::move(g_batched);
    g_batched.clear();
    for (auto& weak : batched) {
        Component* c = weak.Get();
        if (!c || c->_awoken)
            continue;
        c->_awoken = true;
        c->RunCallback("Awake", &Component::Awake);
        // Awake may have deleted its own component, so the reference is asked again before c is
        // used.
        if (weak)
            c->RefreshEffective();
    }
}

Object::Object(Key, std::string name) : _name(std::move(name)) {}

Object::~Object() {
    _life.End();
    // Children go first so that their components never see a half-gone parent.
    _children.clear();
    for (auto& c : _components) {
        if (auto* app = Application::Current())
            app->Unregister(c.get());
    }
    _components.clear();
}

Object* Object::Create(std::string name, Object* parent) {
    auto owned = std::make_unique<Object>(Key{}, std::move(name));
    Object* raw = owned.get();
    Component::TouchTree();
    if (parent) {
        owned->_parent = parent;
        // A new object has _activeSelf true, so its effective state is simply the parent's.
        owned->_activeInHierarchy = parent->_activeInHierarchy;
        parent->_children.push_back(std::move(owned));
    } else if (auto* app = Application::Current()) {
        app->AddRoot(std::move(owned), -1);
    } else {
        // owned still holds the object here, so raw is valid for the message; the object is
        // deleted on return.
        Log::Error("[Runtime] object created with no application: " + raw->_name);
        return nullptr;
    }
    return raw;
}

void Object::Destroy(Object* object) {
    if (!object || object->_destroying)
        return;
    // Marks the whole subtree: a later Destroy of a child returns at once, and Find and
    // GetComponent skip it although it is still in the tree.
    object->MarkDestroying();
    Component::TouchTree();
    if (auto* app = Application::Current())
        app->QueueDestroy(object);
}

void Object::MarkDestroying() {
    _destroying = true;
    for (auto& c : _components)
        c->_destroying = true;
    for (auto& child : _children)
        child->MarkDestroying();
}

std::string Object::Path() const {
    return _parent ? _parent->Path() + "/" + _name : _name;
}

// Hands over ownership: if the caller drops the result, the object is deleted. _activeInHierarchy
// is left as it was, so SetParent refreshes it afterwards.
std::unique_ptr<Object> Object::Detach() {
    Component::TouchTree();
    if (_parent) {
        auto& siblings = _parent->_children;
        auto it =
            std::find_if(siblings.begin(), siblings.end(), [&](const auto& p) { return p.get() == this; });
        std::unique_ptr<Object> owned = std::move(*it);
        siblings.erase(it);
        _parent = nullptr;
        return owned;
    }
    auto* app = Application::Current();
    return app ? app->TakeRoot(this) : nullptr;
}

void Object::SetParent(Object* parent, int index) {
    for (auto* p = parent; p; p = p->_parent) {
        if (p == this) {
            Log::Error("[Runtime] an object cannot be moved under itself: " + _name);
            return;
        }
    }
    auto owned = Detach();
    if (!owned)
        return;
    if (parent) {
        _parent = parent;
        auto& siblings = parent->_children;
        // The index counts places after the object was taken out: moving A to 2 in [A, B, C]
        // inserts into [B, C] and gives [B, C, A]. Negative or too large means the end.
        if (index < 0 || index > static_cast<int>(siblings.size()))
            index = static_cast<int>(siblings.size());
        siblings.insert(siblings.begin() + index, std::move(owned));
    } else if (auto* app = Application::Current()) {
        app->AddRoot(std::move(owned), index);
    }
    RefreshActive();
}

int Object::SiblingIndex() const {
    if (_parent) {
        const auto& siblings = _parent->_children;
        for (size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i].get() == this)
                return static_cast<int>(i);
        return -1;
    }
    auto* app = Application::Current();
    return app ? app->RootIndex(this) : -1;
}

void Object::SetSiblingIndex(int index) {
    SetParent(_parent, index);
}

Object* Object::Find(std::string_view path) const {
    const Object* current = this;
    while (!path.empty() && current) {
        auto slash = path.find('/');
        auto part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty parts are passed over, so "/Panel//Ok" is read as "Panel/Ok"; an empty path gives
        // the object itself.
        if (part.empty())
            continue;
        const Object* next = nullptr;
        // The first match is final: if two children share a name, the second one's descendants are
        // not searched.
        for (const auto& child : current->_children) {
            if (child->_name == part && !child->_destroying) {
                next = child.get();
                break;
            }
        }
        current = next;
    }
    return const_cast<Object*>(current);
}

void Object::SetActive(bool active) {
    if (_activeSelf == active)
        return;
    _activeSelf = active;
    Component::TouchTree();
    RefreshActive();
}

void Object::RefreshActive() {
    bool now = _activeSelf && (!_parent || _parent->_activeInHierarchy);
    if (now == _activeInHierarchy) {
        // Still refresh children: a reparented subtree may differ below.
        for (size_t i = 0; i < _children.size(); ++i)
            _children[i]->RefreshActive();
        return;
    }
    // Stored before the loops, since the children read it through _parent.
    _activeInHierarchy = now;
    // Counting by index still works if a callback appends to the vector, which could invalidate
    // iterators.
    for (size_t i = 0; i < _components.size(); ++i)
        _components[i]->RefreshEffective();
    for (size_t i = 0; i < _children.size(); ++i)
        _children[i]->RefreshActive();
}

void Object::Attach(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    raw->_object = this;
    _kinds |= raw->_kinds;
    Component::TouchTree();
    raw->_destroying = _destroying;
    _components.push_back(std::move(component));
    if (auto* app = Application::Current())
        app->Register(raw);
    if (g_batchDepth > 0) {
        g_batched.push_back(raw->Weak());
        return;
    }
    raw->_awoken = true;
    raw->RunCallback("Awake", &Component::Awake);
    raw->RefreshEffective();
}

void Object::RemoveComponent(const Component* component) {
    std::erase_if(_components, [&](const std::unique_ptr<Component>& p) { return p.get() == component; });
    // Several components can share a bit, so the mask is rebuilt from those left instead of
    // clearing the removed one's bits.
    _kinds = 0;
    for (const auto& c : _components)
        _kinds |= c->_kinds;
    Component::TouchTree();
}

void Object::RunDisable() {
    for (auto& child : _children)
        child->RunDisable();
    for (auto& c : _components) {
        if (c->_effective) {
            // Cleared before the callback, so a second pass does not disable it again. Routines
            // are stopped even for components that were not effective.
            c->_effective = false;
            c->RunCallback("OnDisable", &Component::OnDisable);
        }
        c->StopAllRoutines();
    }
}

// Goes from parent to children, the reverse of RunDisable. _destroyed keeps OnDestroy to one call
// per component, and subscriptions last until it returns.
void Object::RunDestroy() {
    for (auto& c : _components) {
        if (!c->_destroyed) {
            c->_destroyed = true;
            c->RunCallback("OnDestroy", &Component::OnDestroy);
            c->_subscriptions.clear();
        }
    }
    for (auto& child : _children)
        child->RunDestroy();
}

} // namespace Runtime
