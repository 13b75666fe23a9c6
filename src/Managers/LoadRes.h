#pragma once

#include "Runtime/Bundles/AssetType.h"
#include "Runtime/Component.h"
#include "Runtime/Scheduler.h"
#include "Runtime/SingleInstance.h"
#include "Runtime/Task.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Runtime {
class Asset;
class AssetBundle;
class Sprite;
class Template;
} // namespace Runtime

namespace Zove::Managers {

// Opens resource bundles by name, always preferring the downloaded copy in the writable folder
// over the shipped one, keeps them open by name and loads named, typed assets from them.
// Failures are logged and never cached, so a later request tries again.
class LoadRes : public Runtime::Component, public Runtime::SingleInstance<LoadRes> {
public:
    enum class ResPosition : int32_t {
        本地 = 1,   // no bundles: every load yields nothing
        资源包 = 2, // bundles
    };

    // The bytes of a text asset as UTF-8.
    struct TextAsset {
        std::string text;
    };

    ResPosition resPosition = ResPosition::资源包;
    // Bundles opened by Init, in order (an installation setting).
    std::vector<std::string> commonList;
    // Exact, case-sensitive names; only bundles that opened.
    std::map<std::string, std::shared_ptr<Runtime::AssetBundle>> loadedBundles;

    // Reopens the common bundles from the files now present, then loads the language tables.
    // A bundle whose file still holds the bytes it was opened from stays open, with everything
    // already read or decoded from it.
    Runtime::Task<> Init();

    Runtime::Task<std::shared_ptr<Runtime::AssetBundle>> LoadBundleAsync(std::string bundleName);
    std::shared_ptr<Runtime::AssetBundle> LoadBundle(const std::string& bundleName);
    // Keeps a bundle opened elsewhere (before start-up) as if it had been loaded here; a bundle
    // of that name already kept stays, and the other is closed.
    std::shared_ptr<Runtime::AssetBundle> Admit(const std::string& bundleName,
                                                std::shared_ptr<Runtime::AssetBundle> bundle);

    // T is Runtime::Template (page and widget templates), Runtime::Sprite (pictures) or TextAsset.
    // Nothing when the bundle is missing (logged), or the asset is missing or of another type.
    template <typename T>
    Runtime::Task<std::shared_ptr<T>> LoadAssetAsync(std::string bundleName, std::string assetName);
    template <typename T>
    std::shared_ptr<T> LoadAsset(const std::string& bundleName, const std::string& assetName);

    // Closes a cached bundle; assets already taken from it stay usable.
    void UnloadBundle(const std::string& bundleName);
    // Closes every cached bundle together with the assets taken from it (before bundle files
    // are replaced).
    void UnloadAllBundles(bool unloadLoadedAssets);

    // The file a bundle is opened from: <writable>/N.ab when it exists, else <shipped>/N.ab.
    static std::filesystem::path BundleFile(const std::string& bundleName);
    static std::filesystem::path ShippedBundleFile(const std::string& bundleName);
    // The shipped copy, when the downloaded one would not open; nullptr when there is no other copy.
    static std::shared_ptr<Runtime::AssetBundle> OpenShippedInstead(const std::string& bundleName);
    // Lets templates find the bundles of the sprites they name ("bundle:asset"): the cached ones
    // once a LoadRes lives, opened from their files before that (the app's own screen).
    static void InstallBundleLookup();

protected:
    void Awake() override;

private:
    template <typename T> struct As;
    struct Raw {
        std::shared_ptr<Runtime::Asset> asset;
        std::shared_ptr<Runtime::AssetBundle> bundle;
    };

    Runtime::Task<Raw> LoadRawAsync(std::string bundleName, std::string assetName, Runtime::AssetType type);
    Raw LoadRaw(const std::string& bundleName, const std::string& assetName, Runtime::AssetType type);
    // Closes, with their loaded assets, the cached bundles that their file would not open the same.
    void UnloadChangedBundles();
    std::shared_ptr<Runtime::AssetBundle> Cached(const std::string& bundleName) const;

    static std::shared_ptr<Runtime::Template> ToTemplate(const Runtime::Asset& asset,
                                                         const std::shared_ptr<Runtime::AssetBundle>& bundle);
    static std::shared_ptr<Runtime::Sprite> ToSprite(const Runtime::Asset& asset,
                                                     const std::shared_ptr<Runtime::AssetBundle>& bundle);
    // What the bundle has already read or decoded under that name (none for text assets).
    static std::shared_ptr<Runtime::Template> ReadyTemplate(const Runtime::AssetBundle& bundle,
                                                            const std::string& name);
    static std::shared_ptr<Runtime::Sprite> ReadySprite(const Runtime::AssetBundle& bundle,
                                                        const std::string& name);
};

template <> struct LoadRes::As<Runtime::Template> {
    static constexpr Runtime::AssetType TYPE = Runtime::AssetType::Template;
    static std::shared_ptr<Runtime::Template> From(const Runtime::Asset& a,
                                                   const std::shared_ptr<Runtime::AssetBundle>& b) {
        return ToTemplate(a, b);
    }
    static std::shared_ptr<Runtime::Template> Ready(const Runtime::AssetBundle& b, const std::string& name) {
        return ReadyTemplate(b, name);
    }
};
template <> struct LoadRes::As<Runtime::Sprite> {
    static constexpr Runtime::AssetType TYPE = Runtime::AssetType::Sprite;
    static std::shared_ptr<Runtime::Sprite> From(const Runtime::Asset& a,
                                                 const std::shared_ptr<Runtime::AssetBundle>& b) {
        return ToSprite(a, b);
    }
    static std::shared_ptr<Runtime::Sprite> Ready(const Runtime::AssetBundle& b, const std::string& name) {
        return ReadySprite(b, name);
    }
};
template <> struct LoadRes::As<LoadRes::TextAsset> {
    static constexpr Runtime::AssetType TYPE = Runtime::AssetType::Text;
    static std::shared_ptr<TextAsset> From(const Runtime::Asset& a,
                                           const std::shared_ptr<Runtime::AssetBundle>&);
    static std::shared_ptr<TextAsset> Ready(const Runtime::AssetBundle&, const std::string&) {
        return nullptr;
    }
};

template <typename T>
Runtime::Task<std::shared_ptr<T>> LoadRes::LoadAssetAsync(std::string bundleName, std::string assetName) {
    // Read before: handed over in the next frame, as the bundle worker's read would be, without it.
    if (auto bundle = Cached(bundleName))
        if (auto ready = As<T>::Ready(*bundle, assetName)) {
            co_await Runtime::NextFrame();
            co_return ready;
        }
    Raw raw = co_await LoadRawAsync(std::move(bundleName), std::move(assetName), As<T>::TYPE);
    co_return raw.asset ? As<T>::From(*raw.asset, raw.bundle) : nullptr;
}

template <typename T>
std::shared_ptr<T> LoadRes::LoadAsset(const std::string& bundleName, const std::string& assetName) {
    Raw raw = LoadRaw(bundleName, assetName, As<T>::TYPE);
    return raw.asset ? As<T>::From(*raw.asset, raw.bundle) : nullptr;
}

} // namespace Zove::Managers
