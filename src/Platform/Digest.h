#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Platform {

// Message digests as lower-case hexadecimal text.
class Digest {
public:
    static std::string Md5(std::span<const uint8_t> data);
    static std::string Md5(std::string_view text);
    static std::string Sha256(std::span<const uint8_t> data);
    static std::string Sha256(std::string_view text);

    // Streamed over the file; empty when it cannot be read.
    static std::optional<std::string> Md5OfFile(const std::filesystem::path& file);
    static std::optional<std::string> Sha256OfFile(const std::filesystem::path& file);
};

} // namespace Platform
