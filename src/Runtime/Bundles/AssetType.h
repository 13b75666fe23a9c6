#pragma once

#include <optional>
#include <string_view>

namespace Runtime {

// What an asset of a bundle is; the index stores the lower-case names.
enum class AssetType { Template = 0, Sprite = 1, Text = 2, Font = 3 };

std::string_view AssetTypeName(AssetType type);
std::optional<AssetType> ParseAssetType(std::string_view name);

} // namespace Runtime
