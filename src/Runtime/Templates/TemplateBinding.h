#pragma once

#include "Runtime/Lifetime.h"
#include "Runtime/Templates/ComponentRegistry.h"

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

} // namespace Runtime
