#pragma once

namespace Runtime {
class ComponentRegistry;
}

namespace Zove::UI::Pages {

// The device information page and its sub-pages, for templates.
struct DeviceInfoPageComponents {
    static void RegisterAll(Runtime::ComponentRegistry& registry);
};

} // namespace Zove::UI::Pages
