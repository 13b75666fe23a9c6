/*
 * Turns the JSON of an event's template bindings into callable objects and runs them. ReadList
 * resolves each entry's method and target once, Invoke later uses the stored pair, and Remapped
 * redirects a binding to a clone's object. Targets are held weakly, so each use has to fetch the
 * object again.
 */
#include "Runtime/Templates/TemplateBinding.h"

#include "Runtime/Log.h"
#include "Runtime/Object.h"

namespace Runtime {

std::vector<TemplateBinding> TemplateBinding::ReadList(const nlohmann::json& value, Object& self,
                                                       const ObjectMap& map,
                                                       const ComponentRegistry& registry) {
    std::vector<TemplateBinding> out;
    auto readOne = [&](const nlohmann::json& entry) {
        if (!entry.is_object() || !entry.contains("call") || !entry["call"].is_string())
            return;
        const auto& call = entry["call"].get_ref<const std::string&>();
        const auto* method = registry.FindMethod(call);
        if (!method)
            return;
        // Resolve gets the path wrapped as a "ref" object, the form templates use for references
        // in component settings.
        Object* target =
            entry.contains("target") ? map.Resolve(nlohmann::json{{"ref", entry["target"]}}) : &self;
        if (!target)
            return;
        TemplateBinding b;
        b.target = target->Weak();
        b.call = call;
        b.arg = entry.value("arg", nlohmann::json());
        b.method = *method;
        out.push_back(std::move(b));
    };
    if (value.is_array())
        for (const auto& entry : value)
            readOne(entry);
    else
        readOne(value);
    return out;
}

TemplateBinding TemplateBinding::Remapped(const ObjectMap& map) const {
    TemplateBinding copy = *this;
    // A target without a counterpart leaves the copy with an empty reference, so its Invoke
    // returns early.
    Object* t = map.Remap(target.Get());
    copy.target = t ? t->Weak() : WeakRef<Object>{};
    return copy;
}

void TemplateBinding::Invoke() const {
    Object* t = target.Get();
    if (!t || !method)
        return;
    // A throwing method is logged here, so the event's remaining bindings can still run.
    try {
        method(*t, arg);
    } catch (const std::exception& e) {
        Log::Error(fmt::format("[TemplateBinding] {} on '{}' failed: {}", call, t->Name(), e.what()));
    }
}

} // namespace Runtime
