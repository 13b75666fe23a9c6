/*
 * Keeps three lookup tables: component types by name, their names by C++ type, and bound methods
 * by name. Names read from JSON go through Find and FindMethod, while TypeOf starts from a live
 * component and goes by way of its name back to the same Type record. An unknown name or type
 * gives nullptr.
 */
#include "Runtime/Templates/ComponentRegistry.h"

#include "Runtime/Component.h"
#include "Runtime/Object.h"
#include "Runtime/Templates/BuiltinComponents.h"

namespace Runtime {

ComponentRegistry::ComponentRegistry() {
    RegisterMethod("SetActive", [](Object& target, const nlohmann::json& arg) {
        // An argument that is not a boolean, null included, counts as true.
        target.SetActive(arg.is_boolean() ? arg.get<bool>() : true);
    });
    RegisterMethod("Destroy", [](Object& target, const nlohmann::json&) { Object::Destroy(&target); });
}

ComponentRegistry& ComponentRegistry::Default() {
    static ComponentRegistry registry = [] {
        ComponentRegistry r;
        BuiltinComponents::RegisterAll(r);
        return r;
    }();
    return registry;
}

void ComponentRegistry::Register(Type type) {
    // If a C++ type is registered again under another name, TypeOf gives the later one, while Find
    // still knows both.
    _names.insert_or_assign(type.type, type.name);
    // Copied first, because `type` itself is moved from in the next call.
    auto name = type.name;
    _types.insert_or_assign(std::move(name), std::move(type));
}

void ComponentRegistry::RegisterMethod(std::string name, Method method) {
    _methods.insert_or_assign(std::move(name), std::move(method));
}

const ComponentRegistry::Type* ComponentRegistry::Find(std::string_view name) const {
    auto it = _types.find(name);
    return it == _types.end() ? nullptr : &it->second;
}

const ComponentRegistry::Type* ComponentRegistry::TypeOf(const Component& component) const {
    auto it = _names.find(std::type_index(typeid(component)));
    return it == _names.end() ? nullptr : Find(it->second);
}

const ComponentRegistry::Method* ComponentRegistry::FindMethod(std::string_view name) const {
    auto it = _methods.find(name);
    return it == _methods.end() ? nullptr : &it->second;
}

} // namespace Runtime
