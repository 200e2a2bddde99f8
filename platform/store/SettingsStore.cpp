#include "platform/store/SettingsStore.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <cstdio>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/log/Log.h"
#include "platform/store/PersistentFolders.h"
#include "platform/store/SettingsFiles.h"

namespace platform {

namespace {

// The schema this code writes; kCreateSchema sets the same number.
constexpr int kSchemaVersion = 1;
constexpr std::string_view kCreateSchema =
    "BEGIN IMMEDIATE;"
    // No declared type for value: SQLite keeps each value's own type (integer or text), which
    // the reads check.
    "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) "
    "WITHOUT ROWID;"
    "PRAGMA user_version = 1;"
    "COMMIT;";
constexpr std::string_view kSelect = "SELECT value FROM settings WHERE key = ?1";
constexpr std::string_view kUpsert =
    "INSERT INTO settings(key, value) VALUES(?1, ?2) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value";

enum class OpenStatus { kOk, kDamaged, kUnavailable };

struct Attempt {
    sqlite3* db = nullptr;
    OpenStatus status = OpenStatus::kOk;
    std::string reason;  // why not kOk
    std::string remark;  // a problem that still let the store open
};

// Result codes that mean the file's content is not a usable database, as opposed to the file
// being busy, locked away or on a failing disk.
bool MeansDamaged(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

std::string ErrorText(sqlite3* db, int code) {
    return fmt::format("{} (SQLite code {})",
                       db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code), code);
}

// First column of every row of a fixed query, as text.
int QueryTexts(sqlite3* db, std::string_view sql, std::vector<std::string>& rows) {
    rows.clear();
    SqliteStatement statement;
    int code = statement.Prepare(db, sql);
    if (code != SQLITE_OK)
        return code;
    auto scope = statement.Use();
    while ((code = scope.Step()) == SQLITE_ROW)
        rows.push_back(scope.ColumnText(0));
    return code == SQLITE_DONE ? SQLITE_OK : code;
}

Attempt Fail(Attempt attempt, OpenStatus status, std::string reason) {
    sqlite3_close(attempt.db);
    attempt.db = nullptr;
    attempt.status = status;
    attempt.reason = std::move(reason);
    return attempt;
}

Attempt FailOnCode(Attempt attempt, int code, std::string_view what) {
    std::string reason = fmt::format("{}: {}", what, ErrorText(attempt.db, code));
    return Fail(std::move(attempt),
                MeansDamaged(code) ? OpenStatus::kDamaged : OpenStatus::kUnavailable,
                std::move(reason));
}

// Checks, without writing anything, that the database is empty or holds exactly our schema.
// Sets `empty` when the schema still has to be created.
Attempt CheckSchema(Attempt attempt, bool& empty) {
    sqlite3* db = attempt.db;
    std::vector<std::string> rows;
    int code = QueryTexts(db, "PRAGMA user_version", rows);
    if (code != SQLITE_OK || rows.empty()) {
        return FailOnCode(std::move(attempt), code, "reading the schema version");
    }
    const std::string version = rows[0];
    code =
        QueryTexts(db, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name", rows);
    if (code != SQLITE_OK)
        return FailOnCode(std::move(attempt), code, "reading the tables");

    empty = version == "0" && rows.empty();
    if (empty)
        return attempt;
    if (version != std::to_string(kSchemaVersion)) {
        return Fail(std::move(attempt), OpenStatus::kDamaged,
                    fmt::format("wrong schema: version {}, expected {}", version, kSchemaVersion));
    }
    if (rows != std::vector<std::string>{"settings"}) {
        return Fail(
            std::move(attempt), OpenStatus::kDamaged,
            fmt::format("wrong schema: tables [{}], expected [settings]", fmt::join(rows, ", ")));
    }
    code = QueryTexts(
        db, "SELECT name || ':' || pk FROM pragma_table_info('settings') ORDER BY cid", rows);
    if (code != SQLITE_OK)
        return FailOnCode(std::move(attempt), code, "reading the columns");
    if (rows != std::vector<std::string>{"key:1", "value:0"}) {
        return Fail(std::move(attempt), OpenStatus::kDamaged,
                    fmt::format("wrong schema: settings columns [{}], expected [key:1, value:0]",
                                fmt::join(rows, ", ")));
    }
    return attempt;
}

Attempt CreateSchema(Attempt attempt) {
    char* message = nullptr;
    const int code = sqlite3_exec(attempt.db, kCreateSchema.data(), nullptr, nullptr, &message);
    sqlite3_free(message);
    if (code != SQLITE_OK) {
        if (sqlite3_get_autocommit(attempt.db) == 0) {
            sqlite3_exec(attempt.db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        return FailOnCode(std::move(attempt), code, "creating the settings table");
    }
    return attempt;
}

// Opens and checks a store file. Nothing is written to a file that turns out not to be a
// store, so a file moved aside afterwards is exactly what was found.
Attempt TryOpen(const std::filesystem::path& file, const SettingsStoreOptions& options) {
    Attempt attempt;
    int code = sqlite3_open_v2(file.c_str(), &attempt.db,
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (code != SQLITE_OK)
        return FailOnCode(std::move(attempt), code, "opening");
    sqlite3_extended_result_codes(attempt.db, 1);
    sqlite3_busy_timeout(attempt.db, options.busyTimeoutMilliseconds);

    std::vector<std::string> rows;
    // The first statement reads the header: a file that is not a database fails here.
    code = QueryTexts(attempt.db, "PRAGMA quick_check", rows);
    if (code != SQLITE_OK)
        return FailOnCode(std::move(attempt), code, "integrity check");
    if (rows.empty() || rows[0] != "ok") {
        return Fail(std::move(attempt), OpenStatus::kDamaged,
                    fmt::format("quick check failed: {}", rows.empty() ? "no result" : rows[0]));
    }
    bool empty = false;
    attempt = CheckSchema(std::move(attempt), empty);
    if (attempt.status != OpenStatus::kOk)
        return attempt;

#ifdef __EMSCRIPTEN__
    // A browser's files live in memory and reach IndexedDB only as whole-folder copies taken
    // after each commit (PersistentFolders), so the rollback journal never appears in a stored
    // copy and the file alone is the store. WAL would keep every write in a log of up to 4 MB
    // that each copy would carry. Locks are no-ops in emscripten's file system: one page, one
    // connection.
    return empty ? CreateSchema(std::move(attempt)) : attempt;
#else
    // WAL with synchronous=NORMAL: a commit is in the log file when the write returns, so it
    // survives the process dying; only a power loss can drop the latest commits.
    code = QueryTexts(attempt.db, "PRAGMA journal_mode = WAL", rows);
    if (code != SQLITE_OK)
        return FailOnCode(std::move(attempt), code, "switching to WAL");
    if (rows.empty() || rows[0] != "wal") {
        attempt.remark = fmt::format("journal mode is {}, not WAL; writes are slower",
                                     rows.empty() ? "unknown" : rows[0]);
    }
    code = sqlite3_exec(attempt.db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        return FailOnCode(std::move(attempt), code, "setting synchronous");
    return empty ? CreateSchema(std::move(attempt)) : attempt;
#endif
}

// Copies into `store` every value that can still be read from the damaged store file `damaged`
// (moved aside, opened read-only and as immutable, so nothing is written next to it): rows in
// key order until the first one that cannot be read. Only a file with this store's schema is
// read; integers outside the 32-bit range and other types are left, as reads would. A log
// beside the damaged file is not read. Returns how many values were copied.
int Salvage(SettingsStore& store, const std::filesystem::path& damaged) {
    Attempt attempt;
    std::string uri = "file:";
    for (const char c : damaged.string()) {
        if (c == '%' || c == '?' || c == '#')
            uri += fmt::format("%{:02X}", static_cast<unsigned char>(c));
        else
            uri += c;
    }
    uri += "?immutable=1";
    if (sqlite3_open_v2(uri.c_str(), &attempt.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(attempt.db);
        return 0;
    }
    bool empty = false;
    attempt = CheckSchema(std::move(attempt), empty);  // closes the connection when it fails
    sqlite3_stmt* select = nullptr;
    if (attempt.status != OpenStatus::kOk || empty ||
        sqlite3_prepare_v2(attempt.db, "SELECT key, value FROM settings ORDER BY key", -1, &select,
                           nullptr) != SQLITE_OK) {
        sqlite3_close(attempt.db);
        return 0;
    }
    int copied = 0;
    if (store.BeginBatch()) {
        while (sqlite3_step(select) == SQLITE_ROW) {
            const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
            if (key == nullptr)
                continue;
            const std::string name(key, static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
            if (sqlite3_column_type(select, 1) == SQLITE_INTEGER) {
                const sqlite3_int64 value = sqlite3_column_int64(select, 1);
                if (value >= std::numeric_limits<int>::min() &&
                    value <= std::numeric_limits<int>::max() &&
                    store.SetInt(name, static_cast<int>(value)))
                    ++copied;
            } else if (sqlite3_column_type(select, 1) == SQLITE_TEXT) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
                const std::string value(text == nullptr ? "" : text,
                                        static_cast<std::size_t>(sqlite3_column_bytes(select, 1)));
                if (store.SetString(name, value))
                    ++copied;
            }
        }
        if (!store.EndBatch(true))
            copied = 0;
    }
    sqlite3_finalize(select);
    sqlite3_close(attempt.db);
    return copied;
}

SettingsStoreOpenResult InMemoryFallback(std::string warning) {
    SettingsStoreOpenResult result;
    result.store = SettingsStore::OpenInMemory();
    result.warning = std::move(warning);
    result.persistent = false;
    return result;
}

}  // namespace

std::unique_ptr<SettingsStore> SettingsStore::Adopt(sqlite3* db, std::filesystem::path path,
                                                    std::string& error) {
    std::unique_ptr<SettingsStore> store(new SettingsStore(db, std::move(path)));
    int code = store->select_.Prepare(db, kSelect);
    if (code == SQLITE_OK)
        code = store->upsert_.Prepare(db, kUpsert);
    if (code != SQLITE_OK) {
        error = fmt::format("preparing statements: {}", ErrorText(db, code));
        return nullptr;  // the destructor closes the connection
    }
    return store;
}

namespace {

// Emptied in-memory connections with their schema and prepared statements. Opening one costs
// more than a whole short run's writes (the built-in extensions register on every connection
// and the schema is parsed twice), and a headless run or a test opens one each time; an emptied
// one is, to every read, write and batch, a fresh store. Never destroyed: a store may go during
// static destruction.
struct SpareConnection {
    sqlite3* db = nullptr;
    SqliteStatement select;
    SqliteStatement upsert;
    SqliteStatement clear;
};

constexpr std::size_t kMaxSpareConnections = 4;

struct SpareConnections {
    std::mutex mutex;
    std::vector<SpareConnection> spares;
};

SpareConnections& Spares() {
    static SpareConnections* spares = new SpareConnections();
    return *spares;
}

constexpr std::string_view kClear = "DELETE FROM settings";

}  // namespace

bool SettingsStore::ReturnToSpares() {
    // A batch left open (a refused start) is forgotten, as closing would forget it.
    if (sqlite3_get_autocommit(db_) == 0 &&
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return false;
    }
    if (!clear_ && clear_.Prepare(db_, kClear) != SQLITE_OK)
        return false;
    {
        auto scope = clear_.Use();
        if (scope.Step() != SQLITE_DONE)
            return false;
    }
    if (sqlite3_get_autocommit(db_) == 0)
        return false;
    SpareConnections& spares = Spares();
    std::lock_guard lock(spares.mutex);
    if (spares.spares.size() >= kMaxSpareConnections)
        return false;
    SpareConnection& spare = spares.spares.emplace_back();
    spare.db = db_;
    spare.select = std::move(select_);
    spare.upsert = std::move(upsert_);
    spare.clear = std::move(clear_);
    return true;
}

SettingsStore::~SettingsStore() {
    if (inMemory_ && select_ && upsert_ && ReturnToSpares())
        return;
    // Statements first: a connection with live statements does not close.
    select_ = SqliteStatement();
    upsert_ = SqliteStatement();
    clear_ = SqliteStatement();
    sqlite3_close(db_);
}

std::unique_ptr<SettingsStore> SettingsStore::OpenInMemory() {
    {
        SpareConnections& spares = Spares();
        std::lock_guard lock(spares.mutex);
        if (!spares.spares.empty()) {
            SpareConnection spare = std::move(spares.spares.back());
            spares.spares.pop_back();
            std::unique_ptr<SettingsStore> store(new SettingsStore(spare.db, {}));
            store->select_ = std::move(spare.select);
            store->upsert_ = std::move(spare.upsert);
            store->clear_ = std::move(spare.clear);
            store->inMemory_ = true;
            return store;
        }
    }
    Attempt attempt;
    int code = sqlite3_open_v2(":memory:", &attempt.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                               nullptr);
    if (code == SQLITE_OK)
        attempt = CreateSchema(std::move(attempt));
    std::string error;
    std::unique_ptr<SettingsStore> store;
    if (code == SQLITE_OK && attempt.status == OpenStatus::kOk)
        store = Adopt(attempt.db, {}, error);
    else
        sqlite3_close(attempt.db);
    // An in-memory database fails only when memory runs out.
    if (store == nullptr)
        throw std::bad_alloc();
    store->inMemory_ = true;
    return store;
}

SettingsStoreOpenResult SettingsStore::OpenDefault(SettingsStoreOptions options) {
    const std::filesystem::path file = SettingsFiles::DefaultPath();
    if (file.empty()) {
        return InMemoryFallback(
            "Settings store: no data folder (neither XDG_DATA_HOME nor HOME is an absolute path); "
            "settings are kept in memory for this run only");
    }
    return Open(file, options);
}

SettingsStoreOpenResult SettingsStore::Open(const std::filesystem::path& file,
                                            SettingsStoreOptions options) {
    if (file == ":memory:")
        return {OpenInMemory(), {}, {}, false};
    const std::string name = file.string();
    const std::string memoryOnly = "settings are kept in memory for this run only";
    if (file.empty())
        return InMemoryFallback("Settings store: empty file path; " + memoryOnly);

    std::error_code folderError;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), folderError);
    if (folderError) {
        return InMemoryFallback(
            fmt::format("Settings store {}: could not create its folder: {}; {}", name,
                        folderError.message(), memoryOnly));
    }

    Attempt attempt = TryOpen(file, options);
    SettingsStoreOpenResult result;
    if (attempt.status == OpenStatus::kUnavailable) {
        return InMemoryFallback(
            fmt::format("Settings store {}: could not be opened ({}); the file "
                        "was left as it is; {}",
                        name, attempt.reason, memoryOnly));
    }
    if (attempt.status == OpenStatus::kDamaged) {
        const std::string damage = attempt.reason;
        const SettingsFiles::MoveResult moved = SettingsFiles::MoveAside(file);
        if (moved.movedTo.empty()) {
            return InMemoryFallback(
                fmt::format("Settings store {} is damaged ({}) and could not be "
                            "moved aside ({}); {}",
                            name, damage, moved.error, memoryOnly));
        }
        result.movedAsideTo = moved.movedTo;
        attempt = TryOpen(file, options);
        if (attempt.status != OpenStatus::kOk) {
            SettingsStoreOpenResult fallback = InMemoryFallback(fmt::format(
                "Settings store {} was damaged ({}); it was moved to {}, but a fresh store could "
                "not be started ({}); {}",
                name, damage, moved.movedTo.string(), attempt.reason, memoryOnly));
            fallback.movedAsideTo = moved.movedTo;
            return fallback;
        }
        result.warning = fmt::format(
            "Settings store {} was damaged ({}); it was moved to {} and a fresh, empty store was "
            "started",
            name, damage, moved.movedTo.string());
    }
    if (!attempt.remark.empty()) {
        if (!result.warning.empty())
            result.warning += "; ";
        result.warning += fmt::format("Settings store {}: {}", name, attempt.remark);
    }

    std::string error;
    result.store = Adopt(attempt.db, file, error);
    if (result.store == nullptr) {
        SettingsStoreOpenResult fallback =
            InMemoryFallback(fmt::format("Settings store {}: {}; {}", name, error, memoryOnly));
        fallback.movedAsideTo = result.movedAsideTo;
        return fallback;
    }
    result.persistent = true;
    // The fresh schema, or the damaged file's new name, must outlive the page too.
    PersistentFolders::Committed(file);
    if (!result.movedAsideTo.empty()) {
        if (const int recovered = Salvage(*result.store, result.movedAsideTo); recovered > 0) {
            const std::string fresh = "and a fresh, empty store was started";
            result.warning.replace(
                result.warning.find(fresh), fresh.size(),
                fmt::format("and a fresh store was started with the {} saved values that could "
                            "still be read from it",
                            recovered));
        }
    }
    return result;
}

std::string SettingsStore::Describe() const {
    return path_.empty() ? std::string("(in memory)") : path_.string();
}

void SettingsStore::ReportFailure(std::string message) const {
    lastError_ = std::move(message);
    if (!failureReported_) {
        Log::WriteText(LogLevel::Error, lastError_);
        failureReported_ = true;
    }
}

const SettingsStore::Value* SettingsStore::Lookup(std::string_view key) const {
    if (auto it = cache_.find(key); it != cache_.end())
        return &it->second;
    Value value;
    {
        auto scope = select_.Use();
        int code = scope.BindText(1, key);
        if (code == SQLITE_OK)
            code = scope.Step();
        if (code == SQLITE_ROW) {
            switch (scope.ColumnType(0)) {
                case SQLITE_INTEGER:
                    value.kind = Value::Kind::kInteger;
                    value.integer = scope.ColumnInt64(0);
                    break;
                case SQLITE_TEXT:
                    value.kind = Value::Kind::kText;
                    value.text = scope.ColumnText(0);
                    break;
                default:
                    value.kind = Value::Kind::kOther;
                    break;
            }
        } else if (code != SQLITE_DONE) {
            ReportFailure(fmt::format("Settings store {}: could not read key '{}': {}", Describe(),
                                      key, ErrorText(db_, code)));
            return nullptr;
        }
    }
    return &cache_.emplace(std::string(key), std::move(value)).first->second;
}

int SettingsStore::GetInt(std::string_view key, int defaultValue) const {
    const Value* value = Lookup(key);
    if (value == nullptr || value->kind != Value::Kind::kInteger)
        return defaultValue;
    if (value->integer < std::numeric_limits<int>::min() ||
        value->integer > std::numeric_limits<int>::max()) {
        return defaultValue;
    }
    return static_cast<int>(value->integer);
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    const Value* value = Lookup(key);
    if (value == nullptr || value->kind != Value::Kind::kText)
        return std::string(defaultValue);
    return value->text;
}

bool SettingsStore::SetInt(std::string_view key, int value) {
    Value stored;
    stored.kind = Value::Kind::kInteger;
    stored.integer = value;
    return Write(key, stored);
}

bool SettingsStore::SetString(std::string_view key, std::string_view value) {
    Value stored;
    stored.kind = Value::Kind::kText;
    stored.text = std::string(value);
    return Write(key, stored);
}

bool SettingsStore::Write(std::string_view key, const Value& value) {
    int code;
    {
        auto scope = upsert_.Use();
        code = scope.BindText(1, key);
        if (code == SQLITE_OK) {
            code = value.kind == Value::Kind::kInteger ? scope.BindInt64(2, value.integer)
                                                       : scope.BindText(2, value.text);
        }
        if (code == SQLITE_OK)
            code = scope.Step();
        if (code != SQLITE_DONE) {
            std::string message = fmt::format("Settings store {}: could not write key '{}': {}",
                                              Describe(), key, ErrorText(db_, code));
            // An autocommit statement that fails rolls itself back; make sure nothing is left
            // open that a later write would commit by accident.
            // (A batch's own transaction is the batch's to end.)
            if (!inBatch_ && sqlite3_get_autocommit(db_) == 0) {
                sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            }
            ReportFailure(std::move(message));
            return false;
        }
    }
    std::string keyText(key);
    const std::string valueText =
        value.kind == Value::Kind::kInteger ? std::to_string(value.integer) : value.text;
    cache_.insert_or_assign(keyText, value);
    failureReported_ = false;
    if (!inBatch_)
        PersistentFolders::Committed(path_);
    if (observer_)
        observer_(keyText, valueText, value.kind == Value::Kind::kInteger);
    return true;
}

bool SettingsStore::BeginBatch() {
    if (inBatch_) {
        ReportFailure(fmt::format("Settings store {}: a batch is already open", Describe()));
        return false;
    }
    // IMMEDIATE: the write lock is taken now, so a commit cannot fail for another writer.
    const int code = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        ReportFailure(fmt::format("Settings store {}: could not begin a batch: {}", Describe(),
                                  ErrorText(db_, code)));
        return false;
    }
    inBatch_ = true;
    return true;
}

bool SettingsStore::EndBatch(bool keep) {
    if (!inBatch_)
        return false;
    inBatch_ = false;
    // A failed write inside may already have ended the transaction.
    if (sqlite3_get_autocommit(db_) != 0) {
        cache_.clear();
        return !keep;
    }
    if (keep) {
        const int code = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        if (code == SQLITE_OK) {
            PersistentFolders::Committed(path_);
            return true;
        }
        ReportFailure(fmt::format("Settings store {}: could not commit a batch: {}", Describe(),
                                  ErrorText(db_, code)));
    }
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    // The cache holds the forgotten writes.
    cache_.clear();
    return !keep;
}

std::vector<SettingsStore::Entry> SettingsStore::Entries() const {
    std::vector<Entry> entries;
    SqliteStatement statement;
    if (statement.Prepare(db_, "SELECT key, value FROM settings ORDER BY key") != SQLITE_OK)
        return entries;
    auto scope = statement.Use();
    while (scope.Step() == SQLITE_ROW) {
        Entry entry;
        entry.key = scope.ColumnText(0);
        switch (scope.ColumnType(1)) {
            case SQLITE_INTEGER:
                entry.type = 'i';
                entry.value = std::to_string(scope.ColumnInt64(1));
                break;
            case SQLITE_TEXT:
                entry.type = 't';
                entry.value = scope.ColumnText(1);
                break;
            default:
                break;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace platform
