#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// nlohmann-json without exceptions crossing the call: parse failures come back as empty results
// with a reason, and dumping never throws on invalid UTF-8.
class Json {
public:
    static std::optional<nlohmann::json> Parse(std::string_view text, std::string* error = nullptr);
    // Keys keep their order (records written back in declaration order).
    static std::optional<nlohmann::ordered_json> ParseOrdered(std::string_view text,
                                                              std::string* error = nullptr);
    static std::optional<nlohmann::json> ParseFile(const std::filesystem::path& file,
                                                   std::string* error = nullptr);

    // Invalid UTF-8 is replaced by U+FFFD instead of throwing; indent -1 writes one line.
    static std::string Dump(const nlohmann::json& value, int indent = -1);
    static std::string Dump(const nlohmann::ordered_json& value, int indent = -1);
};

} // namespace Platform
