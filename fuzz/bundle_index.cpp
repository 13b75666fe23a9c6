// Feeds arbitrary bytes to the bundle index reader and to the in-memory archive opening; a
// bundle that opens has every asset read back in every type.
#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Bundles/BundleIndex.h"
#include "Runtime/Log.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        // Above every level: refusals are expected here and printing them slows the run.
        Runtime::Log::SetConsoleLevel(static_cast<Runtime::LogLevel>(3));
        return true;
    }();
    (void)quiet;

    std::string error;
    auto index = Runtime::BundleIndex::Parse(std::string_view(reinterpret_cast<const char*>(data), size), error);
    if (index) {
        for (const auto& asset : index->Assets()) (void)index->Find(asset.name);
        (void)index->ToJson();
    }

    auto bundle = Runtime::AssetBundle::OpenFromMemory("fuzz", std::vector<uint8_t>(data, data + size));
    if (bundle) {
        for (const auto& name : bundle->AssetNames()) {
            for (auto type : {Runtime::AssetType::Template, Runtime::AssetType::Sprite, Runtime::AssetType::Text,
                              Runtime::AssetType::Font})
                (void)bundle->LoadAsset(name, type);
            (void)bundle->LoadBytes(name);
        }
        bundle->Unload(true);
    }
    return 0;
}
