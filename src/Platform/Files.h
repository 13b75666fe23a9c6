#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

using Bytes = std::vector<uint8_t>;

// Whole-file operations. Failures come back as empty results or false and are logged with the
// path (never with the content).
class Files {
public:
    using ReadDone = std::function<void(std::optional<Bytes>)>;
    using WriteDone = std::function<void(bool)>;

    static std::optional<Bytes> Read(const std::filesystem::path& file);
    static std::optional<std::string> ReadText(const std::filesystem::path& file);

    // Replaces the file in place, creating missing parent folders.
    static bool Write(const std::filesystem::path& file, std::span<const uint8_t> data);
    static bool Write(const std::filesystem::path& file, std::string_view text);

    // Writes a temporary file beside the target, flushes it to disk and renames it over the
    // target: readers see the old or the new content, never a mix, even after a crash.
    static bool WriteAtomic(const std::filesystem::path& file, std::span<const uint8_t> data);
    static bool WriteAtomic(const std::filesystem::path& file, std::string_view text);

    // Reads or writes (atomically) on the file worker; `done` runs on the main thread through
    // Runtime::Dispatcher. The caller guards `done` if its owner may be gone by then.
    static void ReadAsync(const std::filesystem::path& file, ReadDone done);
    static void WriteAsync(const std::filesystem::path& file, Bytes data, WriteDone done);
    // Blocks until the file worker has nothing left to do (shutdown, tests).
    static bool WaitForWorker(std::chrono::milliseconds timeout);

    // Removes a file or an empty folder; true when it is gone afterwards.
    static bool Delete(const std::filesystem::path& path);
    // Renames `from` over `to` and flushes the folder, so that the new name survives a power
    // cut; false (logged) when it cannot.
    static bool Replace(const std::filesystem::path& from, const std::filesystem::path& to);
    // Flushes a folder's entries (names made, renamed or removed) to disk.
    static void SyncFolder(const std::filesystem::path& folder);
    static bool Exists(const std::filesystem::path& path);
    static bool CreateFolders(const std::filesystem::path& folder);
    static std::optional<uint64_t> Size(const std::filesystem::path& file);

    // Regular files below `folder` (at any depth) whose name matches the shell pattern
    // (`*`, `?`, `[...]`), sorted. Symbolic links to folders are not followed.
    static std::vector<std::filesystem::path> Find(const std::filesystem::path& folder,
                                                   std::string_view namePattern);
};

} // namespace Platform
