#pragma once

namespace Runtime {
class ComponentRegistry;
}

namespace Zove::UI::Pages {

// The add-device page's and the QR scanner's template types and bound calls.
struct ConnectDeviceComponents {
    static void RegisterAll(Runtime::ComponentRegistry& registry);
};

} // namespace Zove::UI::Pages
