#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/SqliteStatement.h"

struct sqlite3;

namespace platform {

class SettingsStore;

struct SettingsStoreOptions {
    // How long a write waits for a lock held by another connection to the same file before it
    // fails (and is reported as failed).
    int busyTimeoutMilliseconds = 1000;
};

// What opening a store gave. `store` is never null: when the file cannot be used at all, it is
// an in-memory store (persistent == false) and `warning` says why nothing will be kept.
struct SettingsStoreOpenResult {
    std::unique_ptr<SettingsStore> store;
    // Empty when the file opened cleanly; otherwise what happened, to which file, and where
    // the old file now is when it was moved aside.
    std::string warning;
    // Where a damaged file was moved; empty when nothing was moved.
    std::filesystem::path movedAsideTo;
    bool persistent = false;

    bool Ok() const { return warning.empty(); }
};

// The key-value settings store: signed 32-bit integers and texts under text keys, in one
// SQLite file (WAL journal, synchronous=NORMAL; in a browser build the rollback journal, and
// each commit is handed to PersistentFolders so a page's store reaches IndexedDB).
//
// - Reads always take a default, returned when the key is absent or its value does not fit:
//   GetInt returns the default for a key stored as text, for an integer outside the 32-bit
//   range and for any other stored type (a tampered file); GetString returns the default for a
//   key stored as an integer or any non-text value. Nothing is rewritten by a read.
// - A write returns true once it is committed: every later read sees it, and it is kept even
//   when the process dies the next moment (an application crash; a power loss may lose the
//   last writes but never damages the file). A failed write (disk full, file read-only or
//   locked by another process) returns false, changes nothing, sets LastError() and prints one
//   line to the log (once, until a write succeeds again); reads then give the value stored
//   before, or the default.
// - Keys and values only ever reach SQLite as bound parameters.
// - Values read are cached; the store assumes it is the only writer of its file while open.
// Main thread only. The owner keeps the store; provide it to a scene's services with
// scene.Services().Provide(store.get()) where components need it.
class SettingsStore {
  public:
    using WriteObserver =
        std::function<void(const std::string& key, const std::string& valueText, bool isInteger)>;

    // Opens (creating when absent, with its folders) the store file at `file`; ":memory:" gives
    // an in-memory store. A file that is not a store (not a database, failed quick check, other
    // tables or schema version) is moved aside with SettingsFiles::MoveAside and a fresh store is
    // started in its place, holding every value that can still be read from the old file when
    // it has this store's schema (a spoiled page); a file that cannot be opened (locked, no
    // permission) is left alone and an in-memory store is returned. Both cases are described in the
    // result's warning.
    static SettingsStoreOpenResult Open(const std::filesystem::path& file,
                                        SettingsStoreOptions options = {});
    // Opens the file at SettingsFiles::DefaultPath() (the user's data folder).
    static SettingsStoreOpenResult OpenDefault(SettingsStoreOptions options = {});
    // A store that keeps nothing after it is destroyed, for tests and headless runs.
    static std::unique_ptr<SettingsStore> OpenInMemory();

    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;
    ~SettingsStore();

    int GetInt(std::string_view key, int defaultValue) const;
    std::string GetString(std::string_view key, std::string_view defaultValue) const;
    bool SetInt(std::string_view key, int value);
    bool SetString(std::string_view key, std::string_view value);

    // The message of the latest failed write or read, kept until ClearLastError(); empty when
    // none failed.
    const std::string& LastError() const { return lastError_; }
    void ClearLastError() { lastError_.clear(); }

    // Called after each successful write with the key, the value as text (an integer in
    // decimal) and whether it was an integer. Replaces the previous observer; empty removes it.
    void SetWriteObserver(WriteObserver observer) { observer_ = std::move(observer); }

    // The store's file; empty for an in-memory store.
    const std::filesystem::path& Path() const { return path_; }

    // Holds the writes that follow in one transaction, for a start that may still be refused:
    // reads see them at once, but nothing reaches the file until EndBatch(true) commits them
    // all; EndBatch(false) forgets them (and the cache), leaving the file as it was. A write in
    // a batch is not durable until the batch ends. Return false, with LastError set, when
    // SQLite refuses (a batch already open, a locked file, a full disk on commit).
    bool BeginBatch();
    bool EndBatch(bool keep);

    // Every stored key with its value, in key order, straight from the file (a tool's view:
    // values of other types than integer and text show as "?").
    struct Entry {
        std::string key;
        char type = '?';  // 'i' integer, 't' text, '?' other
        std::string value;
    };
    std::vector<Entry> Entries() const;

  private:
    struct Value {
        enum class Kind : std::uint8_t { kAbsent, kInteger, kText, kOther };
        Kind kind = Kind::kAbsent;
        std::int64_t integer = 0;
        std::string text;
    };

    SettingsStore(sqlite3* db, std::filesystem::path path) : db_(db), path_(std::move(path)) {}
    // Takes an open, checked connection; null (and the connection closed, `error` set) when its
    // statements cannot be prepared.
    static std::unique_ptr<SettingsStore> Adopt(sqlite3* db, std::filesystem::path path,
                                                std::string& error);
    // An in-memory store's connection, emptied, for the next in-memory store to take (see
    // OpenInMemory); false when it cannot be emptied and must be closed.
    bool ReturnToSpares();
    // The cached value of `key`, read from the file on a miss; null when the read failed.
    const Value* Lookup(std::string_view key) const;
    bool Write(std::string_view key, const Value& value);
    void ReportFailure(std::string message) const;
    std::string Describe() const;

    sqlite3* db_;
    std::filesystem::path path_;
    // Reads are const to callers; the statement, cache and error state behind them are not.
    mutable SqliteStatement select_;
    SqliteStatement upsert_;
    SqliteStatement clear_;  // an in-memory store's, for ReturnToSpares
    mutable std::map<std::string, Value, std::less<>> cache_;
    WriteObserver observer_;
    mutable std::string lastError_;
    mutable bool failureReported_ = false;
    bool inBatch_ = false;
    bool inMemory_ = false;
};

}  // namespace platform
