// list.json and dotted version strings: a manifest that parses writes back to one that parses
// to the same entries, and versions order consistently.
#include "common.h"

#include "Runtime/Bundles/BundleManifest.h"
#include "Runtime/Bundles/DottedVersion.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::Quiet();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (auto manifest = Runtime::BundleManifest::Parse(text, error)) {
        std::string again;
        auto back = Runtime::BundleManifest::Parse(manifest->ToJson(), again);
        Fuzz::Check(back.has_value());
        Fuzz::Check(back->assetbundles.size() == manifest->assetbundles.size());
        (void)Runtime::DottedVersion::Parse(manifest->version);
    }
    // Two version strings split at the first newline.
    const size_t cut = text.find('\n');
    const auto a = Runtime::DottedVersion::Parse(text.substr(0, cut));
    const auto b = Runtime::DottedVersion::Parse(cut == std::string_view::npos ? text : text.substr(cut + 1));
    if (a && b)
        Fuzz::Check((*a < *b) + (*b < *a) + (*a == *b) == 1);
    return 0;
}
