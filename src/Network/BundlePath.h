#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace Zove::Network {

// Where the file of a manifest entry lives inside the data folder. Entry names come from the
// cloud, so only relative names of plain segments ending in ".ab" are taken: a download can
// neither leave the folder nor replace the app's own files (preferences, manifest, picture cache).
class BundlePath {
public:
    static constexpr std::string_view EXTENSION = ".ab";

    static bool IsSafeName(std::string_view name);
    // `folder` joined with `name`; nothing when the name is not safe.
    static std::optional<std::filesystem::path> Resolve(const std::filesystem::path& folder,
                                                        std::string_view name);
};

} // namespace Zove::Network
