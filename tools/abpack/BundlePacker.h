#pragma once

#include <filesystem>
#include <string>

namespace Zove::Tools {

// Packs a bundle source folder into "<name>.ab". Every file becomes an asset; an optional
// "assets.json" at the folder's root sets the type, name and sprite metadata of the files it
// names by relative path ({"sprites/icon.png": {"type": "sprite", "border": [4, 4, 4, 4]}}).
// Other files are typed by place and extension: *.png sprite, *.json under templates/ template
// (named by stem), other *.json and *.txt text (named with extension), *.ttf and *.otf font.
class BundlePacker {
public:
    static constexpr const char* DESCRIPTION_FILE = "assets.json";

    // False and a reason when the folder cannot be packed; nothing is written then.
    static bool Pack(const std::filesystem::path& folder, const std::filesystem::path& output,
                     std::string& error);
};

} // namespace Zove::Tools
