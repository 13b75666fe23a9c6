#pragma once

namespace Runtime {
class ComponentRegistry;
}

namespace Zove::UI {

// The shared input widgets of the pages and the look of the building blocks' buttons, as
// templates name them: ruler, wheel, time, repeat and option pickers, switch, code input,
// scroll loader, country sheet.
class InputWidgetComponents {
public:
    static void RegisterAll(Runtime::ComponentRegistry& registry);
};

} // namespace Zove::UI
