#pragma once

namespace Runtime {
class ComponentRegistry;
}

namespace Zove::UI::Pages {

// The template types of the angle, distance, fill-light and safety pages.
struct SettingPageComponents {
    static void RegisterAll(Runtime::ComponentRegistry& registry);
};

} // namespace Zove::UI::Pages
