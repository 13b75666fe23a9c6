#pragma once

#include "Runtime/Bundles/AssetType.h"
#include "Runtime/Bundles/SpriteMetadata.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Runtime {

struct BundleIndexEntry {
    std::string name; // exact, case-sensitive
    AssetType type = AssetType::Text;
    std::string entry; // archive entry holding the bytes
    SpriteMetadata sprite;
};

// The "ab.json" index at the root of a bundle archive:
// {"format": "ab1", "bundle": N, "assets": [{"name", "type", "entry", "rect"?, "border"?, "pivot"?}]}.
class BundleIndex {
public:
    static constexpr std::string_view FILE_NAME = "ab.json";
    static constexpr std::string_view FORMAT = "ab1";

    // Nothing and a reason when the text is not a well-formed index.
    static std::optional<BundleIndex> Parse(std::string_view json, std::string& error);
    std::string ToJson() const;

    const std::string& Bundle() const { return _bundle; }
    void SetBundle(std::string bundle) { _bundle = std::move(bundle); }

    // Refuses an empty or duplicate name, or an empty entry.
    bool Add(BundleIndexEntry entry, std::string& error);
    const BundleIndexEntry* Find(std::string_view name) const;
    const std::vector<BundleIndexEntry>& Assets() const { return _assets; }

private:
    std::string _bundle;
    std::vector<BundleIndexEntry> _assets;
    std::map<std::string, size_t, std::less<>> _byName;
};

} // namespace Runtime
