#include "Platform/Preferences.h"

#include "Platform/Files.h"
#include "Platform/Folders.h"
#include "Runtime/Log.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <future>

namespace Platform {

namespace fs = std::filesystem;

namespace {

const Runtime::Logger log("Preferences");

// A prepared statement, finalised when it goes out of scope.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : _db(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &_stmt, nullptr) != SQLITE_OK) {
            log.Error("cannot prepare a statement: {}", sqlite3_errmsg(db));
            _stmt = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    explicit operator bool() const { return _stmt != nullptr; }
    sqlite3_stmt* Get() const { return _stmt; }

    void BindKey(std::string_view key);
    // SQLITE_ROW, SQLITE_DONE or an error code (logged).
    int Step() {
        int rc = sqlite3_step(_stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            log.Error("storage error: {}", sqlite3_errmsg(_db));
        return rc;
    }

private:
    sqlite3* _db;
    sqlite3_stmt* _stmt = nullptr;
};

// Binds text; an empty view without storage still binds "" (a null pointer would bind NULL).
void BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    sqlite3_bind_text(stmt, index, text.data() ? text.data() : "", static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
}

void Statement::BindKey(std::string_view key) {
    BindText(_stmt, 1, key);
}

bool Execute(sqlite3* db, const char* sql) {
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        log.Error("storage error: {}", message ? message : sqlite3_errstr(rc));
        sqlite3_free(message);
        return false;
    }
    return true;
}

// Writes one row; `bind` binds parameter 2, the value.
bool Put(sqlite3* db, std::string_view key, const std::function<void(sqlite3_stmt*)>& bind) {
    Statement stmt(db, "INSERT OR REPLACE INTO preferences(key, value) VALUES(?1, ?2)");
    if (!stmt)
        return false;
    stmt.BindKey(key);
    bind(stmt.Get());
    if (stmt.Step() == SQLITE_DONE)
        return true;
    log.Error("cannot store \"{}\"", key);
    return false;
}

// Runs `read` on the stored value when the key exists.
void Get(sqlite3* db, std::string_view key, const std::function<void(sqlite3_stmt*)>& read) {
    Statement stmt(db, "SELECT value FROM preferences WHERE key = ?1");
    if (!stmt)
        return;
    stmt.BindKey(key);
    if (stmt.Step() == SQLITE_ROW)
        read(stmt.Get());
}

std::string ColumnText(sqlite3_stmt* stmt) {
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, 0))) : std::string();
}

// Prepares a freshly opened database; the result code tells a damaged file apart. A new, empty
// file holds nothing to lose, so it is laid out without waiting for the disk and synced once at
// the end; every later write waits for the disk.
int Setup(sqlite3* db, bool empty) {
    // secure_delete: a value that is replaced or deleted leaves no old bytes in free pages.
    // The table is made before the switch to WAL, so that on a new file it lands in the
    // database itself, which the one sync then covers.
    const char* steps[] = {
        empty ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=FULL",
        "PRAGMA secure_delete=ON",
        "CREATE TABLE IF NOT EXISTS preferences (key TEXT PRIMARY KEY NOT NULL, value)",
        "PRAGMA journal_mode=WAL",
        "PRAGMA synchronous=FULL",
    };
    sqlite3_busy_timeout(db, 5000);
    for (const char* sql : steps) {
        int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return rc;
    }
    if (!empty)
        return SQLITE_OK;
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return SQLITE_IOERR;
    return file->pMethods->xSync(file, SQLITE_SYNC_FULL);
}

std::mutex g_instanceMutex;
std::unique_ptr<Preferences> g_instance;

} // namespace

void Preferences::DatabaseClose::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

Preferences::Preferences(Database db, fs::path folder) : _db(std::move(db)), _folder(std::move(folder)) {}

Preferences::~Preferences() = default;

std::unique_ptr<Preferences> Preferences::Open(const fs::path& folder) {
    if (!Files::CreateFolders(folder))
        return nullptr;
    const fs::path file = folder / DATABASE_FILE;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Create the file private before SQLite does; its journal files copy this mode.
        // It is closed before SQLite opens the file: closing a descriptor of the file would drop
        // SQLite's locks on it.
        bool empty = false;
        int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            struct stat info {};
            empty = ::fstat(fd, &info) == 0 && info.st_size == 0;
            ::close(fd);
        }

        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(file.c_str(), &raw,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        Database db(raw);
        if (rc == SQLITE_OK)
            rc = Setup(db.get(), empty);
        if (rc == SQLITE_OK)
            return std::unique_ptr<Preferences>(new Preferences(std::move(db), folder));

        log.Error("cannot open {}: {}", file.string(), sqlite3_errstr(rc));
        db.reset();
        if ((rc != SQLITE_NOTADB && rc != SQLITE_CORRUPT) || attempt > 0)
            break;
        // A damaged store is kept aside for inspection; the app goes on with an empty one.
        std::error_code ec;
        fs::rename(file, fs::path(file.string() + ".damaged"), ec);
        fs::remove(fs::path(file.string() + "-wal"), ec);
        fs::remove(fs::path(file.string() + "-shm"), ec);
        log.Warning("damaged store moved aside; starting empty");
    }
    return nullptr;
}

std::unique_ptr<Preferences> Preferences::OpenInMemory() {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(":memory:", &raw,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    Database db(raw);
    if (rc == SQLITE_OK)
        rc = Setup(db.get(), false);
    if (rc != SQLITE_OK)
        return nullptr;
    return std::unique_ptr<Preferences>(new Preferences(std::move(db), fs::path()));
}

Preferences& Preferences::Instance() {
    std::lock_guard lock(g_instanceMutex);
    if (!g_instance) {
        g_instance = Open(Folders::DataFolder());
        if (!g_instance) {
            log.Error("preferences are kept in memory for this run");
            g_instance = OpenInMemory();
        }
    }
    return *g_instance;
}

void Preferences::OpenEarly() {
    // Joined at exit (the future's destructor) rather than left running past main.
    static const std::future<void> opening = std::async(std::launch::async, [] { Instance(); });
}

void Preferences::ReplaceInstance(std::unique_ptr<Preferences> store) {
    std::lock_guard lock(g_instanceMutex);
    g_instance = std::move(store);
}

bool Preferences::SetString(std::string_view key, std::string_view value) {
    std::lock_guard lock(_mutex);
    return Put(_db.get(), key, [value](sqlite3_stmt* s) { BindText(s, 2, value); });
}

bool Preferences::SetInt(std::string_view key, int value) {
    std::lock_guard lock(_mutex);
    return Put(_db.get(), key, [value](sqlite3_stmt* s) { sqlite3_bind_int(s, 2, value); });
}

std::string Preferences::GetString(std::string_view key, std::string_view fallback) const {
    std::lock_guard lock(_mutex);
    std::string result(fallback);
    Get(_db.get(), key, [&](sqlite3_stmt* s) {
        if (sqlite3_column_type(s, 0) == SQLITE_TEXT)
            result = ColumnText(s);
    });
    return result;
}

int Preferences::GetInt(std::string_view key, int fallback) const {
    std::lock_guard lock(_mutex);
    int result = fallback;
    Get(_db.get(), key, [&](sqlite3_stmt* s) {
        if (sqlite3_column_type(s, 0) == SQLITE_INTEGER)
            result = sqlite3_column_int(s, 0);
    });
    return result;
}

bool Preferences::SetSealedString(std::string_view key, std::string_view value) {
    std::lock_guard lock(_mutex);
    const SecretBox* box = Box();
    if (!box) {
        log.Error("cannot seal \"{}\": no key", key);
        return false;
    }
    auto sealed = box->Seal(value, key);
    return Put(_db.get(), key, [&sealed](sqlite3_stmt* s) {
        sqlite3_bind_blob(s, 2, sealed.data(), static_cast<int>(sealed.size()), SQLITE_TRANSIENT);
    });
}

std::string Preferences::GetSealedString(std::string_view key, std::string_view fallback) const {
    std::lock_guard lock(_mutex);
    std::string result(fallback);
    Get(_db.get(), key, [&](sqlite3_stmt* s) {
        int type = sqlite3_column_type(s, 0);
        if (type == SQLITE_TEXT) {
            result = ColumnText(s); // left in clear by older code
            return;
        }
        if (type != SQLITE_BLOB)
            return;
        std::span<const uint8_t> bytes(static_cast<const uint8_t*>(sqlite3_column_blob(s, 0)),
                                       static_cast<size_t>(sqlite3_column_bytes(s, 0)));
        const SecretBox* box = Box();
        auto plain = box ? box->Open(bytes, key) : std::nullopt;
        if (plain)
            result = std::move(*plain);
        else
            log.Warning("sealed value of \"{}\" does not open", key);
    });
    return result;
}

bool Preferences::HasKey(std::string_view key) const {
    std::lock_guard lock(_mutex);
    bool found = false;
    Get(_db.get(), key, [&](sqlite3_stmt*) { found = true; });
    return found;
}

bool Preferences::DeleteKey(std::string_view key) {
    std::lock_guard lock(_mutex);
    Statement stmt(_db.get(), "DELETE FROM preferences WHERE key = ?1");
    if (!stmt)
        return false;
    stmt.BindKey(key);
    return stmt.Step() == SQLITE_DONE;
}

bool Preferences::DeleteAll() {
    std::lock_guard lock(_mutex);
    return Execute(_db.get(), "DELETE FROM preferences");
}

bool Preferences::Save() {
    std::lock_guard lock(_mutex);
    if (_folder.empty())
        return true;
    return Execute(_db.get(), "PRAGMA wal_checkpoint(PASSIVE)");
}

const SecretBox* Preferences::Box() const {
    if (!_box) {
        if (_folder.empty())
            _box = SecretBox::Ephemeral();
        else
            _box = SecretBox::LoadOrCreate(_folder / KEY_FILE);
    }
    return _box ? &*_box : nullptr;
}

} // namespace Platform
