#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace Runtime {

// A ZIP archive held and read in memory, never extracted. Opening checks every entry so that a
// hostile file cannot name a path outside the archive, hide a zip bomb or need a password.
// Reads are serialised, so a worker thread may read while the main thread asks about entries.
class ZipArchive {
public:
    static constexpr uint64_t MAX_ENTRY_SIZE = 32ull << 20;
    static constexpr uint64_t MAX_TOTAL_SIZE = 256ull << 20;

    // Nothing and the reason when the bytes are refused.
    static std::unique_ptr<ZipArchive> Open(std::vector<uint8_t> bytes, std::string& error);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // The reason an entry name is refused: absolute, "..", backslash, NUL or empty.
    static std::optional<std::string> CheckEntryName(std::string_view name);

    bool Contains(std::string_view entry) const;
    // The archive as it was opened; the bytes never change while it lives.
    const std::vector<uint8_t>& Bytes() const { return _bytes; }
    // The whole entry, its checksum verified; nothing and the reason on failure.
    std::optional<std::vector<uint8_t>> Read(std::string_view entry, std::string& error);

private:
    struct ZipCloser {
        void operator()(zip* archive) const;
    };
    struct Entry {
        uint64_t index;
        uint64_t size;
    };

    explicit ZipArchive(std::vector<uint8_t> bytes);
    bool Index(std::string& error);

    std::mutex _mutex;
    std::vector<uint8_t> _bytes; // the archive reads from these in place
    std::unique_ptr<zip, ZipCloser> _zip;
    std::map<std::string, Entry, std::less<>> _entries;
};

} // namespace Runtime
