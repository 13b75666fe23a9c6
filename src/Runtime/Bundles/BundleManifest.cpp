/*
 * Reads and writes the list of bundles with their sizes and digests. Only text that is not a JSON
 * object fails; below that, Parse skips list items that are not objects and fills each remaining
 * one through the field helpers, so an item without a name is still listed, with an empty one.
 * Callers must check the values they rely on.
 */
#include "Runtime/Bundles/BundleManifest.h"

#include <nlohmann/json.hpp>

#include <cstdint>

namespace Runtime {

namespace {

using nlohmann::json;

std::string TextField(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The parser stores non-negative integers as unsigned, so the signed branch serves negative ones.
// An unsigned value above INT64_MAX becomes 0 rather than wrapping to a negative size; fractions
// such as 1.5 and texts also give 0.
int64_t SizeField(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end())
        return 0;
    if (it->is_number_unsigned())
        return it->get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX) ? it->get<int64_t>() : 0;
    if (it->is_number_integer())
        return it->get<int64_t>();
    return 0;
}

} // namespace

std::optional<BundleManifest> BundleManifest::Parse(std::string_view text, std::string& error) {
    json root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        error = "manifest is not a JSON object";
        return std::nullopt;
    }
    BundleManifest manifest;
    manifest.version = TextField(root, "version");
    if (auto list = root.find("assetbundles"); list != root.end() && list->is_array()) {
        for (const json& item : *list) {
            if (!item.is_object())
                continue;
            manifest.assetbundles.push_back(
                {TextField(item, "name"), SizeField(item, "size"), TextField(item, "md5")});
        }
    }
    return manifest;
}

std::string BundleManifest::ToJson() const {
    nlohmann::ordered_json root;
    root["version"] = version;
    root["assetbundles"] = nlohmann::ordered_json::array();
    for (const auto& entry : assetbundles) {
        nlohmann::ordered_json item;
        item["name"] = entry.name;
        item["size"] = entry.size;
        item["md5"] = entry.md5;
        root["assetbundles"].push_back(std::move(item));
    }
    return root.dump(4, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace Runtime
