#pragma once

namespace Runtime {
class ComponentRegistry;
}

namespace Zove::UI::Pages {

// The home page's component types and the calls its template binds to its buttons.
class HomePageComponents {
public:
    static void RegisterAll(Runtime::ComponentRegistry& registry);
};

} // namespace Zove::UI::Pages
