#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Zove::Tools {

// Writes "list.json" for a set of packed bundles: their file names, sizes and lower-case MD5.
class ManifestBuilder {
public:
    static bool Write(const std::filesystem::path& output, const std::string& version,
                      const std::vector<std::filesystem::path>& bundles, std::string& error);
    static std::optional<std::string> Md5OfFile(const std::filesystem::path& path);
};

} // namespace Zove::Tools
