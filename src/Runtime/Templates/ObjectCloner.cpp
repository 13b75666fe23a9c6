/*
 * Clones in passes: Mirror builds the whole object tree and records each original with its copy,
 * then components are created on the copies, and last their settings are copied. The order
 * matters, as a copier may remap a reference to any object of the tree and so needs the full map
 * and all components in place.
 */
#include "Runtime/Templates/ObjectCloner.h"

#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/Templates/ObjectMap.h"

#include <vector>

namespace Runtime {

namespace {

struct Pair {
    const Object* original;
    Object* copy;
};

Object* Mirror(const Object& original, Object* parent, ObjectMap& map, std::vector<Pair>& pairs) {
    Object* copy = Object::Create(original.Name(), parent);
    if (!copy)
        return nullptr;
    if (!original.ActiveSelf())
        copy->SetActive(false);
    map.AddCopy(&original, copy);
    pairs.push_back({&original, copy});
    for (size_t i = 0; i < original.ChildCount(); ++i) {
        const Object* child = original.Child(i);
        // Objects and components already being destroyed are not carried over to the copy.
        if (!child->IsDestroying())
            Mirror(*child, copy, map, pairs);
    }
    return copy;
}

} // namespace

Object* ObjectCloner::Clone(const Object& original, Object* parent, const ComponentRegistry& registry) {
    // Has to stay in scope until the copiers have run, so that no copied component wakes with
    // unset settings.
    AwakeBatch batch;
    std::vector<Pair> pairs;
    ObjectMap map(nullptr);
    Object* root = Mirror(original, parent, map, pairs);
    if (!root)
        return nullptr;
    std::vector<std::tuple<const ComponentRegistry::Type*, const Component*, Component*>> copies;
    for (const auto& [from, to] : pairs) {
        for (const auto& c : from->Components()) {
            if (c->IsDestroying())
                continue;
            const auto* type = registry.TypeOf(*c);
            if (!type) {
                Log::Warning("[ObjectCloner] a component on '" + from->Path() +
                             "' has a type that is not registered; the copy goes without it");
                continue;
            }
            Component* copy = type->factory(*to);
            copy->SetEnabled(c->Enabled());
            copies.emplace_back(type, c.get(), copy);
        }
    }
    // A type without a copier still gets its component, with only the enabled flag taken over.
    for (const auto& [type, from, to] : copies)
        if (type->copy)
            type->copy(*from, *to, map);
    return root;
}

} // namespace Runtime
