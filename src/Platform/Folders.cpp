/*
 * Works out the data folder and the shipped-files folder from environment variables, the user's
 * home and the executable's location. Each lookup tries its sources in a fixed order and takes the
 * first usable one, with a last resort at the end. Only the data folder is created on demand; the
 * one thing remembered between calls is which failure was last logged.
 */
#include "Platform/Folders.h"

#include "Runtime/Log.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string_view>
#include <system_error>

namespace Platform {

namespace fs = std::filesystem;

namespace {

const Runtime::Logger log("Folders");

// Unset and empty variables look the same to callers. The view points into the environment, so it
// must be used before that variable changes.
std::string_view Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

fs::path HomeFolder() {
    if (auto home = Env("HOME"); !home.empty())
        return fs::path(home);
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return fs::path(pw->pw_dir);
    return fs::current_path();
}

} // namespace

fs::path Folders::DataFolder() {
    fs::path folder;
    if (auto custom = Env("ZOVE_DATA_DIR"); !custom.empty()) {
        folder = fs::path(custom);
    } else if (auto xdg = Env("XDG_DATA_HOME"); !xdg.empty() && fs::path(xdg).is_absolute()) {
        // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored.
        folder = fs::path(xdg) / "zove";
    } else {
        folder = HomeFolder() / ".local" / "share" / "zove";
    }
    std::error_code ec;
    // Only a folder made here gets its mode set; one that already exists keeps the permissions its
    // owner chose.
    if (!fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) {
            // Asked for on every use: said once per folder, not on every call.
            static std::mutex mutex;
            static fs::path reported;
            std::lock_guard lock(mutex);
            // With failures for A, A and B, the second A equals the remembered folder and stays
            // silent, while B is logged. The path is returned even after a failure, so callers
            // meet the error when they use it.
            if (reported != folder)
                log.Error("cannot create data folder {}: {}", folder.string(), ec.message());
            reported = folder;
        } else {
            fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
        }
    }
    return folder;
}

fs::path Folders::ShippedFolder() {
    if (auto custom = Env("ZOVE_SHIPPED_DIR"); !custom.empty())
        return fs::path(custom);
    return ShippedFolderOf(ExecutableFolder());
}

// For "/opt/app/bin" this tries "/opt/app/bin/shipped", "/opt/app/shipped" and
// "/opt/app/share/zove". The file installation.json marks the right one, so a folder that merely
// has the name is passed over.
fs::path Folders::ShippedFolderOf(const fs::path& exe) {
    // Beside the program, in the build tree (the program one folder down), or installed.
    const fs::path candidates[] = {exe / "shipped", exe.parent_path() / "shipped",
                                   exe.parent_path() / "share" / "zove"};
    std::error_code ec;
    for (const auto& folder : candidates)
        if (fs::is_regular_file(folder / "installation.json", ec))
            return folder;
    return candidates[0];
}

fs::path Folders::ExecutableFolder() {
    std::error_code ec;
    // Linux keeps a link to the running program here, so the answer depends on neither the working
    // folder nor argv.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty())
        return fs::current_path(ec);
    return exe.parent_path();
}

} // namespace Platform
