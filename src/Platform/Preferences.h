#pragma once

#include "Platform/SecretBox.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

namespace Platform {

// Persistent key-value preferences: text and 32-bit integer values in one SQLite table
// (WAL journal, synchronous=FULL). Every Set and Delete is its own committed transaction, so a
// value is on disk once the call returns; Save only folds the journal back into the database.
// Sealed values are kept encrypted (SecretBox, key in its own 0600 file beside the database).
// Values are never logged. Thread-safe.
class Preferences {
public:
    static constexpr const char* DATABASE_FILE = "preferences.db";
    static constexpr const char* KEY_FILE = "preferences.key";

    // A store in `folder` (created when missing); empty when the database cannot be opened.
    static std::unique_ptr<Preferences> Open(const std::filesystem::path& folder);

    // The app's store in the writable data folder, opened on first use. When that folder
    // cannot hold it the store lives in memory for this run (logged).
    static Preferences& Instance();
    // Opens the app's store on a thread of its own and returns at once (it waits on the disk
    // while the screen is made); Instance waits for it. Later calls do nothing.
    static void OpenEarly();
    // Puts another store behind Instance() (tests); nullptr goes back to the data folder.
    // Callers must not keep references to the previous store across this call.
    static void ReplaceInstance(std::unique_ptr<Preferences> store);

    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // Setters return false when the value could not be stored (logged, without the value).
    bool SetString(std::string_view key, std::string_view value);
    bool SetInt(std::string_view key, int value);
    // Reading a key that holds another kind of value gives the fallback.
    std::string GetString(std::string_view key, std::string_view fallback = "") const;
    int GetInt(std::string_view key, int fallback = 0) const;

    // Stores the value encrypted; never falls back to storing it in clear.
    bool SetSealedString(std::string_view key, std::string_view value);
    // The opened value; a plain text value left under the key by older code is returned as it
    // is (callers re-seal it); a value that does not open gives the fallback.
    std::string GetSealedString(std::string_view key, std::string_view fallback = "") const;

    bool HasKey(std::string_view key) const;
    bool DeleteKey(std::string_view key);
    bool DeleteAll();
    // Values are durable already; this checkpoints the journal into the database file.
    bool Save();

    const std::filesystem::path& Folder() const { return _folder; }

private:
    struct DatabaseClose {
        void operator()(sqlite3* db) const;
    };
    using Database = std::unique_ptr<sqlite3, DatabaseClose>;

    Preferences(Database db, std::filesystem::path folder);
    static std::unique_ptr<Preferences> OpenInMemory();

    // The sealing key, loaded or created on first use; null when it cannot be had.
    const SecretBox* Box() const;

    mutable std::mutex _mutex;
    Database _db;
    std::filesystem::path _folder; // empty for an in-memory store
    mutable std::optional<SecretBox> _box;
};

} // namespace Platform
