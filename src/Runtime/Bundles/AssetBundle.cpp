/*
 * Opens zip archives as bundles and hands out their assets, either directly or through a worker.
 * Reading the file, checking the index and unpacking entries touch only Contents, so they can run
 * on the worker; Finish, Adopt and the request callbacks run through the Dispatcher in the
 * asynchronous paths. The bundle remembers handed-out assets by weak reference, so a name asked
 * for twice gives the same object while someone holds it. Unload drops the bundle's hold on
 * Contents, and loads still under way then complete with null.
 */
#include "Runtime/Bundles/AssetBundle.h"

#include "Runtime/Bundles/BundleWorker.h"
#include "Runtime/Bundles/ZipArchive.h"
#include "Runtime/Dispatcher.h"
#include "Runtime/Log.h"

#include <fstream>
#include <new>

namespace Runtime {

namespace {
const Logger log("AssetBundle");
} // namespace

// Shared between the bundle and running worker jobs: after Unload the archive lives on until the
// last job that reads it is done.
struct AssetBundle::Contents {
    std::unique_ptr<ZipArchive> archive;
    BundleIndex index;
    std::filesystem::path file; // empty when opened from memory
};

AssetBundle::AssetBundle(Key, std::string name, std::shared_ptr<Contents> contents)
    : _name(std::move(name)), _contents(std::move(contents)) {}

AssetBundle::~AssetBundle() = default;

// Gives null with the reason in error unless the archive opens, its index parses and each indexed
// asset has its entry. A bundle with a missing entry is thus refused at opening, not at the first
// load of that asset.
std::shared_ptr<AssetBundle::Contents> AssetBundle::Build(std::vector<uint8_t> bytes, std::string& error) {
    auto contents = std::make_shared<Contents>();
    contents->archive = ZipArchive::Open(std::move(bytes), error);
    if (!contents->archive)
        return nullptr;
    std::string why;
    auto indexBytes = contents->archive->Read(BundleIndex::FILE_NAME, why);
    if (!indexBytes) {
        // Read's own reason is used if the index entry exists but cannot be read; otherwise the
        // message says that there is none.
        error = contents->archive->Contains(BundleIndex::FILE_NAME)
                    ? why
                    : fmt::format("no \"{}\" index", BundleIndex::FILE_NAME);
        return nullptr;
    }
    std::string_view text(reinterpret_cast<const char*>(indexBytes->data()), indexBytes->size());
    auto index = BundleIndex::Parse(text, error);
    if (!index)
        return nullptr;
    for (const auto& asset : index->Assets()) {
        if (!contents->archive->Contains(asset.entry)) {
            error = fmt::format("asset '{}' names the missing entry '{}'", asset.name, asset.entry);
            return nullptr;
        }
    }
    contents->index = std::move(*index);
    return contents;
}

std::optional<std::vector<uint8_t>> AssetBundle::ReadFile(const std::filesystem::path& path,
                                                          std::string& error) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        error = fmt::format("cannot read {} ({})", path.string(), ec.message());
        return std::nullopt;
    }
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (size > ZipArchive::MAX_TOTAL_SIZE) {
        error = fmt::format("archive is larger than {} bytes", ZipArchive::MAX_TOTAL_SIZE);
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes(size);
    // A file that became shorter after its size was taken fails here instead of leaving zeros at
    // the end of the buffer.
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        error = fmt::format("cannot read {}", path.string());
        return std::nullopt;
    }
    return bytes;
}

std::shared_ptr<AssetBundle::Contents> AssetBundle::Load(const std::filesystem::path& path,
                                                         std::string& error) {
    // Running out of memory becomes an ordinary error text, so both ways of opening a file report
    // it through Finish.
    try {
        if (auto bytes = ReadFile(path, error)) {
            auto contents = Build(std::move(*bytes), error);
            if (contents)
                contents->file = path;
            return contents;
        }
    } catch (const std::bad_alloc&) {
        error = "out of memory";
    }
    return nullptr;
}

std::optional<std::vector<uint8_t>>
AssetBundle::ReadEntry(const Contents& contents, const BundleIndexEntry& entry, std::string& error) {
    try {
        return contents.archive->Read(entry.entry, error);
    } catch (const std::bad_alloc&) {
        error = "out of memory";
    }
    return std::nullopt;
}

// The common end of all ways to open a bundle: logs the reason for missing contents and returns
// null, or wraps the contents in a bundle.
std::shared_ptr<AssetBundle> AssetBundle::Finish(std::string name, std::shared_ptr<Contents> contents,
                                                 const std::string& error) {
    if (!contents) {
        log.Error("cannot open bundle '{}': {}", name, error);
        return nullptr;
    }
    return std::make_shared<AssetBundle>(Key{}, std::move(name), std::move(contents));
}

std::shared_ptr<AssetBundle> AssetBundle::OpenFromMemory(std::string name, std::vector<uint8_t> bytes) {
    std::string error;
    std::shared_ptr<Contents> contents;
    try {
        // Contents::file stays empty here, so IsUnchangedFile answers false for a bundle opened
        // from memory.
        contents = Build(std::move(bytes), error);
    } catch (const std::bad_alloc&) {
        error = "out of memory";
    }
    return Finish(std::move(name), std::move(contents), error);
}

std::shared_ptr<AssetBundle> AssetBundle::Open(const std::filesystem::path& path) {
    std::string error;
    auto contents = Load(path, error);
    // The bundle is named after the file without folder and last extension: "packs/home.zip"
    // becomes "home".
    return Finish(path.stem().string(), std::move(contents), error);
}

std::shared_ptr<AssetBundle::OpenRequest> AssetBundle::OpenAsync(const std::filesystem::path& path,
                                                                 OpenRequest::Callback done) {
    auto request = std::make_shared<OpenRequest>(std::move(done));
    // The worker does the reading and parsing, then posts the result; the bundle is created and
    // the callback run when the Dispatcher takes up that post. The captured request stays alive
    // until then, even if the caller drops its own pointer. Failure also completes the request,
    // with null.
    BundleWorker::Run([request, path] {
        std::string error;
        auto contents = Load(path, error);
        Dispatcher::Post([request, name = path.stem().string(), contents, error] {
            request->Complete(Finish(name, contents, error));
        });
    });
    return request;
}

std::vector<std::string> AssetBundle::AssetNames() const {
    std::vector<std::string> names;
    if (!_contents)
        return names;
    for (const auto& asset : _contents->index.Assets())
        names.push_back(asset.name);
    return names;
}

// Returns the asset already handed out under this name if it is still held and not released. A
// stale record is erased, so the next load reads the entry again.
std::shared_ptr<Asset> AssetBundle::Taken(std::string_view name) {
    auto it = _taken.find(name);
    if (it == _taken.end())
        return nullptr;
    auto asset = it->second.lock();
    if (!asset || asset->IsReleased()) {
        _taken.erase(it);
        return nullptr;
    }
    return asset;
}

std::shared_ptr<Asset> AssetBundle::Adopt(const BundleIndexEntry& entry, std::vector<uint8_t> bytes) {
    // Checked again because two asynchronous loads of one name can both have read the entry: the
    // first to arrive creates the asset, the second gets that same asset and its bytes are
    // dropped.
    if (auto held = Taken(entry.name))
        return held;
    auto asset = std::make_shared<Asset>(entry.name, entry.type, std::move(bytes), entry.sprite);
    _taken[entry.name] = asset;
    return asset;
}

std::shared_ptr<Asset> AssetBundle::LoadAsset(std::string_view name, AssetType type) {
    if (!_contents) {
        log.Warning("bundle '{}' is unloaded; asset '{}' not loaded", _name, name);
        return nullptr;
    }
    const BundleIndexEntry* entry = _contents->index.Find(name);
    // An unknown name and a name of another type both give null without a log line.
    if (!entry || entry->type != type)
        return nullptr;
    if (auto held = Taken(name))
        return held;
    std::string error;
    auto bytes = ReadEntry(*_contents, *entry, error);
    if (!bytes) {
        log.Error("asset '{}' of bundle '{}' cannot be read: {}", name, _name, error);
        return nullptr;
    }
    return Adopt(*entry, std::move(*bytes));
}

std::shared_ptr<AssetBundle::LoadRequest> AssetBundle::LoadAssetAsync(std::string_view name, AssetType type,
                                                                      LoadRequest::Callback done) {
    auto request = std::make_shared<LoadRequest>(std::move(done));
    // Answers known at once are posted as well, so the callback follows the same path as after a
    // real load. Capturing request by reference is fine for this local helper; the posted function
    // holds its own copy.
    auto answerLater = [&request](std::shared_ptr<Asset> asset) {
        Dispatcher::Post([request, asset] { request->Complete(asset); });
        return request;
    };
    if (!_contents) {
        log.Warning("bundle '{}' is unloaded; asset '{}' not loaded", _name, name);
        return answerLater(nullptr);
    }
    const BundleIndexEntry* found = _contents->index.Find(name);
    if (!found || found->type != type)
        return answerLater(nullptr);
    if (auto held = Taken(name))
        return answerLater(held);

    // The job holds the bundle weakly and the contents strongly: a pending load does not keep the
    // bundle alive, yet its archive cannot vanish during the read.
    std::weak_ptr<AssetBundle> self = weak_from_this();
    BundleWorker::Run([request, self, contents = _contents, entry = *found] {
        std::string error;
        auto bytes = ReadEntry(*contents, entry, error);
        Dispatcher::Post([request, self, contents, entry, bytes = std::move(bytes), error]() mutable {
            auto bundle = self.lock();
            // After Unload the bundle may still exist with null contents, so a successful lock is
            // not enough; the contents must be the ones the job read from.
            if (!bundle || bundle->_contents != contents) {
                log.Warning("bundle was unloaded before asset '{}' finished loading", entry.name);
                request->Complete(nullptr);
                return;
            }
            if (!bytes) {
                log.Error("asset '{}' of bundle '{}' cannot be read: {}", entry.name, bundle->_name, error);
                request->Complete(nullptr);
                return;
            }
            request->Complete(bundle->Adopt(entry, std::move(*bytes)));
        });
    });
    return request;
}

// Works for an asset of any type and leaves no record in _taken: each call reads the entry anew
// and gives the caller its own bytes.
std::optional<std::vector<uint8_t>> AssetBundle::LoadBytes(std::string_view name) {
    if (!_contents)
        return std::nullopt;
    const BundleIndexEntry* entry = _contents->index.Find(name);
    if (!entry)
        return std::nullopt;
    std::string error;
    auto bytes = ReadEntry(*_contents, *entry, error);
    if (!bytes)
        log.Error("asset '{}' of bundle '{}' cannot be read: {}", name, _name, error);
    return bytes;
}

// True if the bundle was opened from exactly this path and the file still holds the same bytes as
// the archive in memory. The whole file is read for that; a failed read counts as changed.
bool AssetBundle::IsUnchangedFile(const std::filesystem::path& path) const {
    if (!_contents || _contents->file.empty() || _contents->file != path)
        return false;
    const auto& held = _contents->archive->Bytes();
    std::error_code ec;
    // A file of another size cannot hold the same bytes; skip reading it.
    if (std::filesystem::file_size(path, ec) != held.size() || ec)
        return false;
    std::string error;
    try {
        const auto bytes = ReadFile(path, error);
        return bytes && *bytes == held;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// With false, assets already handed out keep their bytes, as they own them apart from the archive.
// With true, those still held are emptied and marked released. The records are cleared in both
// cases.
void AssetBundle::Unload(bool unloadLoadedAssets) {
    _contents.reset();
    if (unloadLoadedAssets) {
        for (auto& [name, weak] : _taken)
            if (auto asset = weak.lock())
                asset->Release();
    }
    _taken.clear();
}

} // namespace Runtime
