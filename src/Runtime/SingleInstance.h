#pragma once

#include "Runtime/Lifetime.h"

namespace Runtime {

// The one live instance of a long-lived component, reachable through T::Instance(); reads as
// none once that component is gone.
template <typename T> class SingleInstance {
public:
    static T* Instance() { return _instance.Get(); }

protected:
    // False when another live instance is already registered.
    bool RegisterInstance(T* self) {
        if (auto* current = _instance.Get(); current && current != self)
            return false;
        _instance = self->template WeakAs<T>();
        return true;
    }

private:
    static inline WeakRef<T> _instance;
};

} // namespace Runtime
