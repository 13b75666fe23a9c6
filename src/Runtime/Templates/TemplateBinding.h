#pragma once

#include "Runtime/Lifetime.h"
#include "Runtime/Templates/ComponentRegistry.h"
#include "Runtime/UI/Events/UIEvent.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace Runtime {

class Object;

// One call a template wires to an event ("onClick": [{"target": "path", "call": "Type.Method",
// "arg": ...}]): a registered method on an object of the same template. It does nothing once
// the target is gone.
class TemplateBinding {
public:
    WeakRef<Object> target;
    std::string call;
    nlohmann::json arg;
    ComponentRegistry::Method method;

    // A list (or a single binding). Entries without a known call or with a target outside the
    // template are left out; templates have been checked for both when they were read. No
    // "target" means `self`.
    static std::vector<TemplateBinding>
    ReadList(const nlohmann::json& value, Object& self, const ObjectMap& map,
             const ComponentRegistry& registry = ComponentRegistry::Default());
    // The same call on the copy of its target, for clones.
    TemplateBinding Remapped(const ObjectMap& map) const;
    void Invoke() const;
};

// Wires a template's bindings to an event, remembering them so that a clone can be wired too.
template <typename... Args>
void AddTemplateBindings(UIEvent<Args...>& event, const std::vector<TemplateBinding>& bindings) {
    for (const auto& binding : bindings)
        event.AddTemplateBinding(
            binding.call, [binding](Args...) { binding.Invoke(); }, binding);
}

// The clone's event calls the same methods on the clone's own objects.
template <typename... Args>
void CopyTemplateBindings(const UIEvent<Args...>& from, UIEvent<Args...>& to, const ObjectMap& map) {
    std::vector<TemplateBinding> copies;
    from.ForEachTemplateBindingSource([&](const std::any& source) {
        if (const auto* binding = std::any_cast<TemplateBinding>(&source))
            copies.push_back(binding->Remapped(map));
    });
    AddTemplateBindings(to, copies);
}

} // namespace Runtime
