#pragma once

#include "Runtime/Templates/ComponentRegistry.h"

namespace Runtime {

class Object;

// Copies a live object with its children and components under a parent. Settings are copied
// through the registry before any copied component wakes; references to objects inside the
// original lead to their copies, references outside stay. A component of a type the registry
// does not know is left out (logged).
class ObjectCloner {
public:
    static Object* Clone(const Object& original, Object* parent,
                         const ComponentRegistry& registry = ComponentRegistry::Default());
};

} // namespace Runtime
