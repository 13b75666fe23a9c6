#include "UI/Pages/SelfPage/HelpPages.h"

#include "Runtime/Log.h"

namespace Zove::UI::Pages {

namespace {
const Runtime::Logger kLog("HelpPages");
}

// Stands in until the help pages exist: the user centre keeps its own back action.
void OpenFaqPage(Runtime::Object&, std::function<void()>) {
    kLog.Info("FAQ page not available");
}

void OpenDeviceTeachingPage(Runtime::Object&, std::function<void()>) {
    kLog.Info("teaching page not available");
}

} // namespace Zove::UI::Pages
