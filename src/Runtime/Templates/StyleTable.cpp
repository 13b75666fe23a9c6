/*
 * Reads the style table from JSON and answers token lookups from three maps. Parse is strict: the
 * first bad entry logs an error and discards the whole table, so a table that exists is complete.
 * OfBundle adds a store of tables per open bundle on top of Parse.
 */
#include "Runtime/Templates/StyleTable.h"

#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Log.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace Runtime {

namespace {

const Logger log("StyleTable");

bool Fail(std::string_view name, std::string_view what) {
    log.Error("{}: {}", std::string(name), std::string(what));
    return false;
}

// A leading '#' marks a literal colour and a leading '-' a negated number in the lookups, so a key
// that starts with either could not be reached.
bool IsToken(const std::string& key) {
    return !key.empty() && key.front() != '#' && key.front() != '-';
}

} // namespace

std::shared_ptr<const StyleTable> StyleTable::Parse(std::string_view json, std::string_view name) {
    // With exceptions turned off, bad JSON comes back as a discarded value.
    const auto j = nlohmann::json::parse(json, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Fail(name, "the style table is not a JSON object");
        return nullptr;
    }
    auto table = std::make_shared<StyleTable>();
    float lineHeight = 1.3f;
    if (auto it = j.find("lineHeight"); it != j.end()) {
        if (!it->is_number() || !(it->get<double>() > 0 && it->get<double>() < 10)) {
            Fail(name, "'lineHeight' is not a number between 0 and 10");
            return nullptr;
        }
        lineHeight = it->get<float>();
    }
    // A missing section counts as empty; one that is present but null is refused by the check
    // below.
    const auto colors = j.value("colors", nlohmann::json::object());
    if (!colors.is_object()) {
        Fail(name, "'colors' is not an object");
        return nullptr;
    }
    for (const auto& [key, value] : colors.items()) {
        auto color = value.is_string() ? Color::Parse(value.get<std::string>()) : std::nullopt;
        if (!IsToken(key) || !color) {
            Fail(name, "colour '" + key + "' is not \"#RRGGBB[AA]\"");
            return nullptr;
        }
        table->_colors.emplace(key, *color);
    }
    const auto textStyles = j.value("textStyles", nlohmann::json::object());
    if (!textStyles.is_object()) {
        Fail(name, "'textStyles' is not an object");
        return nullptr;
    }
    for (const auto& [key, value] : textStyles.items()) {
        // The checks run left to right, each relying on the one before. The range is tested as a
        // 64-bit value, so a huge size is refused before it is narrowed to int.
        if (!IsToken(key) || !value.is_object() || !value.contains("size") ||
            !value["size"].is_number_integer() || value["size"].get<int64_t>() <= 0 ||
            value["size"].get<int64_t>() > 1000) {
            Fail(name, "text style '" + key + "' has no size between 1 and 1000");
            return nullptr;
        }
        TextStyle style;
        style.size = value["size"].get<int>();
        style.bold = value.value("bold", false);
        // There is one line height for the whole table, copied into each style.
        style.lineHeight = lineHeight;
        table->_textStyles.emplace(key, style);
    }
    const auto numbers = j.value("numbers", nlohmann::json::object());
    if (!numbers.is_object()) {
        Fail(name, "'numbers' is not an object");
        return nullptr;
    }
    for (const auto& [key, value] : numbers.items()) {
        if (!IsToken(key) || !value.is_number() || !std::isfinite(value.get<double>())) {
            Fail(name, "number '" + key + "' is not a finite number");
            return nullptr;
        }
        table->_numbers.emplace(key, value.get<float>());
    }
    return table;
}

std::shared_ptr<const StyleTable> StyleTable::OfBundle(AssetBundle& bundle) {
    // Keyed by the bundle's address while it lives; a reopened bundle reads its table afresh.
    static std::map<const AssetBundle*,
                    std::pair<std::weak_ptr<const AssetBundle>, std::shared_ptr<const StyleTable>>>
        tables;
    // Entries of destroyed bundles go before the search, as a new bundle may have got the same
    // address.
    std::erase_if(tables, [](const auto& e) { return e.second.first.expired(); });
    if (auto it = tables.find(&bundle); it != tables.end())
        return it->second.second;
    auto asset = bundle.LoadAsset(ASSET, AssetType::Text);
    if (!asset)
        return nullptr;
    auto table = Parse(asset->Text(), bundle.Name() + ":" + ASSET);
    // A malformed table is stored too, as a null pointer, so it is not parsed again while the
    // bundle lives. A bundle without the asset is not stored and is asked again on the next call.
    tables[&bundle] = {bundle.weak_from_this(), table};
    return table;
}

std::optional<Color> StyleTable::FindColor(std::string_view token) const {
    auto it = _colors.find(token);
    if (it == _colors.end())
        return std::nullopt;
    return it->second;
}

std::optional<StyleTable::TextStyle> StyleTable::FindTextStyle(std::string_view token) const {
    auto it = _textStyles.find(token);
    if (it == _textStyles.end())
        return std::nullopt;
    return it->second;
}

std::optional<float> StyleTable::FindNumber(std::string_view token) const {
    // With "margin" at 48, "margin" gives 48 and "-margin" gives -48.
    const bool negative = !token.empty() && token.front() == '-';
    auto it = _numbers.find(negative ? token.substr(1) : token);
    if (it == _numbers.end())
        return std::nullopt;
    return negative ? -it->second : it->second;
}

} // namespace Runtime
