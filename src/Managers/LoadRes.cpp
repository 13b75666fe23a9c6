/*
 * Finds, opens and caches resource bundles by name, and loads typed assets from them. The blocking
 * and the coroutine path take the same steps: look in the cache, open the file BundleFile picks,
 * fall back to the shipped copy, then pass the result to Admit, which decides what the cache
 * keeps. Init first drops bundles whose files changed, then opens the common ones and finally has
 * LanguageManager read its tables. The conversions at the end turn raw assets into the types
 * callers ask for.
 */
#include "Managers/LoadRes.h"

#include "Managers/LanguageManager.h"
#include "Platform/Folders.h"
#include "Runtime/Bundles/Asset.h"
#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Log.h"
#include "Runtime/Scheduler.h"
#include "Runtime/Templates/Template.h"
#include "Runtime/UI/Sprite.h"

#include <exception>
#include <system_error>
#include <vector>

namespace Zove::Managers {

namespace {

const Runtime::Logger log("LoadRes");

} // namespace

void LoadRes::Awake() {
    RegisterInstance(this);
    InstallBundleLookup();
}

// The lookup asks for the instance at every call, so one installed before any LoadRes exists moves
// to its cache as soon as Awake has registered it.
void LoadRes::InstallBundleLookup() {
    Runtime::Template::SetBundleLookup([](std::string_view name) -> std::shared_ptr<Runtime::AssetBundle> {
        const std::string bundleName(name);
        if (auto* self = Instance())
            return self->LoadBundle(bundleName);
        // Without an instance there is no cache to fill, so each lookup opens the file again.
        auto bundle = Runtime::AssetBundle::Open(BundleFile(bundleName));
        return bundle ? bundle : OpenShippedInstead(bundleName);
    });
}

std::filesystem::path LoadRes::BundleFile(const std::string& bundleName) {
    const std::string file = bundleName + ".ab";
    // With an error code the check does not throw; a path that cannot be examined counts as not
    // downloaded.
    std::error_code ec;
    auto downloaded = Platform::Folders::DataFolder() / file;
    if (std::filesystem::is_regular_file(downloaded, ec))
        return downloaded;
    return ShippedBundleFile(bundleName);
}

std::filesystem::path LoadRes::ShippedBundleFile(const std::string& bundleName) {
    return Platform::Folders::ShippedFolder() / (bundleName + ".ab");
}

std::shared_ptr<Runtime::AssetBundle> LoadRes::OpenShippedInstead(const std::string& bundleName) {
    const auto shipped = ShippedBundleFile(bundleName);
    // When BundleFile already names the shipped copy, that is the file that just failed, and
    // opening it again would gain nothing.
    if (BundleFile(bundleName) == shipped)
        return nullptr;
    log.Warning("下载的资源包无法打开，改用安装包自带的: {}", bundleName);
    return Runtime::AssetBundle::Open(shipped);
}

Runtime::Task<> LoadRes::Init() {
    log.Info("资源初始化");
    if (resPosition == ResPosition::资源包) {
        // Must come before the loads, which would otherwise hand back the outdated bundles from
        // the cache.
        UnloadChangedBundles();
        // Side by side: each load waits a frame for the bundle worker, not one after another.
        std::vector<Runtime::Task<std::shared_ptr<Runtime::AssetBundle>>> loads;
        for (const auto& name : commonList)
            loads.push_back(LoadBundleAsync(name));
        // Results are not looked at: a common bundle that fails is logged by its load, and
        // start-up goes on.
        for (auto& load : loads)
            co_await load;
    }
    // Runs in both modes. With 本地 the bundle loads yield nothing, and the language manager logs
    // that its tables could not be read.
    if (auto* languages = LanguageManager::Instance())
        co_await languages->Init();
    else
        log.Warning("没有语言管理器，跳过语言表");
}

std::shared_ptr<Runtime::AssetBundle> LoadRes::Cached(const std::string& bundleName) const {
    auto it = loadedBundles.find(bundleName);
    return it == loadedBundles.end() ? nullptr : it->second;
}

std::shared_ptr<Runtime::AssetBundle> LoadRes::Admit(const std::string& bundleName,
                                                     std::shared_ptr<Runtime::AssetBundle> bundle) {
    if (!bundle) {
        log.Error("资源包加载失败: {}", bundleName);
        return nullptr;
    }
    // Two loads of one bundle raced: the first one in the cache stays.
    if (auto cached = Cached(bundleName)) {
        // Admitting the very bundle that is already kept must not close it; only a different copy
        // is unloaded, together with its assets.
        if (cached != bundle)
            bundle->Unload(true);
        // Callers must go on with the returned bundle, as the one they passed in may just have
        // been closed.
        return cached;
    }
    loadedBundles.emplace(bundleName, bundle);
    return bundle;
}

// The name is taken by value because the coroutine outlives the call that started it. Another load
// of the same name may finish while this one waits; Admit settles which bundle stays.
Runtime::Task<std::shared_ptr<Runtime::AssetBundle>> LoadRes::LoadBundleAsync(std::string bundleName) {
    if (resPosition == ResPosition::本地)
        co_return nullptr;
    if (auto cached = Cached(bundleName))
        co_return cached;
    std::shared_ptr<Runtime::AssetBundle> bundle;
    try {
        auto request = Runtime::AssetBundle::OpenAsync(BundleFile(bundleName));
        // A named awaiter: g++ 12 destroys a capturing lambda temporary of a co_await twice.
        Runtime::WaitUntil opened([request] { return request->IsDone(); });
        co_await opened;
        // A null result means that the file did not open, which is when the shipped copy is tried;
        // an exception skips that attempt and gives nullptr.
        bundle = request->Result();
        if (!bundle)
            bundle = OpenShippedInstead(bundleName);
    } catch (const std::exception& e) {
        log.Error("资源包加载异常: {} {}", bundleName, e.what());
        co_return nullptr;
    }
    co_return Admit(bundleName, std::move(bundle));
}

// Blocks until the file is open. It may run while a LoadBundleAsync for the same name is waiting,
// in which case that load later gets this bundle from Admit.
std::shared_ptr<Runtime::AssetBundle> LoadRes::LoadBundle(const std::string& bundleName) {
    if (resPosition == ResPosition::本地)
        return nullptr;
    if (auto cached = Cached(bundleName))
        return cached;
    try {
        auto bundle = Runtime::AssetBundle::Open(BundleFile(bundleName));
        if (!bundle)
            bundle = OpenShippedInstead(bundleName);
        return Admit(bundleName, std::move(bundle));
    } catch (const std::exception& e) {
        log.Error("资源包加载异常: {} {}", bundleName, e.what());
        return nullptr;
    }
}

// The bundle travels with the asset because the conversion to a sprite or template needs it. An
// empty Raw means no bundle; a set bundle with a null asset means the asset was not delivered.
Runtime::Task<LoadRes::Raw> LoadRes::LoadRawAsync(std::string bundleName, std::string assetName,
                                                  Runtime::AssetType type) {
    auto bundle = co_await LoadBundleAsync(bundleName);
    if (!bundle)
        co_return Raw{};
    auto request = bundle->LoadAssetAsync(assetName, type);
    // The closure holds its own reference to the request for as long as the wait lasts.
    Runtime::WaitUntil loaded([request] { return request->IsDone(); });
    co_await loaded;
    co_return Raw{request->Result(), bundle};
}

LoadRes::Raw LoadRes::LoadRaw(const std::string& bundleName, const std::string& assetName,
                              Runtime::AssetType type) {
    auto bundle = LoadBundle(bundleName);
    if (!bundle)
        return {};
    return Raw{bundle->LoadAsset(assetName, type), bundle};
}

// An unknown name is ignored. The entry is erased as well, so the next request opens the file
// afresh.
void LoadRes::UnloadBundle(const std::string& bundleName) {
    auto it = loadedBundles.find(bundleName);
    if (it == loadedBundles.end())
        return;
    it->second->Unload(false);
    loadedBundles.erase(it);
}

void LoadRes::UnloadChangedBundles() {
    for (auto it = loadedBundles.begin(); it != loadedBundles.end();) {
        // BundleFile is asked again, so a bundle opened from the shipped copy is compared with a
        // download that has arrived since.
        if (it->second->IsUnchangedFile(BundleFile(it->first))) {
            ++it;
            continue;
        }
        it->second->Unload(true);
        // erase returns the next entry, so the iterator is advanced only for bundles that stay.
        it = loadedBundles.erase(it);
    }
}

// Clearing the map drops only the cache's references; code that still holds one of these bundles
// is left with an unloaded one.
void LoadRes::UnloadAllBundles(bool unloadLoadedAssets) {
    for (auto& [name, bundle] : loadedBundles)
        bundle->Unload(unloadLoadedAssets);
    loadedBundles.clear();
}

// Defined here because the header only forward-declares the Runtime types that the As
// specialisations work with.
std::shared_ptr<Runtime::Template> LoadRes::ToTemplate(const Runtime::Asset& asset,
                                                       const std::shared_ptr<Runtime::AssetBundle>& bundle) {
    return Runtime::Template::FromAsset(asset, bundle);
}

// With a bundle the sprite is loaded through it by the asset's name; without one it is built from
// the asset alone.
std::shared_ptr<Runtime::Sprite> LoadRes::ToSprite(const Runtime::Asset& asset,
                                                   const std::shared_ptr<Runtime::AssetBundle>& bundle) {
    return bundle ? Runtime::Template::LoadSprite(*bundle, asset.Name()) : Runtime::Sprite::FromAsset(asset);
}

// Null when nothing is held under that name, which sends LoadAssetAsync on to a real load.
std::shared_ptr<Runtime::Template> LoadRes::ReadyTemplate(const Runtime::AssetBundle& bundle,
                                                          const std::string& name) {
    return Runtime::Template::Cached(bundle, name);
}

std::shared_ptr<Runtime::Sprite> LoadRes::ReadySprite(const Runtime::AssetBundle& bundle,
                                                      const std::string& name) {
    return Runtime::Template::CachedSprite(bundle, name);
}

// Copies the text into its own string, so the result does not depend on the asset or bundle
// staying loaded.
std::shared_ptr<LoadRes::TextAsset>
LoadRes::As<LoadRes::TextAsset>::From(const Runtime::Asset& asset,
                                      const std::shared_ptr<Runtime::AssetBundle>&) {
    return std::make_shared<TextAsset>(TextAsset{std::string(asset.Text())});
}

} // namespace Zove::Managers
