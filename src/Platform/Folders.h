#pragma once

#include <filesystem>

namespace Platform {

// Where the app keeps its own data and where the files shipped with it live.
// Paths are worked out on every call so that tests can move them through the environment.
class Folders {
public:
    // $ZOVE_DATA_DIR, else $XDG_DATA_HOME/zove, else ~/.local/share/zove. Created (0700) when missing.
    static std::filesystem::path DataFolder();
    // $ZOVE_SHIPPED_DIR, else the first of "shipped" beside the executable, "../shipped" (the build
    // tree) and "../share/zove" (an installation) that holds installation.json; "shipped" beside
    // the executable when none does. Read-only; never created.
    static std::filesystem::path ShippedFolder();
    // The same search for a program in `executableFolder`, without the override.
    static std::filesystem::path ShippedFolderOf(const std::filesystem::path& executableFolder);
    // The folder of the running executable (the working folder when it cannot be found).
    static std::filesystem::path ExecutableFolder();
};

} // namespace Platform
