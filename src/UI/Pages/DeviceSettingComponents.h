#pragma once

namespace Runtime {
class ComponentRegistry;
}

namespace Zove::UI::Pages {

// Template registrations of the device-information panels (LCD, RGB light, sound and video)
// and of the schedule pages, with the calls their templates bind.
class DeviceSettingComponents {
public:
    static void RegisterAll(Runtime::ComponentRegistry& registry);
};

} // namespace Zove::UI::Pages
