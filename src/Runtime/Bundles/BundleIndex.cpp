/*
 * Turns the JSON index of a bundle into a checked list of assets and back. Parse checks the root,
 * then passes each asset it reads through Add, so parsed and hand-built indexes obey the same
 * rules on names and entries. The first fault ends the parse with a reason and no partial index.
 * Add keeps a name map in step with the list for Find, and ToJson writes the assets in list order,
 * so that order survives a round trip.
 */
#include "Runtime/Bundles/BundleIndex.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace Runtime {

namespace {

using nlohmann::json;

// A missing or null key succeeds and leaves the output unset, so "not given" stays distinct from
// zeros. The output is written only after all N values pass; a failed read never leaves it half
// filled.
template <size_t N>
bool ReadNumbers(const json& asset, const char* key, std::optional<std::array<float, N>>& out,
                 std::string& error) {
    auto it = asset.find(key);
    if (it == asset.end() || it->is_null())
        return true;
    if (!it->is_array() || it->size() != N) {
        error = fmt::format("\"{}\" must be an array of {} numbers", key, N);
        return false;
    }
    std::array<float, N> values{};
    for (size_t i = 0; i < N; ++i) {
        const json& v = (*it)[i];
        // The range is tested as a double before narrowing: 1e39 is a valid double but exceeds the
        // largest float, about 3.4e38. Written as a negated "<=", the test would refuse NaN too.
        if (!v.is_number() || !(std::fabs(v.get<double>()) <= std::numeric_limits<float>::max())) {
            error = fmt::format("\"{}\" must be an array of {} numbers", key, N);
            return false;
        }
        values[i] = v.get<float>();
    }
    out = values;
    return true;
}

template <size_t N> json WriteNumbers(const std::array<float, N>& values) {
    json array = json::array();
    for (float v : values)
        array.push_back(v);
    return array;
}

std::optional<std::string> StringField(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

} // namespace

std::optional<BundleIndex> BundleIndex::Parse(std::string_view text, std::string& error) {
    json root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        error = "index is not a JSON object";
        return std::nullopt;
    }
    // A missing or non-text format gives an empty optional, which equals no string, so it is
    // refused here as well.
    if (StringField(root, "format") != std::string(FORMAT)) {
        error = fmt::format("index format is not \"{}\"", FORMAT);
        return std::nullopt;
    }
    BundleIndex index;
    if (auto it = root.find("bundle"); it != root.end() && !it->is_null()) {
        if (!it->is_string()) {
            error = "\"bundle\" is not a text";
            return std::nullopt;
        }
        index._bundle = it->get<std::string>();
    }
    auto assets = root.find("assets");
    if (assets == root.end() || !assets->is_array()) {
        error = "index has no \"assets\" array";
        return std::nullopt;
    }
    for (const json& asset : *assets) {
        if (!asset.is_object()) {
            error = "an asset is not a JSON object";
            return std::nullopt;
        }
        auto name = StringField(asset, "name");
        auto typeName = StringField(asset, "type");
        auto entryName = StringField(asset, "entry");
        if (!name || !typeName || !entryName) {
            error = "an asset lacks its \"name\", \"type\" or \"entry\" text";
            return std::nullopt;
        }
        auto type = ParseAssetType(*typeName);
        if (!type) {
            error = fmt::format("asset '{}' has unknown type '{}'", *name, *typeName);
            return std::nullopt;
        }
        BundleIndexEntry entry{*name, *type, *entryName, {}};
        // Only sprites have these keys read; on other types they are ignored, whatever they hold.
        if (*type == AssetType::Sprite) {
            std::string why;
            if (!ReadNumbers(asset, "rect", entry.sprite.rect, why) ||
                !ReadNumbers(asset, "border", entry.sprite.border, why) ||
                !ReadNumbers(asset, "pivot", entry.sprite.pivot, why)) {
                error = fmt::format("sprite '{}': {}", *name, why);
                return std::nullopt;
            }
        }
        if (!index.Add(std::move(entry), error))
            return std::nullopt;
    }
    return index;
}

std::string BundleIndex::ToJson() const {
    // The ordered variant keeps keys in insertion order, where plain json would sort them by name.
    nlohmann::ordered_json root;
    root["format"] = FORMAT;
    root["bundle"] = _bundle;
    root["assets"] = nlohmann::ordered_json::array();
    for (const auto& a : _assets) {
        nlohmann::ordered_json asset;
        asset["name"] = a.name;
        asset["type"] = AssetTypeName(a.type);
        asset["entry"] = a.entry;
        if (a.type == AssetType::Sprite) {
            if (a.sprite.rect)
                asset["rect"] = WriteNumbers(*a.sprite.rect);
            if (a.sprite.border)
                asset["border"] = WriteNumbers(*a.sprite.border);
            if (a.sprite.pivot)
                asset["pivot"] = WriteNumbers(*a.sprite.pivot);
        }
        root["assets"].push_back(std::move(asset));
    }
    // Bytes that are not valid UTF-8 become replacement characters; the default handler would
    // throw instead.
    return root.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

bool BundleIndex::Add(BundleIndexEntry entry, std::string& error) {
    if (entry.name.empty()) {
        error = "an asset has an empty name";
        return false;
    }
    if (entry.entry.empty()) {
        error = fmt::format("asset '{}' names no entry", entry.name);
        return false;
    }
    if (_byName.contains(entry.name)) {
        error = fmt::format("duplicate asset name '{}'", entry.name);
        return false;
    }
    // The map holds positions, not pointers, because the vector may move its elements as it grows.
    // The position is taken before the push: the first asset gets 0, which is where it lands.
    _byName.emplace(entry.name, _assets.size());
    _assets.push_back(std::move(entry));
    return true;
}

// The pointer refers into the list, so a later Add may invalidate it. An unknown name gives null.
const BundleIndexEntry* BundleIndex::Find(std::string_view name) const {
    auto it = _byName.find(name);
    return it == _byName.end() ? nullptr : &_assets[it->second];
}

} // namespace Runtime
