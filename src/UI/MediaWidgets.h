#pragma once

namespace Runtime {
class ComponentRegistry;
}

namespace Zove::UI {

// The chart, heat map, QR, video, avatar, colour and animation widgets for templates, with the
// methods their templates bind, and the texture view, slider and event bindings they stand on
// (unless the toolkit registers those itself).
class MediaWidgets {
public:
    static void RegisterAll(Runtime::ComponentRegistry& registry);
};

} // namespace Zove::UI
