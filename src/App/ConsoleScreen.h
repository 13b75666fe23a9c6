#pragma once

#include "Runtime/Component.h"
#include "Runtime/Task.h"

namespace Platform {
class InstallationSettings;
}
namespace Runtime {
class Object;
}

namespace Zove {

// The bench console's screen: the app's shell with the long-lived link managers and the file
// picker bridge, and the console in place of the app's pages; nothing navigates to or from it.
class ConsoleScreen : public Runtime::Component {
public:
    static constexpr const char* BUNDLE = "console";
    static constexpr const char* TEMPLATE = "BluetoothDemo";

    // Nullptr, logged, when the shell cannot be read.
    static Runtime::Object* Build(const Platform::InstallationSettings& settings);
    // The link managers on the installation's backend and the picker bridge, under `holder`.
    static void AddManagers(Runtime::Object& holder, const Platform::InstallationSettings& settings);
    // The console from its bundle under the page root; nullptr, logged, when it cannot be read.
    static Runtime::Object* OpenConsole();

protected:
    void Start() override;

private:
    Runtime::Task<> Open();
};

} // namespace Zove
