#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// What the player may open: http and https addresses, and files inside the app's own data folder
// (downloaded videos). Everything else (file:, concat:, subfile:, pipe:, other folders ...) is
// refused. The FFmpeg whitelists keep nested opens (playlists, segments) to the same protocols.
struct VideoSource {
    // The address handed to FFmpeg.
    std::string address;
    std::string protocolWhitelist;
    std::string formatWhitelist;
    bool isFile = false;

    // None, with the reason in `why`, when the address is refused.
    static std::optional<VideoSource> Check(std::string_view url, const std::filesystem::path& dataFolder,
                                            std::string* why = nullptr);
};

} // namespace Platform
