/*
 * Provides the registry of native pickers, the shared file reader and the two desktop pickers.
 * RegisterDesktop stores a factory that chooses between portal and typed path each time Bind calls
 * it. Both pickers end in TypedPathFilePicker::Answer on a worker thread, which reads the file and
 * reports either its bytes or an error text. The registry and the path source have separate locks,
 * so a pick never waits for a registration.
 */
#include "Core/Utils/FilePickerNative.h"

#include "Core/Utils/DesktopFilePickers.h"
#include "Platform/Gallery/PortalGallery.h"

#include <fmt/format.h>

#include <fstream>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace Zove::Core {

namespace {

// Function-local statics are built on first use, so registration works even during another file's
// static initialization.
std::mutex& TableLock() {
    static std::mutex lock;
    return lock;
}

std::mutex& SourceLock() {
    static std::mutex lock;
    return lock;
}

std::function<std::string()>& PathSource() {
    static std::function<std::string()> source;
    return source;
}

} // namespace

std::variant<std::vector<uint8_t>, std::string>
FilePickerNative::ReadWholeFile(const std::filesystem::path& path) {
    std::error_code ec;
    // With the error code, a missing path, a directory or a failed query all give false instead of
    // throwing.
    if (!std::filesystem::is_regular_file(path, ec))
        return fmt::format("不是可读取的文件: {}", path.string());
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec)
        return fmt::format("无法读取文件大小: {}", path.string());
    // The limit is checked before anything is read, so a huge file costs no memory.
    if (size > MAX_FILE_BYTES)
        return fmt::format("文件超过 {} MB 的读取上限: {}", MAX_FILE_BYTES / (1024 * 1024), path.string());
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fmt::format("无法打开文件: {}", path.string());
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that shrank after the size query fails here; one that grew is cut at the queried
    // size. An empty file succeeds with an empty vector.
    if (static_cast<uintmax_t>(in.gcount()) != size)
        return fmt::format("读取文件失败: {}", path.string());
    return bytes;
}

std::map<std::string, FilePickerRegistry::Factory>& FilePickerRegistry::Table() {
    static std::map<std::string, Factory> table;
    return table;
}

void FilePickerRegistry::Register(const std::string& className, Factory factory) {
    std::lock_guard lock(TableLock());
    // Registering a name again replaces its factory; pickers already bound are unaffected.
    Table()[className] = std::move(factory);
}

void FilePickerRegistry::Unregister(const std::string& className) {
    std::lock_guard lock(TableLock());
    Table().erase(className);
}

std::shared_ptr<FilePickerNative> FilePickerRegistry::Bind(const std::string& className) {
    // Copied under the lock and called after it, so a slow factory, or one that uses the registry
    // itself, cannot block on TableLock.
    Factory factory;
    {
        std::lock_guard lock(TableLock());
        auto it = Table().find(className);
        if (it != Table().end())
            factory = it->second;
    }
    if (!factory)
        throw std::runtime_error(fmt::format("找不到文件选择器类 '{}'", className));
    auto native = factory();
    if (!native)
        throw std::runtime_error(fmt::format("文件选择器类 '{}' 无法创建", className));
    return native;
}

void FilePickerRegistry::RegisterDesktop() {
    Register(DESKTOP_CLASS, []() -> std::shared_ptr<FilePickerNative> {
        if (auto portal = Platform::PortalGallery::Connect())
            return std::make_shared<PortalFilePicker>(std::move(portal));
        return std::make_shared<TypedPathFilePicker>();
    });
}

// --- typed path ---

void TypedPathFilePicker::SetPathSource(std::function<std::string()> source) {
    std::lock_guard lock(SourceLock());
    PathSource() = std::move(source);
}

void TypedPathFilePicker::pickFile(std::vector<std::string>, std::shared_ptr<FilePickerCallback> callback) {
    std::string path;
    {
        std::lock_guard lock(SourceLock());
        // The source runs on the caller's thread with SourceLock held, so it must not call
        // SetPathSource. Only the resulting string goes to the worker; without a source it stays
        // empty and Answer reports an error.
        if (PathSource())
            path = PathSource()();
    }
    _worker.Run([path, callback] {
        if (callback)
            Answer(path, *callback);
    });
}

void TypedPathFilePicker::Answer(const std::string& path, FilePickerCallback& callback) {
    if (path.empty()) {
        callback.onError("请先在文件路径栏输入固件文件的路径");
        return;
    }
    auto read = ReadWholeFile(path);
    if (auto* error = std::get_if<std::string>(&read)) {
        callback.onError(*error);
        return;
    }
    // For "/tmp/fw.bin" the reported name is "fw.bin"; the bytes are moved, not copied.
    callback.onFileSelected(path, std::filesystem::path(path).filename().string(),
                            std::move(std::get<std::vector<uint8_t>>(read)));
}

// --- portal ---

PortalFilePicker::PortalFilePicker(std::unique_ptr<Platform::PortalGallery> portal)
    : _portal(std::move(portal)) {}

// Defined here because the header only forward-declares PortalGallery, and unique_ptr needs the
// complete type to delete it.
PortalFilePicker::~PortalFilePicker() = default;

void PortalFilePicker::pickFile(std::vector<std::string> mimeTypes,
                                std::shared_ptr<FilePickerCallback> callback) {
    std::string pattern = "*/*";
    if (!mimeTypes.empty() && std::find(mimeTypes.begin(), mimeTypes.end(), "*/*") == mimeTypes.end())
        pattern = mimeTypes.front();
    // Held weakly so a pending portal answer does not keep the worker alive; once the picker is
    // gone the answer is dropped without any callback.
    std::weak_ptr<FilePickerWorker> worker = _worker;
    _portal->PickImage("选择固件文件", pattern, [worker, callback](std::optional<std::string> path) {
        auto live = worker.lock();
        if (!live || !callback)
            return;
        live->Run([path, callback] {
            if (!path)
                callback->onFileSelectCanceled();
            else
                TypedPathFilePicker::Answer(*path, *callback);
        });
    });
}

} // namespace Zove::Core
