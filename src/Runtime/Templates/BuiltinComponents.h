#pragma once

namespace Runtime {

class ComponentRegistry;

// The runtime's own UI types and their template settings: RectTransform (a node's "rect"),
// Canvas, Image, Text, Mask, CanvasGroup, the layout groups, ContentSizeFitter, LayoutElement.
class BuiltinComponents {
public:
    static void RegisterAll(ComponentRegistry& registry);
};

} // namespace Runtime
