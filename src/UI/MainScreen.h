#pragma once

#include <filesystem>

namespace Platform {
class InstallationSettings;
}
namespace Runtime {
class Object;
}

namespace Zove::UI {

// The app's own screen: the page root, the overlays and the long-lived managers. It ships with
// the app as the bundle "main" (template "MainScreen") and is always read from the shipped
// folder, so a download can never replace it. A new long-lived manager is one more component
// entry on its "Managers" object.
class MainScreen {
public:
    static constexpr const char* BUNDLE = "main";
    static constexpr const char* ASSET = "MainScreen";

    // Starts the main-thread dispatchers (MainThread first, so that its pass runs before Loom's
    // in every frame), builds the screen and hands the installation's page table and common
    // bundles to its managers. Nullptr, logged, when the screen cannot be read.
    static Runtime::Object* Build(const Platform::InstallationSettings& settings);
    static Runtime::Object* Build(const Platform::InstallationSettings& settings,
                                  const std::filesystem::path& shippedFolder);
};

} // namespace Zove::UI
