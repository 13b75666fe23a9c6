#pragma once

namespace Runtime {
class ComponentRegistry;
}

namespace Zove::UI {

// The app's component types and binding calls that templates may name. Each long-lived
// manager or widget adds its registration here; registering twice is harmless.
class AppComponents {
public:
    static void RegisterAll(Runtime::ComponentRegistry& registry);
};

} // namespace Zove::UI
