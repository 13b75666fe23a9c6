/*
 * Wraps nlohmann-json in two templates, so the plain and the key-ordered type behave alike. Parse
 * exceptions end in ParseAs, which turns them into an empty optional and, if asked for, a message.
 * ParseFile reads the text first and then takes the same path.
 */
#include "Platform/Json.h"

#include "Platform/Files.h"

namespace Platform {

namespace {

template <typename J> std::optional<J> ParseAs(std::string_view text, std::string* error) {
    try {
        // The text "null" gives a filled optional holding JSON null, so only a failed parse comes
        // back empty.
        return J::parse(text.begin(), text.end());
    } catch (const typename J::exception& e) {
        if (error)
            *error = e.what();
    }
    return std::nullopt;
}

template <typename J> std::string DumpAs(const J& value, int indent) {
    // The false keeps non-ASCII characters as UTF-8 instead of escaping them.
    return value.dump(indent, ' ', false, J::error_handler_t::replace);
}

} // namespace

std::optional<nlohmann::json> Json::Parse(std::string_view text, std::string* error) {
    return ParseAs<nlohmann::json>(text, error);
}

std::optional<nlohmann::ordered_json> Json::ParseOrdered(std::string_view text, std::string* error) {
    return ParseAs<nlohmann::ordered_json>(text, error);
}

std::optional<nlohmann::json> Json::ParseFile(const std::filesystem::path& file, std::string* error) {
    auto text = Files::ReadText(file);
    if (!text) {
        if (error)
            *error = "cannot read the file";
        return std::nullopt;
    }
    return Parse(*text, error);
}

std::string Json::Dump(const nlohmann::json& value, int indent) {
    return DumpAs(value, indent);
}
std::string Json::Dump(const nlohmann::ordered_json& value, int indent) {
    return DumpAs(value, indent);
}

} // namespace Platform
