#pragma once

#include <filesystem>

namespace Platform {

// Where the app keeps its own data and where the files shipped with it live.
// Paths are worked out on every call so that tests can move them through the environment.
class Folders {
public:
    // $ZOVE_DATA_DIR, else $XDG_DATA_HOME/zove, else ~/.local/share/zove. Created (0700) when missing.
    static std::filesystem::path DataFolder();
    // $ZOVE_SHIPPED_DIR, else the folder "shipped" beside the executable. Read-only; never created.
    static std::filesystem::path ShippedFolder();
    // The folder of the running executable (the working folder when it cannot be found).
    static std::filesystem::path ExecutableFolder();
};

} // namespace Platform
