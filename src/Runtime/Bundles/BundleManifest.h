#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Runtime {

struct BundleManifestEntry {
    std::string name; // bundle file name relative to the bundle folder, may hold "/"
    int64_t size = 0;
    std::string md5; // hexadecimal digest of the file

    bool operator==(const BundleManifestEntry&) const = default;
};

// The bundle manifest "list.json": {"version": "1.0.0", "assetbundles": [{"name", "size", "md5"}]}.
// Read field by field: a missing or mistyped field keeps its default, unknown keys are dropped.
class BundleManifest {
public:
    std::string version;
    std::vector<BundleManifestEntry> assetbundles;

    // Nothing and a reason when the text is not a JSON object.
    static std::optional<BundleManifest> Parse(std::string_view json, std::string& error);
    // Indented, keys in the order above.
    std::string ToJson() const;

    bool operator==(const BundleManifest&) const = default;
};

} // namespace Runtime
