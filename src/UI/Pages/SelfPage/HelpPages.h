#pragma once

#include <functional>

namespace Runtime {
class Object;
}

namespace Zove::UI::Pages {

// The help pages the user centre opens as its children; onClose runs when the page closes and hands the
// opener its back action again.
void OpenFaqPage(Runtime::Object& parent, std::function<void()> onClose);
void OpenDeviceTeachingPage(Runtime::Object& parent, std::function<void()> onClose);

} // namespace Zove::UI::Pages
