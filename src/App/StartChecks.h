#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Platform {
class InstallationSettings;
}
namespace Runtime {
class AssetBundle;
class Object;
} // namespace Runtime

namespace Zove {

// What the program checks before its first frame, so that a broken installation or machine is
// named on the terminal instead of showing a blank page. Each check gives the one-line reason
// (empty when all is well).
class StartChecks {
public:
    // A screenshot goes to a .png file in a folder that exists.
    static std::string ScreenshotPath(const std::filesystem::path& file);
    // The installation's font opens (texts are drawn with nothing else).
    static std::string Font(const Platform::InstallationSettings& settings,
                            const std::filesystem::path& installationFile);
    // A file can be made in the data folder (made first when missing).
    static std::string DataFolder(const std::filesystem::path& folder);
    // What the toast says about it, in the app's language.
    static std::string DataFolderToast();
    // The bundles the first page needs (the common ones, the main screen's, the login page's),
    // opened: those that open from neither the downloaded nor the shipped copy are named, the
    // others stay open for the app's first loads.
    struct FirstBundles {
        std::vector<std::string> broken;
        std::vector<std::pair<std::string, std::shared_ptr<Runtime::AssetBundle>>> opened;
    };
    static FirstBundles OpenFirstBundles(const Platform::InstallationSettings& settings);

    // A page in place of the app that says, in both languages, why it cannot start.
    static Runtime::Object* ErrorScreen(const std::string& reason,
                                        const Platform::InstallationSettings& settings);
};

} // namespace Zove
