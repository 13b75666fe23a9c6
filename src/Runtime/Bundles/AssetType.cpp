/*
 * Maps asset types to the names stored in the index and back by scanning one table, so both
 * directions stay in step; matching is exact, so "Sprite" yields nothing while "sprite" is found.
 */
#include "Runtime/Bundles/AssetType.h"

#include <array>
#include <utility>

namespace Runtime {

namespace {
constexpr std::array<std::pair<AssetType, std::string_view>, 4> kNames{{
    {AssetType::Template, "template"},
    {AssetType::Sprite, "sprite"},
    {AssetType::Text, "text"},
    {AssetType::Font, "font"},
}};
} // namespace

std::string_view AssetTypeName(AssetType type) {
    for (const auto& [t, name] : kNames)
        if (t == type)
            return name;
    return "unknown";
}

std::optional<AssetType> ParseAssetType(std::string_view name) {
    for (const auto& [t, n] : kNames)
        if (n == name)
            return t;
    return std::nullopt;
}

} // namespace Runtime
