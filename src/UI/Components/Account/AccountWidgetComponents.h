#pragma once

namespace Runtime {
class ComponentRegistry;
}

namespace Zove::UI::Components {

// The widgets that change the signed-in account (its country, its avatar) call the cloud and the
// session, so they sit above both with the pages and are registered by the app.
class AccountWidgetComponents {
public:
    static void RegisterAll(Runtime::ComponentRegistry& r);
};

} // namespace Zove::UI::Components
