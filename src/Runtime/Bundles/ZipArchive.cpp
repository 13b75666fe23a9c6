/*
 * Opens a ZIP archive from memory through libzip and serves its entries by name. Open limits the
 * size, lets libzip check the structure, scans the raw names, and then has Index check each entry
 * and build the name map; a failure at any stage gives a reason and no archive. After that the map
 * no longer changes, and Read uses it to find the libzip index and the size to expect.
 */
#include "Runtime/Bundles/ZipArchive.h"

#include <fmt/format.h>
#include <zip.h>

#include <algorithm>

namespace Runtime {

namespace {

// Builds a little-endian number from its highest byte down: the bytes 50 4b 05 06 give 0x06054b50.
// There is no bounds check here, so callers must first make sure that the range lies inside the
// buffer.
uint64_t ReadLE(const std::vector<uint8_t>& b, uint64_t at, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | b[at + static_cast<uint64_t>(i)];
    return v;
}

// libzip hands out entry names as C strings, so a NUL inside a name would pass unseen as a
// shorter name. The raw names are looked at in the central directory instead.
bool RawNamesHaveNul(const std::vector<uint8_t>& b, std::string& error) {
    const uint64_t size = b.size();
    // Compares by subtraction, since at + n could wrap around for the 64-bit offsets a file may
    // give.
    auto fits = [&](uint64_t at, uint64_t n) { return at <= size && n <= size - at; };
    constexpr uint64_t EOCD = 22;
    if (size < EOCD)
        return false;
    uint64_t eocd = size - EOCD;
    // The end record is 22 bytes plus a comment of at most 0xFFFF bytes, so the backward search
    // can stop there. For 100000 bytes it starts at 99978 and goes no lower than 34443; a short
    // file is searched down to 0.
    const uint64_t lowest = size > EOCD + 0xFFFF ? size - EOCD - 0xFFFF : 0;
    while (ReadLE(b, eocd, 4) != 0x06054b50) {
        if (eocd == lowest)
            return false;
        --eocd;
    }
    uint64_t count = ReadLE(b, eocd + 10, 2);
    uint64_t offset = ReadLE(b, eocd + 16, 4);
    // Full-scale values mean that the real ones are in the ZIP64 end record. Its position is in
    // the 20-byte locator directly before the ordinary end record; with no locator there, the
    // values are taken literally.
    if ((count == 0xFFFF || offset == 0xFFFFFFFF) && eocd >= 20 && ReadLE(b, eocd - 20, 4) == 0x07064b50) {
        uint64_t zip64 = ReadLE(b, eocd - 20 + 8, 8);
        if (!fits(zip64, 56) || ReadLE(b, zip64, 4) != 0x06064b50)
            return false;
        count = ReadLE(b, zip64 + 32, 8);
        offset = ReadLE(b, zip64 + 48, 8);
    }
    for (uint64_t i = 0, at = offset; i < count; ++i) {
        if (!fits(at, 46) || ReadLE(b, at, 4) != 0x02014b50)
            return false;
        uint64_t nameLength = ReadLE(b, at + 28, 2);
        // Name, extra field and comment follow the 46 fixed bytes, and all three must be counted
        // to land on the next header. With lengths 5, 4 and 0 the next one is 55 bytes further on.
        uint64_t rest = nameLength + ReadLE(b, at + 30, 2) + ReadLE(b, at + 32, 2);
        if (!fits(at + 46, rest))
            return false;
        auto name = b.begin() + static_cast<std::ptrdiff_t>(at + 46);
        if (std::find(name, name + static_cast<std::ptrdiff_t>(nameLength), 0) !=
            name + static_cast<std::ptrdiff_t>(nameLength)) {
            error = "an entry name contains a NUL character";
            return true;
        }
        at += 46 + rest;
    }
    return false;
}

} // namespace

// Discarding closes the archive without writing anything back. The handle is declared after the
// bytes in the class, so it is destroyed first, while the buffer it reads from still exists.
void ZipArchive::ZipCloser::operator()(zip* archive) const {
    zip_discard(archive);
}

ZipArchive::ZipArchive(std::vector<uint8_t> bytes) : _bytes(std::move(bytes)) {}

ZipArchive::~ZipArchive() = default;

std::unique_ptr<ZipArchive> ZipArchive::Open(std::vector<uint8_t> bytes, std::string& error) {
    if (bytes.size() > MAX_TOTAL_SIZE) {
        error = fmt::format("archive is larger than {} bytes", MAX_TOTAL_SIZE);
        return nullptr;
    }
    // The bytes move into the object before libzip sees them, because the source keeps a pointer
    // to the buffer. The 0 passed below leaves ownership of it with this object.
    std::unique_ptr<ZipArchive> archive(new ZipArchive(std::move(bytes)));
    zip_error_t zipError;
    zip_error_init(&zipError);
    zip_source_t* source =
        zip_source_buffer_create(archive->_bytes.data(), archive->_bytes.size(), 0, &zipError);
    zip* opened = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zipError) : nullptr;
    if (!opened) {
        error = fmt::format("not a readable ZIP archive ({})", zip_error_strerror(&zipError));
        // Only a failed open leaves the source to be freed here; a successful one hands it to the
        // archive.
        if (source)
            zip_source_free(source);
        zip_error_fini(&zipError);
        return nullptr;
    }
    zip_error_fini(&zipError);
    archive->_zip.reset(opened);
    if (RawNamesHaveNul(archive->_bytes, error))
        return nullptr;
    if (!archive->Index(error))
        return nullptr;
    return archive;
}

std::optional<std::string> ZipArchive::CheckEntryName(std::string_view name) {
    if (name.empty())
        return "an entry has an empty name";
    if (name.find('\0') != std::string_view::npos)
        return "an entry name contains a NUL character";
    if (name.front() == '/')
        return fmt::format("entry '{}' has an absolute path", name);
    if (name.find('\\') != std::string_view::npos)
        return fmt::format("entry '{}' contains a backslash", name);
    // Refuses ".." anywhere, not just as a path part, so "a..b" is refused too.
    if (name.find("..") != std::string_view::npos)
        return fmt::format("entry '{}' contains \"..\"", name);
    return std::nullopt;
}

bool ZipArchive::Index(std::string& error) {
    zip_int64_t count = zip_get_num_entries(_zip.get(), 0);
    uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        // The raw flag gives the name bytes as stored, without conversion, so the checks and the
        // map use the same bytes.
        if (zip_stat_index(_zip.get(), index, ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
            !(st.valid & ZIP_STAT_SIZE)) {
            error = fmt::format("entry {} cannot be read ({})", i, zip_strerror(_zip.get()));
            return false;
        }
        std::string_view name(st.name);
        if (auto why = CheckEntryName(name)) {
            error = *why;
            return false;
        }
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
            error = fmt::format("entry '{}' is encrypted", name);
            return false;
        }
        if ((st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method != ZIP_CM_STORE &&
            st.comp_method != ZIP_CM_DEFLATE) {
            error = fmt::format("entry '{}' uses compression method {}", name, st.comp_method);
            return false;
        }
        if (st.size > MAX_ENTRY_SIZE) {
            error = fmt::format("entry '{}' is larger than {} bytes", name, MAX_ENTRY_SIZE);
            return false;
        }
        // Each size is limited before it is added and the sum is checked every time, so the total
        // cannot wrap. Folder entries count as well, since they are skipped only afterwards.
        total += st.size;
        if (total > MAX_TOTAL_SIZE) {
            error = fmt::format("entries add up to more than {} bytes", MAX_TOTAL_SIZE);
            return false;
        }
        if (name.back() == '/')
            continue; // a folder
        if (!_entries.emplace(std::string(name), Entry{index, st.size}).second) {
            error = fmt::format("entry '{}' appears twice", name);
            return false;
        }
    }
    return true;
}

bool ZipArchive::Contains(std::string_view entry) const {
    return _entries.find(entry) != _entries.end();
}

std::optional<std::vector<uint8_t>> ZipArchive::Read(std::string_view entry, std::string& error) {
    auto it = _entries.find(entry);
    if (it == _entries.end()) {
        error = fmt::format("no entry '{}'", entry);
        return std::nullopt;
    }
    // The lookup above needs no lock because the map is fixed after opening. The libzip handle and
    // its error text are shared by all reads, so everything from here on is serialised.
    std::lock_guard lock(_mutex);
    zip_file_t* file = zip_fopen_index(_zip.get(), it->second.index, 0);
    if (!file) {
        error = fmt::format("entry '{}' cannot be opened ({})", entry, zip_strerror(_zip.get()));
        return std::nullopt;
    }
    std::vector<uint8_t> data(it->second.size);
    uint64_t done = 0;
    bool ok = true;
    // A read may return fewer bytes than asked for, so the loop goes on until the declared size is
    // reached. An end or error before that counts as damage.
    while (ok && done < data.size()) {
        zip_int64_t n = zip_fread(file, data.data() + done, data.size() - done);
        if (n <= 0)
            ok = false;
        else
            done += static_cast<uint64_t>(n);
    }
    // One more read reaches the end, where the checksum is verified; data past the declared size
    // is refused rather than read.
    uint8_t extra = 0;
    if (ok && zip_fread(file, &extra, 1) != 0)
        ok = false;
    // The reason must be fetched before zip_fclose, which frees the file that holds it.
    if (!ok)
        error = fmt::format("entry '{}' is damaged ({})", entry, zip_file_strerror(file));
    zip_fclose(file);
    if (!ok)
        return std::nullopt;
    return data;
}

} // namespace Runtime
