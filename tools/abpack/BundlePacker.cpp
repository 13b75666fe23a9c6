/*
 * Packs a folder of assets into one zip archive with an index that gives the type, name and sprite
 * data of its files. Pack loads the files into memory in sorted order, then merges the description
 * files into one JSON object keyed by path from the root. Each file and its description become an
 * index entry, and the content is checked against the type. The archive is begun after all of that
 * has passed. It is written to a temporary file and renamed at the end, so a rejected folder
 * leaves an earlier bundle as it was.
 */
#include "BundlePacker.h"

#include "AtomicOutput.h"

#include "Runtime/Bundles/BundleIndex.h"
#include "Runtime/Bundles/ZipArchive.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>
#include <limits>
#include <map>
#include <memory>

namespace Zove::Tools {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Runtime::AssetType;

struct SourceFile {
    std::string entry; // relative path with "/"
    fs::path path;
    std::vector<uint8_t> bytes;
};

// An empty file gives an empty vector; nullopt means that the file could not be opened.
std::optional<std::vector<uint8_t>> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string Lower(std::string text) {
    // The parameter is unsigned char because tolower is undefined for the negative values that
    // bytes of non-ASCII names can have as plain char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::optional<AssetType> InferType(const std::string& entry) {
    std::string ext = Lower(fs::path(entry).extension().string());
    if (ext == ".png")
        return AssetType::Sprite;
    if (ext == ".json")
        return entry.starts_with("templates/") ? AssetType::Template : AssetType::Text;
    if (ext == ".txt")
        return AssetType::Text;
    if (ext == ".ttf" || ext == ".otf")
        return AssetType::Font;
    return std::nullopt;
}

std::string DefaultName(const std::string& entry, AssetType type) {
    fs::path path(entry);
    return type == AssetType::Text ? path.filename().string() : path.stem().string();
}

// A missing key is fine and leaves out as it was. The numbers are gathered in a local array first,
// so a bad element cannot leave out half filled.
template <size_t N>
bool ReadNumbers(const json& spec, const char* key, std::optional<std::array<float, N>>& out) {
    auto it = spec.find(key);
    if (it == spec.end())
        return true;
    if (!it->is_array() || it->size() != N)
        return false;
    std::array<float, N> values{};
    for (size_t i = 0; i < N; ++i) {
        // The size is tested as a double before narrowing: 1e39 is a valid JSON number but does
        // not fit a float. The negated comparison would also reject NaN.
        if (!(*it)[i].is_number() ||
            !(std::fabs((*it)[i].get<double>()) <= std::numeric_limits<float>::max()))
            return false;
        values[i] = (*it)[i].get<float>();
    }
    out = values;
    return true;
}

// The asset a file becomes, after the description (if any) has had its say.
bool Describe(const SourceFile& file, const json* spec, Runtime::BundleIndexEntry& asset,
              std::string& error) {
    std::optional<AssetType> type = InferType(file.entry);
    if (spec) {
        if (!spec->is_object()) {
            error = fmt::format("{}: the description of '{}' is not an object",
                                BundlePacker::DESCRIPTION_FILE, file.entry);
            return false;
        }
        if (auto t = spec->find("type"); t != spec->end()) {
            // A type in the description replaces the inferred one completely. A misspelt type is
            // an error even when the extension would have been enough, so the mistake does not
            // pass unnoticed.
            type = t->is_string() ? Runtime::ParseAssetType(t->get<std::string>()) : std::nullopt;
            if (!type) {
                error =
                    fmt::format("{}: '{}' has an unknown type", BundlePacker::DESCRIPTION_FILE, file.entry);
                return false;
            }
        }
    }
    if (!type) {
        error = fmt::format("cannot tell the asset type of '{}'; describe it in {}", file.entry,
                            BundlePacker::DESCRIPTION_FILE);
        return false;
    }
    asset.type = *type;
    asset.entry = file.entry;
    // The default name depends on the final type, so it is chosen after the description had its
    // chance to change that type.
    asset.name = DefaultName(file.entry, *type);
    if (spec) {
        if (auto n = spec->find("name"); n != spec->end()) {
            if (!n->is_string()) {
                error = fmt::format("{}: the name of '{}' is not a text", BundlePacker::DESCRIPTION_FILE,
                                    file.entry);
                return false;
            }
            asset.name = n->get<std::string>();
        }
        // These keys are read whatever the type is, so a malformed rect stops the build for a text
        // file too.
        if (!ReadNumbers(*spec, "rect", asset.sprite.rect) ||
            !ReadNumbers(*spec, "border", asset.sprite.border) ||
            !ReadNumbers(*spec, "pivot", asset.sprite.pivot)) {
            error = fmt::format("{}: bad rect, border or pivot for '{}'", BundlePacker::DESCRIPTION_FILE,
                                file.entry);
            return false;
        }
    }
    return true;
}

// Catches authoring mistakes at build time rather than when a page opens.
bool CheckContent(const SourceFile& file, AssetType type, std::string& error) {
    static constexpr uint8_t PNG_SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The length is tested first, since the comparison reads eight bytes from the file and a
    // shorter one would be read past its end.
    if (type == AssetType::Sprite &&
        (file.bytes.size() < sizeof PNG_SIGNATURE ||
         !std::equal(std::begin(PNG_SIGNATURE), std::end(PNG_SIGNATURE), file.bytes.begin()))) {
        error = fmt::format("sprite '{}' is not a PNG picture", file.entry);
        return false;
    }
    // Covers templates of whatever extension as well as .json files that a description has given
    // another type.
    bool isJson = type == AssetType::Template || Lower(fs::path(file.entry).extension().string()) == ".json";
    if (isJson && json::accept(file.bytes.begin(), file.bytes.end()) == false) {
        error = fmt::format("'{}' is not valid JSON", file.entry);
        return false;
    }
    if (file.bytes.size() > Runtime::ZipArchive::MAX_ENTRY_SIZE) {
        error = fmt::format("'{}' is larger than {} bytes", file.entry, Runtime::ZipArchive::MAX_ENTRY_SIZE);
        return false;
    }
    return true;
}

// Fills files with the content of the folder, leaving out description files and files whose name
// begins with a dot. Names are checked before the bytes are read, so a name the archive does not
// accept fails early.
bool Collect(const fs::path& folder, std::vector<SourceFile>& files, std::string& error) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file())
            continue;
        std::string entry = fs::relative(it->path(), folder).generic_string();
        if (it->path().filename() == BundlePacker::DESCRIPTION_FILE ||
            it->path().filename().string().starts_with("."))
            continue;
        if (auto why = Runtime::ZipArchive::CheckEntryName(entry)) {
            error = *why;
            return false;
        }
        auto bytes = ReadAll(it->path());
        if (!bytes) {
            error = fmt::format("cannot read {}", it->path().string());
            return false;
        }
        files.push_back({entry, it->path(), std::move(*bytes)});
    }
    // An error while walking ends the loop just as reaching the end does, so this check is what
    // tells a partial list from a complete one.
    if (ec) {
        error = fmt::format("cannot list {} ({})", folder.string(), ec.message());
        return false;
    }
    // Directory order is unspecified. Sorting fixes the order of the entries, which the archive
    // needs to come out the same from build to build.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.entry < b.entry; });
    return true;
}

// Drops an archive without writing it, so an early return from WriteArchive does not produce a
// file from the entries added so far.
struct ZipDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

bool AddEntry(zip_t* archive, const std::string& name, const std::vector<uint8_t>& bytes,
              std::string& error) {
    // libzip keeps a pointer to the bytes and reads them in zip_close; the final 0 means it will
    // not free them. The vectors must therefore stay alive and unchanged until the archive is
    // closed.
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    zip_int64_t index = source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
        // A successful zip_file_add takes over the source, so it may be freed here only because
        // adding failed.
        if (source)
            zip_source_free(source);
        error = fmt::format("cannot add '{}' ({})", name, zip_strerror(archive));
        return false;
    }
    // A fixed time keeps the archive, and so its MD5, the same from build to build.
    std::tm fixed{};
    // tm_year counts from 1900 and tm_mon stays 0 for January, so this is midnight on 1 January
    // 2020, local time. An isdst of -1 lets mktime work out daylight saving itself.
    fixed.tm_year = 2020 - 1900;
    fixed.tm_mday = 1;
    fixed.tm_isdst = -1;
    zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), std::mktime(&fixed), 0);
    return true;
}

bool WriteArchive(const fs::path& output, const std::vector<uint8_t>& indexBytes,
                  const std::vector<SourceFile>& files, std::string& error) {
    fs::path temporary = AtomicOutput::TemporaryFor(output);
    // ZIP_EXCL refuses an existing file, so a leftover from an interrupted build has to go first.
    // Removing a file that is not there is no error.
    fs::remove(temporary);
    int zipError = 0;
    std::unique_ptr<zip_t, ZipDiscard> archive(zip_open(temporary.c_str(), ZIP_CREATE | ZIP_EXCL, &zipError));
    if (!archive) {
        error = fmt::format("cannot create {}", temporary.string());
        return false;
    }
    if (!AddEntry(archive.get(), std::string(Runtime::BundleIndex::FILE_NAME), indexBytes, error))
        return false;
    for (const auto& file : files)
        if (!AddEntry(archive.get(), file.entry, file.bytes, error))
            return false;
    // The file is really written here. On failure the handle remains valid, which zip_strerror
    // relies on, and the deleter discards it later. On success it is already freed, so it has to
    // be released or it would be freed twice.
    if (zip_close(archive.get()) != 0) {
        error = fmt::format("cannot write {} ({})", temporary.string(), zip_strerror(archive.get()));
        fs::remove(temporary);
        return false;
    }
    archive.release(); // closed
    return AtomicOutput::Commit(output, error);
}

} // namespace

bool BundlePacker::Pack(const fs::path& folder, const fs::path& output, std::string& error) {
    if (!fs::is_directory(folder)) {
        error = fmt::format("{} is not a folder", folder.string());
        return false;
    }
    // Collected before the descriptions are read, because their keys are checked against this
    // list.
    std::vector<SourceFile> files;
    if (!Collect(folder, files, error))
        return false;

    // Each folder may describe its own files, so that separate sets of assets keep separate files.
    json description = json::object();
    std::error_code ec;
    std::vector<fs::path> descriptions;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file() && it->path().filename() == DESCRIPTION_FILE)
            descriptions.push_back(it->path());
    // Sorted so that the same folder reports the same file when two descriptions clash.
    std::sort(descriptions.begin(), descriptions.end());
    for (const auto& file : descriptions) {
        const std::string base = fs::relative(file.parent_path(), folder).generic_string();
        // The root comes out as "." and gets no prefix. In a folder ui the key icon.png becomes
        // ui/icon.png, the same form as SourceFile::entry.
        const std::string prefix = base == "." ? "" : base + "/";
        const std::string name = prefix + DESCRIPTION_FILE;
        auto bytes = ReadAll(file);
        // With false as the last argument a syntax error gives a discarded value and no exception.
        // An unreadable file is given the same value, so one check below handles both.
        json part = bytes ? json::parse(bytes->begin(), bytes->end(), nullptr, false)
                          : json(json::value_t::discarded);
        if (!part.is_object()) {
            error = fmt::format("{} is not a JSON object", file.string());
            return false;
        }
        for (auto& [key, value] : part.items()) {
            const std::string entry = prefix + key;
            // Catches misspelt keys and descriptions left behind after a file was renamed or
            // deleted.
            bool known =
                std::any_of(files.begin(), files.end(), [&](const auto& f) { return f.entry == entry; });
            if (!known) {
                error = fmt::format("{} describes '{}', which is not in the folder", name, key);
                return false;
            }
            // Happens when two folders describe one file, for example ui/icon.png in the root's
            // description and icon.png in the one inside ui.
            if (description.contains(entry)) {
                error = fmt::format("{} describes '{}' a second time", name, key);
                return false;
            }
            description[entry] = value;
        }
    }

    uint64_t total = 0;
    for (const auto& file : files)
        total += file.bytes.size();
    if (total > Runtime::ZipArchive::MAX_TOTAL_SIZE) {
        error = fmt::format("the files add up to more than {} bytes", Runtime::ZipArchive::MAX_TOTAL_SIZE);
        return false;
    }

    Runtime::BundleIndex index;
    // The bundle is named after the output file: out/common.zip gives common. Renaming the output
    // therefore changes the index too.
    index.SetBundle(output.stem().string());
    for (const auto& file : files) {
        Runtime::BundleIndexEntry asset;
        auto spec = description.find(file.entry);
        // A null spec means that nobody described the file, so its type and name come from the
        // path alone. The pointer leads into description, which is no longer changed at this
        // point.
        if (!Describe(file, spec == description.end() ? nullptr : &*spec, asset, error))
            return false;
        if (!CheckContent(file, asset.type, error))
            return false;
        if (!index.Add(std::move(asset), error))
            return false;
    }
    std::string indexText = index.ToJson();
    std::vector<uint8_t> indexBytes(indexText.begin(), indexText.end());
    return WriteArchive(output, indexBytes, files, error);
}

} // namespace Zove::Tools
