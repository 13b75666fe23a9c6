#pragma once

#include <string>
#include <string_view>

namespace Zove::UI::Pages {

// Where a downloaded device video is kept. The address comes from the cloud, so its last part
// is used only when it is a plain, safe name; the videos sit in their own folder, away from
// the bundles, the bundle manifest and the picture cache.
struct VideoFileName {
    static constexpr std::string_view FOLDER = "Videos";
    static constexpr size_t MAX_LENGTH = 128;

    // The part after the last "/" without query and fragment, percent-decoded, when it is made
    // only of letters, digits, ".", "_" and "-", 1 to 128 of them, not starting with ".";
    // otherwise "video_<md5 of the address>.mp4".
    static std::string For(std::string_view url);
    static bool IsSafe(std::string_view name);
};

// A device address may go into a query only as hexadecimal digits and colons.
bool IsPlainMac(std::string_view mac);

} // namespace Zove::UI::Pages
