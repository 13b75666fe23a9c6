#pragma once

#include "Runtime/Bundles/Asset.h"
#include "Runtime/Bundles/AsyncRequest.h"
#include "Runtime/Bundles/BundleIndex.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Runtime {

class ZipArchive;

// A resource bundle "N.ab": a ZIP archive whose "ab.json" index names typed assets. The archive
// is read into memory and checked when it opens; a refused bundle logs the reason and yields
// nothing. Assets are read on demand. Main thread only, except the work behind the async calls.
class AssetBundle : public std::enable_shared_from_this<AssetBundle> {
    struct Contents;
    struct Key {};

public:
    using OpenRequest = AsyncRequest<std::shared_ptr<AssetBundle>>;
    using LoadRequest = AsyncRequest<std::shared_ptr<Asset>>;

    // The bundle is named after the file's stem ("home" for ".../home.ab").
    static std::shared_ptr<AssetBundle> Open(const std::filesystem::path& path);
    static std::shared_ptr<AssetBundle> OpenFromMemory(std::string name, std::vector<uint8_t> bytes);
    // Reads and checks the file on the bundle worker; the result arrives through the main
    // thread's dispatcher in a later frame.
    static std::shared_ptr<OpenRequest> OpenAsync(const std::filesystem::path& path,
                                                  OpenRequest::Callback done = nullptr);

    const std::string& Name() const { return _name; }
    bool IsLoaded() const { return _contents != nullptr; }
    std::vector<std::string> AssetNames() const;

    // Nothing, without a log line, when no asset has that name or it has another type.
    // Loading a name again hands out the same asset while it is held.
    std::shared_ptr<Asset> LoadAsset(std::string_view name, AssetType type);
    // Always completes in a later frame, also when the answer is known at once.
    std::shared_ptr<LoadRequest> LoadAssetAsync(std::string_view name, AssetType type,
                                                LoadRequest::Callback done = nullptr);
    // The stored bytes of an asset of any type.
    std::optional<std::vector<uint8_t>> LoadBytes(std::string_view name);

    // Whether the bundle is open from that file and the file still holds the very bytes it was
    // read from, so that opening it again would give the same bundle.
    bool IsUnchangedFile(const std::filesystem::path& path) const;

    // Closes the archive. With unloadLoadedAssets the assets already handed out are released
    // too (they read as empty); without it they stay usable.
    void Unload(bool unloadLoadedAssets);

    AssetBundle(Key, std::string name, std::shared_ptr<Contents> contents);
    ~AssetBundle();

private:
    static std::shared_ptr<Contents> Build(std::vector<uint8_t> bytes, std::string& error);
    static std::shared_ptr<Contents> Load(const std::filesystem::path& path, std::string& error);
    static std::optional<std::vector<uint8_t>> ReadEntry(const Contents& contents,
                                                         const BundleIndexEntry& entry, std::string& error);
    static std::optional<std::vector<uint8_t>> ReadFile(const std::filesystem::path& path,
                                                        std::string& error);
    static std::shared_ptr<AssetBundle> Finish(std::string name, std::shared_ptr<Contents> contents,
                                               const std::string& error);
    std::shared_ptr<Asset> Adopt(const BundleIndexEntry& entry, std::vector<uint8_t> bytes);
    std::shared_ptr<Asset> Taken(std::string_view name);

    std::string _name;
    std::shared_ptr<Contents> _contents; // shared with reads in flight
    std::map<std::string, std::weak_ptr<Asset>, std::less<>> _taken;
};

} // namespace Runtime
