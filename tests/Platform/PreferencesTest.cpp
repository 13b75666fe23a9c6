/*
 * Checks the preference store against its real files: an SQLite database and a key file in a
 * temporary folder. Values go in through one store and are often read back through a newly opened
 * one, which shows that they reached the disk. Sealed values are also searched for in the raw
 * bytes, copied under another name and opened after the key file is lost. Other tests use child
 * processes for sudden death and for a race to create the key.
 */
#include "Platform/Preferences.h"
#include "Platform/Files.h"
#include "Platform/SecretBox.h"
#include "Runtime/Log.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>

using namespace Platform;

namespace {

// A long, distinctive text, so that finding it in the raw bytes or in a log line cannot be chance.
const std::string SECRET = "tok-7f3a9c1e5b2d4f6a8091-session";

std::string Base64(std::string_view text, int variant) {
    // The length sodium reports includes the closing zero byte: "abc" gives 5 for four characters.
    // The string is cut back to its text below, as a trailing zero would keep the search from
    // matching.
    std::string out(sodium_base64_encoded_len(text.size(), variant), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()),
                      text.size(), variant);
    out.resize(std::strlen(out.c_str()));
    return out;
}

// Every byte SQLite keeps for the store: the database and, while open, its journal.
std::string StoredBytes(const TempFolder& dir) {
    std::string all;
    // Files that are not there are skipped, so this works on an open store and on a closed one.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        auto bytes = Files::Read(dir / (std::string(Preferences::DATABASE_FILE) + suffix));
        if (bytes)
            all.append(bytes->begin(), bytes->end());
    }
    return all;
}

void ExpectSecretNotStored(const TempFolder& dir) {
    const std::string stored = StoredBytes(dir);
    // An empty read would make the searches below pass without having looked at anything.
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.find(SECRET), std::string::npos) << "plain text stored";
    // The variants differ in two characters of the alphabet and in the padding, so a search for
    // one form could miss another.
    for (int variant : {sodium_base64_VARIANT_ORIGINAL, sodium_base64_VARIANT_ORIGINAL_NO_PADDING,
                        sodium_base64_VARIANT_URLSAFE, sodium_base64_VARIANT_URLSAFE_NO_PADDING}) {
        EXPECT_EQ(stored.find(Base64(SECRET, variant)), std::string::npos)
            << "base64 of the plain text stored";
    }
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. A failed open is
// recorded and comes back as null.
std::unique_ptr<Preferences> Open(const TempFolder& dir) {
    auto prefs = Preferences::Open(dir.Path());
    EXPECT_TRUE(prefs);
    return prefs;
}

// Runs SQL straight on the store's file, as another program (or older code) would.
void RawSql(const TempFolder& dir, const char* sql) {
    // A connection of its own, past the Preferences class, closed again before the caller opens
    // the store.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / Preferences::DATABASE_FILE).c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

} // namespace

TEST(Preferences, KeepsTextAndIntegersApartByKind) {
    TempFolder dir;
    auto prefs = Preferences::Open(dir.Path());
    ASSERT_TRUE(prefs);

    EXPECT_TRUE(prefs->SetString("userData", "{\"id\":\"u1\"}"));
    EXPECT_TRUE(prefs->SetInt("network_server_env", 0));
    // A default string_view has a null data pointer as well as length zero. It must still be
    // stored as an empty text, so that HasKey is true and the fallback is not used.
    EXPECT_TRUE(prefs->SetString("empty", std::string_view()));

    EXPECT_EQ(prefs->GetString("userData"), "{\"id\":\"u1\"}");
    // The fallback of 1 differs from the stored 0, so reading 0 shows that the value was found.
    EXPECT_EQ(prefs->GetInt("network_server_env", 1), 0);
    EXPECT_TRUE(prefs->HasKey("empty"));
    EXPECT_EQ(prefs->GetString("empty", "fallback"), "");
    // The other kind, or no value, reads as the fallback.
    EXPECT_EQ(prefs->GetInt("userData", 7), 7);
    EXPECT_EQ(prefs->GetString("network_server_env", "x"), "x");
    EXPECT_EQ(prefs->GetInt("missing", 1), 1);
    EXPECT_FALSE(prefs->HasKey("missing"));
    // A key may change kind.
    EXPECT_TRUE(prefs->SetInt("userData", 5));
    EXPECT_EQ(prefs->GetInt("userData"), 5);
    EXPECT_EQ(prefs->GetString("userData", "gone"), "gone");
}

TEST(Preferences, DeletesOneKeyOrAll) {
    TempFolder dir;
    auto prefs = Preferences::Open(dir.Path());
    ASSERT_TRUE(prefs);
    prefs->SetString("token", "a");
    prefs->SetInt("LanguageType", 1);
    // A sealed value has to go with DeleteAll just like the plain kinds.
    prefs->SetSealedString("sealed", "b");

    EXPECT_TRUE(prefs->DeleteKey("token"));
    EXPECT_TRUE(prefs->DeleteKey("token")); // already gone is not an error
    EXPECT_FALSE(prefs->HasKey("token"));
    EXPECT_TRUE(prefs->HasKey("LanguageType"));

    EXPECT_TRUE(prefs->DeleteAll());
    EXPECT_FALSE(prefs->HasKey("LanguageType"));
    EXPECT_FALSE(prefs->HasKey("sealed"));
}

TEST(Preferences, SealedValueIsStoredNeitherInClearNorBase64AndReadsBackAfterRestart) {
    TempFolder dir;
    {
        auto prefs = Preferences::Open(dir.Path());
        ASSERT_TRUE(prefs);
        ASSERT_TRUE(prefs->SetSealedString("token", SECRET));
        EXPECT_EQ(prefs->GetSealedString("token"), SECRET);
        // Never hands out the sealed bytes as if they were text.
        EXPECT_EQ(prefs->GetString("token", "none"), "none");
        // Looks while the store is open, when the value may still be in the journal. The second
        // look, after the block, covers what closing leaves behind.
        ExpectSecretNotStored(dir);
        EXPECT_TRUE(prefs->Save());
    }
    ExpectSecretNotStored(dir);

    // A new store has to load the key from its file, so this read does not rest on anything kept
    // in memory.
    auto reopened = Preferences::Open(dir.Path());
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->GetSealedString("token"), SECRET);
}

TEST(Preferences, PlainValueLeftUnderASealedKeyIsReadAndThenResealed) {
    TempFolder dir;
    auto prefs = Preferences::Open(dir.Path());
    ASSERT_TRUE(prefs);
    prefs->SetString("token", SECRET); // as older code stored it

    EXPECT_EQ(prefs->GetSealedString("token"), SECRET);
    ASSERT_TRUE(prefs->SetSealedString("token", SECRET));
    EXPECT_EQ(prefs->GetSealedString("token"), SECRET);
    // Closes the store first, so that the files are searched in their final state.
    prefs.reset();
    ExpectSecretNotStored(dir); // the clear copy does not linger in free pages
}

TEST(Preferences, SealedValueOpensOnlyUnderItsOwnKeyNameAndKeyFile) {
    TempFolder dir;
    // Lives for the whole test, because the last loop goes through the log lines of all the steps.
    Runtime::LogCapture capture;
    {
        auto prefs = Preferences::Open(dir.Path());
        ASSERT_TRUE(prefs);
        ASSERT_TRUE(prefs->SetSealedString("token", SECRET));
    }
    // Copies the sealed bytes of "token" to "userData" unchanged. The key file still fits, so only
    // the different key name can make the value fail to open.
    RawSql(
        dir,
        "INSERT INTO preferences(key, value) SELECT 'userData', value FROM preferences WHERE key = 'token'");
    {
        auto prefs = Open(dir);
        EXPECT_EQ(prefs->GetSealedString("userData", "fallback"), "fallback");
        EXPECT_TRUE(
            capture.Contains(Runtime::LogLevel::Warning, "[Preferences] sealed value of \"userData\""));
    }

    // A lost or damaged key file: the old value no longer opens, and new values seal under a new key.
    for (bool truncate : {false, true}) {
        SCOPED_TRACE(truncate ? "truncated key file" : "deleted key file");
        // The temporary store closes at the end of the statement, before its key file is damaged
        // or deleted.
        ASSERT_TRUE(Open(dir)->SetSealedString("token", SECRET));
        if (truncate) {
            // Five bytes instead of SecretBox::KEY_SIZE.
            ASSERT_TRUE(Files::Write(dir / Preferences::KEY_FILE, "short"));
        } else {
            ASSERT_TRUE(Files::Delete(dir / Preferences::KEY_FILE));
        }
        auto prefs = Open(dir);
        EXPECT_EQ(prefs->GetSealedString("token", "fallback"), "fallback");
        ASSERT_TRUE(prefs->SetSealedString("token", "new"));
        // Opens a second store while the first is still in use. It reads the key from disk, so the
        // new key must have been written and not just kept in memory.
        EXPECT_EQ(Open(dir)->GetSealedString("token"), "new");
        EXPECT_EQ(Files::Size(dir / Preferences::KEY_FILE), SecretBox::KEY_SIZE);
    }

    // Failures to open a sealed value are logged, but the value's text must not appear in those
    // lines.
    for (const auto& entry : capture.Entries())
        EXPECT_EQ(entry.text.find(SECRET), std::string::npos) << entry.text;
}

TEST(Preferences, StoreFilesArePrivate) {
    TempFolder dir;
    auto prefs = Preferences::Open(dir.Path());
    ASSERT_TRUE(prefs);
    ASSERT_TRUE(prefs->SetSealedString("token", SECRET));
    for (const char* name : {Preferences::KEY_FILE, Preferences::DATABASE_FILE}) {
        SCOPED_TRACE(name);
        struct stat st {};
        ASSERT_EQ(::stat((dir / name).c_str(), &st), 0);
        // The mask keeps the nine permission bits: 0600 lets the owner read and write and gives
        // group and others nothing.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    EXPECT_EQ(Files::Size(dir / Preferences::KEY_FILE), SecretBox::KEY_SIZE);
}

TEST(Preferences, ValuesSetBeforeTheProcessIsKilledAreThereAtTheNextStart) {
    TempFolder dir;
    for (bool kill : {false, true}) {
        SCOPED_TRACE(kill ? "SIGKILL" : "_exit");
        // The store is opened after the fork, in the child, because an SQLite connection must not
        // be carried across one. The parent's store from the round before is already closed by
        // then.
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // No destructors, no Save: the store must already be on disk.
            auto prefs = Preferences::Open(dir.Path());
            // The chain stops at the first failure, and the child then exits with 1 even in the
            // kill round, so the parent sees a normal exit where it expects a signal. The integer
            // is 1 in the first round and 0 in the second, so a value left from the first cannot
            // pass for the second.
            bool ok = prefs && prefs->SetString("selectedDeviceMac", "AA:BB:CC:DD:EE:FF") &&
                      prefs->SetInt("network_server_env", kill ? 0 : 1) &&
                      prefs->SetSealedString("token", SECRET);
            if (kill && ok)
                ::raise(SIGKILL);
            ::_exit(ok ? 0 : 1);
        }
        int status = 0;
        // Waits for the child to be gone before the store is opened here.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (kill) {
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        } else {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }

        auto prefs = Preferences::Open(dir.Path());
        ASSERT_TRUE(prefs);
        EXPECT_EQ(prefs->GetString("selectedDeviceMac"), "AA:BB:CC:DD:EE:FF");
        EXPECT_EQ(prefs->GetInt("network_server_env", -1), kill ? 0 : 1);
        EXPECT_EQ(prefs->GetSealedString("token"), SECRET);
    }
}

TEST(Preferences, ProcessesCreatingTheKeyAtOnceAgreeOnOneKey) {
    TempFolder dir;
    const auto keyFile = dir / "race.key";
    constexpr int CHILDREN = 6;
    // The six children and the parent itself all call LoadOrCreate on the same path, and no key
    // file exists beforehand.
    pid_t children[CHILDREN];
    for (pid_t& child : children) {
        child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The exit codes tell the failures apart: 2 when there is no key, 3 when the sealed
            // bytes could not be written.
            auto box = SecretBox::LoadOrCreate(keyFile);
            if (!box)
                ::_exit(2);
            // The result is stored in a file named after the child's process id, which the parent
            // also knows from fork.
            auto sealed = box->Seal("value", "ctx");
            ::_exit(Files::Write(dir / std::to_string(::getpid()), sealed) ? 0 : 3);
        }
    }
    auto box = SecretBox::LoadOrCreate(keyFile);
    ASSERT_TRUE(box);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        auto sealed = Files::Read(dir / std::to_string(child));
        ASSERT_TRUE(sealed);
        // The parent opens the bytes with the key it got itself, which works only if the child
        // sealed under the same one.
        EXPECT_EQ(box->Open(*sealed, "ctx"), "value") << "a process sealed under another key";
    }
}

TEST(Preferences, EveryStoreIsLaidOutInWalModeAndKeepsWhatItHeld) {
    struct Case {
        const char* what;
        // Prepares the folder before the store is opened. An ASSERT in here ends only the lambda,
        // not the test.
        std::function<void(const TempFolder&)> before;
        // The value expected at first opening; -1 is the fallback and means that none was held.
        int held;
    };
    const Case cases[] = {
        {"no file", [](const TempFolder&) {}, -1},
        {"an empty file",
         [](const TempFolder& dir) { ASSERT_TRUE(Files::Write(dir / Preferences::DATABASE_FILE, "")); }, -1},
        {"a store with values",
         [](const TempFolder& dir) { ASSERT_TRUE(Open(dir)->SetInt("LanguageType", 2)); }, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        c.before(dir);
        {
            auto prefs = Open(dir);
            ASSERT_TRUE(prefs);
            EXPECT_EQ(prefs->GetInt("LanguageType", -1), c.held);
            EXPECT_TRUE(prefs->SetString("selectedDeviceMac", "AA:BB:CC:DD:EE:FF"));
        }
        // Bytes 18 and 19 of the header: 2 for a write-ahead log.
        const auto header = Files::Read(dir / Preferences::DATABASE_FILE);
        // An SQLite database starts with a header of 100 bytes. The store was closed at the end of
        // the block above, before the file is read.
        ASSERT_TRUE(header && header->size() >= 100);
        EXPECT_EQ((*header)[18], 2);
        EXPECT_EQ((*header)[19], 2);
        EXPECT_EQ(Open(dir)->GetString("selectedDeviceMac"), "AA:BB:CC:DD:EE:FF");
    }
}

TEST(Preferences, DamagedStoreIsMovedAsideAndAnEmptyOneOpens) {
    TempFolder dir;
    // As large as a usual database page, but without the header that SQLite expects.
    ASSERT_TRUE(Files::Write(dir / Preferences::DATABASE_FILE, std::string(4096, 'x')));
    auto prefs = Preferences::Open(dir.Path());
    ASSERT_TRUE(prefs);
    // The damaged file is kept under a new name, so its bytes are not lost when the empty store
    // takes its place.
    EXPECT_TRUE(Files::Exists(dir / (std::string(Preferences::DATABASE_FILE) + ".damaged")));
    EXPECT_TRUE(prefs->SetInt("LanguageType", 1));
    EXPECT_EQ(prefs->GetInt("LanguageType"), 1);
}

TEST(Preferences, InstanceCanBePointedAtAStoreOfTheTest) {
    TempFolder dir;
    // The instance is shared by the whole process, so a test that uses it has to put its own store
    // there first.
    Preferences::ReplaceInstance(Preferences::Open(dir.Path()));
    EXPECT_EQ(Preferences::Instance().Folder(), dir.Path());
    Preferences::Instance().SetString("k", "v");
    // A second store reads the value although Save was not called and the first one is still open.
    EXPECT_EQ(Preferences::Open(dir.Path())->GetString("k"), "v");
    // Takes the shared instance off this store before the temporary folder goes out of scope.
    Preferences::ReplaceInstance(nullptr);
}
