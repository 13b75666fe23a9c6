#pragma once

#include "Runtime/Object.h"
#include "Runtime/Templates/ObjectMap.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace Runtime {

// The component types a template may name and the methods its bindings may call. It is filled
// in code when the app starts: a template is data and can reach nothing that is not here.
class ComponentRegistry {
public:
    using Factory = std::function<Component*(Object&)>;
    // Hands a new component its settings (the component's JSON object, "type" included).
    using Applier = std::function<void(Component&, const nlohmann::json&, const ObjectMap&)>;
    // Copies the settings of a live component to its clone, remapping references.
    using Copier = std::function<void(const Component&, Component&, const ObjectMap&)>;
    using Method = std::function<void(Object& target, const nlohmann::json& arg)>;

    struct Type {
        std::string name;
        std::type_index type;
        Factory factory;
        Applier apply;
        Copier copy;
    };

    // Built-in calls every registry has: "SetActive" (arg true/false) and "Destroy".
    ComponentRegistry();

    // The registry of the running app.
    static ComponentRegistry& Default();

    void Register(Type type);
    // Registers T by name with a settings applier and a copier (either may be empty).
    template <typename T> void Register(std::string name, Applier apply = {}, Copier copy = {}) {
        Register(Type{std::move(name), std::type_index(typeid(T)),
                      [](Object& o) -> Component* { return o.template AddComponent<T>(); }, std::move(apply),
                      std::move(copy)});
    }
    // "Type.Method", or a plain name for calls on the object itself.
    void RegisterMethod(std::string name, Method method);
    // A binding that calls `method` on the target's component C, and does nothing on a target
    // without one.
    template <typename C> void RegisterCall(std::string name, void (C::*method)()) {
        RegisterMethod(std::move(name), [method](Object& target, const nlohmann::json&) {
            if (auto* c = target.GetComponent<C>())
                (c->*method)();
        });
    }

    const Type* Find(std::string_view name) const;
    const Type* TypeOf(const Component& component) const;
    const Method* FindMethod(std::string_view name) const;

private:
    std::map<std::string, Type, std::less<>> _types;
    std::map<std::type_index, std::string> _names;
    std::map<std::string, Method, std::less<>> _methods;
};

} // namespace Runtime
