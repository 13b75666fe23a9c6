/*
 * Collects named entries and writes them with libzip into an archive held in memory. The adding
 * calls only queue an entry and return the builder, so they can be chained; libzip comes in at
 * Build, which leaves the entries as they are and can be called again after more are added.
 */
#pragma once

#include <zip.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Builds ZIP archives in memory for tests, including ones our packer would never write.
class ZipBuilder {
public:
    ZipBuilder& Add(std::string name, std::string_view text) {
        return AddBytes(std::move(name), std::vector<uint8_t>(text.begin(), text.end()));
    }
    // store: no compression, so the data lies in the archive as given.
    ZipBuilder& AddBytes(std::string name, std::vector<uint8_t> bytes, bool store = false) {
        _entries.push_back({std::move(name), std::move(bytes), store, std::nullopt});
        return *this;
    }
    ZipBuilder& AddEncrypted(std::string name, std::string_view text, std::string password) {
        _entries.push_back(
            {std::move(name), std::vector<uint8_t>(text.begin(), text.end()), false, std::move(password)});
        return *this;
    }

    // Throws when libzip refuses an entry, for instance a second one with the same name.
    std::vector<uint8_t> Build() const {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
        // zip_close gives up the archive's reference to the target. This extra one keeps the
        // buffer alive to be read afterwards, and is released by zip_source_free below.
        zip_source_keep(target);
        zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
        if (!archive)
            throw std::runtime_error("zip_open_from_source failed");
        for (const auto& e : _entries) {
            // The 0 leaves the bytes with their entry: libzip does not copy them and reads them
            // only in zip_close, so _entries must not change before then.
            zip_source_t* data = zip_source_buffer(archive, e.bytes.data(), e.bytes.size(), 0);
            zip_int64_t index = zip_file_add(archive, e.name.c_str(), data, ZIP_FL_ENC_RAW);
            if (index < 0)
                throw std::runtime_error("zip_file_add failed: " + e.name);
            auto i = static_cast<zip_uint64_t>(index);
            if (e.store)
                zip_set_file_compression(archive, i, ZIP_CM_STORE, 0);
            else
                zip_set_file_compression(archive, i, ZIP_CM_DEFLATE, 1);
            // Fails when libzip was built without AES support.
            if (e.password && zip_file_set_encryption(archive, i, ZIP_EM_AES_256, e.password->c_str()) != 0)
                throw std::runtime_error("encryption unsupported");
        }
        if (zip_close(archive) != 0)
            throw std::runtime_error("zip_close failed");
        std::vector<uint8_t> bytes;
        zip_source_open(target);
        // The position at the end is the archive's size. Go back to the start before reading.
        zip_source_seek(target, 0, SEEK_END);
        bytes.resize(static_cast<size_t>(zip_source_tell(target)));
        zip_source_seek(target, 0, SEEK_SET);
        zip_source_read(target, bytes.data(), bytes.size());
        zip_source_close(target);
        zip_source_free(target);
        zip_error_fini(&error);
        return bytes;
    }

private:
    struct Entry {
        std::string name;
        std::vector<uint8_t> bytes;
        bool store;
        std::optional<std::string> password; // AES-256 when set
    };
    std::vector<Entry> _entries;
};
