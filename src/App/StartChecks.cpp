/*
 * Start-up checks that turn a problem into one line of text, plus the page that shows such a line.
 * The checks return an empty string when all is well and leave printing and exit status to the
 * caller. OpenFirstBundles instead returns lists, keeping the bundles it opened so the work is not
 * repeated. Font looks at the path already set in FontLibrary, so that must be set first.
 */
#include "App/StartChecks.h"

#include "Managers/LanguageManager.h"
#include "Managers/LoadRes.h"
#include "Platform/InstallationSettings.h"
#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Object.h"
#include "Runtime/Render/FontLibrary.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"
#include "UI/MainScreen.h"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace Zove {

namespace fs = std::filesystem;

// The suffix is compared in lower case, so "shot.PNG" passes. A file named just ".png" is refused,
// because the filesystem library sees a name without an extension there.
std::string StartChecks::ScreenshotPath(const fs::path& file) {
    std::string extension = file.extension().string();
    // std::tolower is undefined for negative values other than EOF, hence the unsigned char.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension != ".png")
        return fmt::format("--screenshot {}: the file must end in .png", file.string());
    // A bare "shot.png" has an empty parent path, which is not a directory; "." stands for the
    // current folder.
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return fmt::format("--screenshot {}: the folder {} does not exist", file.string(), folder.string());
    return {};
}

std::string StartChecks::Font(const Platform::InstallationSettings& settings,
                              const fs::path& installationFile) {
    if (Runtime::FontLibrary::Get(32, false))
        return {};
    // Taken from the library rather than the settings, because an empty setting means the default
    // path is in use and the message must name the file that was tried.
    const std::string& path = Runtime::FontLibrary::FontPath();
    if (settings.fontPath.empty())
        return fmt::format(
            "the font {} cannot be read (install fonts-noto-cjk, or set display.fontPath in {})", path,
            installationFile.string());
    return fmt::format("the font {} cannot be read (display.fontPath in {})", path,
                       installationFile.string());
}

std::string StartChecks::DataFolder(const fs::path& folder) {
    std::error_code ec;
    // Tested apart from the creation below to give a plainer reason than the system's error text.
    if (fs::exists(folder, ec) && !fs::is_directory(folder, ec))
        return fmt::format("the data folder {} cannot be made (a file is in its place)", folder.string());
    if (!fs::is_directory(folder, ec)) {
        // Makes missing parents as well. The folder is then looked at again, so success rests on a
        // directory that is really there.
        fs::create_directories(folder, ec);
        if (ec || !fs::is_directory(folder, ec))
            return fmt::format("the data folder {} cannot be made ({})", folder.string(),
                               ec ? ec.message() : "it did not appear");
    }
    const fs::path probe = folder / ".zove-write-check";
    // Making a real file also catches what permission bits do not show, such as a read-only mount.
    // O_TRUNC accepts a probe left from an earlier run.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return fmt::format("the data folder {} cannot be written ({})", folder.string(),
                           std::strerror(errno));
    ::close(fd);
    fs::remove(probe, ec);
    return {};
}

std::string StartChecks::DataFolderToast() {
    // With no language manager, or any language but Chinese, the text is English.
    const auto* languages = Managers::LanguageManager::Instance();
    if (languages && languages->languageType == Managers::LanguageManager::LanguageType::Chinese)
        return "数据文件夹无法写入，设置只保存到应用退出";
    return "The data folder cannot be written: settings last until the app stops";
}

StartChecks::FirstBundles StartChecks::OpenFirstBundles(const Platform::InstallationSettings& settings) {
    std::vector<std::string> names = settings.commonList;
    names.emplace_back(UI::MainScreen::BUNDLE);
    if (auto login = settings.BundleOfPage("loginPage"))
        names.push_back(*login);
    FirstBundles first;
    for (auto at = names.begin(); at != names.end(); ++at) {
        // Searches only the names before this one: for a, b, a the third entry finds the first and
        // is skipped, while the first searches an empty range and is kept. Both result lists
        // therefore hold a name once, in order of first mention.
        if (std::find(names.begin(), at, *at) != at)
            continue; // named twice
        const std::string& name = *at;
        // The second source is tried only when this one does not open; a name is broken when both
        // fail.
        auto bundle = Runtime::AssetBundle::Open(Managers::LoadRes::BundleFile(name));
        if (!bundle)
            bundle = Managers::LoadRes::OpenShippedInstead(name);
        if (bundle)
            first.opened.emplace_back(name, std::move(bundle));
        else
            first.broken.push_back(name);
    }
    return first;
}

Runtime::Object* StartChecks::ErrorScreen(const std::string& reason,
                                          const Platform::InstallationSettings& settings) {
    auto* root = Runtime::Object::Create("StartError");
    auto* canvas = root->AddComponent<Runtime::Canvas>();
    canvas->referenceResolution = {static_cast<float>(settings.logicalWidth),
                                   static_cast<float>(settings.logicalHeight)};
    auto stretch = [](Runtime::Object& object, float inset) {
        auto* rect = object.AddComponent<Runtime::RectTransform>();
        rect->anchorMin = {0.f, 0.f};
        rect->anchorMax = {1.f, 1.f};
        // The inset is taken off both sides, so it counts twice: 80 gives a size 160 smaller than
        // the parent in width and height.
        rect->sizeDelta = {-2.f * inset, -2.f * inset};
    };
    auto* background = Runtime::Object::Create("Background", root);
    stretch(*background, 0.f);
    background->AddComponent<Runtime::Image>()->color = Runtime::Color(0.12f, 0.13f, 0.16f);
    auto* message = Runtime::Object::Create("Message", root);
    stretch(*message, 80.f);
    auto* text = message->AddComponent<Runtime::Text>();
    text->text = fmt::format("应用无法启动\nThe app cannot start\n\n{}", reason);
    text->fontSize = 44;
    text->alignment = Runtime::TextAnchor::MiddleCenter;
    text->color = Runtime::Color(0.95f, 0.95f, 0.95f);
    return root;
}

} // namespace Zove
