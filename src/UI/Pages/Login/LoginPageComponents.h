#pragma once

namespace Runtime {
class ComponentRegistry;
}

namespace Zove::UI::Pages {

// The sign-in page's component types and the calls its template binds.
class LoginPageComponents {
public:
    static void RegisterAll(Runtime::ComponentRegistry& registry);
};

} // namespace Zove::UI::Pages
