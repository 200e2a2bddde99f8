/*
 * Runs the settings store against real files in temporary folders and checks what comes back after
 * closing and reopening. A second SQLite connection, or plain byte writes, plant odd values, hold
 * locks or damage the file behind the store's back. The tests tell apart three outcomes of
 * opening: a clean persistent store, a fresh one after a damaged file was moved aside, and an
 * in-memory one when the file is locked. Stores are closed before their file is read or
 * overwritten as bytes.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/SettingsFiles.h"
#include "platform/store/SettingsStore.h"
#include "tests/store/TempFolder.h"

namespace platform {
namespace {

// A second, plain SQLite connection to a store file, as another process or a tool would have.
class RawConnection {
  public:
    // sqlite3_open creates a missing file, which the "other tables" case relies on to build its
    // database.
    explicit RawConnection(const std::filesystem::path& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    ~RawConnection() { sqlite3_close(db_); }
    // Takes several statements separated by semicolons and stops at the first that fails. SQLite
    // allocates the message, so it goes back through sqlite3_free, which accepts null.
    void Exec(const std::string& sql) {
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
            << sql << ": " << (message ? message : "");
        sqlite3_free(message);
    }

  private:
    sqlite3* db_ = nullptr;
};

// Opens a store that is expected to need no repair and hands it to the caller. The persistent
// check matters because an in-memory fallback would pass reads and writes yet lose them on close.
// The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
std::unique_ptr<SettingsStore> OpenClean(const std::filesystem::path& file,
                                         SettingsStoreOptions options = {}) {
    SettingsStoreOpenResult result = SettingsStore::Open(file, options);
    EXPECT_TRUE(result.Ok()) << result.warning;
    EXPECT_TRUE(result.persistent);
    return std::move(result.store);
}

TEST(SettingsStore, ValuesSurviveCloseAndReopen) {
    TempFolder temp;
    // Neither "nested" nor "folders" exists yet, so opening has to create both.
    const auto file = temp.Path() / "nested" / "folders" / "settings.db";
    // Would break any statement that had the key pasted into its text.
    const std::string trickyKey = "it's\"; DROP TABLE settings; --";
    // The explicit length 3 keeps the zero byte; without it the string would stop after "a". The
    // rest is a two-byte UTF-8 character and a newline.
    const std::string binaryText = std::string("a\0b", 3) + "\xc3\xa9\n";
    {
        // The block ends the first store's life, so the reads below it come from the file.
        auto store = OpenClean(file);
        EXPECT_EQ(store->GetInt("coins", 7), 7);
        EXPECT_EQ(store->GetString("hat", "none"), "none");
        EXPECT_TRUE(store->SetInt("coins", 120));
        EXPECT_TRUE(store->SetInt("min", INT_MIN));
        EXPECT_TRUE(store->SetInt("max", INT_MAX));
        EXPECT_TRUE(store->SetString("hat", "crown"));
        EXPECT_TRUE(store->SetString("empty", ""));
        EXPECT_TRUE(store->SetString(trickyKey, binaryText));
        EXPECT_TRUE(store->SetInt("coins", 125));  // overwrite
        EXPECT_EQ(store->GetInt("coins", 0), 125);
        EXPECT_EQ(store->Path(), file);
    }
    auto store = OpenClean(file);
    EXPECT_EQ(store->GetInt("coins", 0), 125);
    EXPECT_EQ(store->GetInt("min", 0), INT_MIN);
    EXPECT_EQ(store->GetInt("max", 0), INT_MAX);
    EXPECT_EQ(store->GetString("hat", ""), "crown");
    EXPECT_EQ(store->GetString("empty", "default"), "");
    EXPECT_EQ(store->GetString(trickyKey, ""), binaryText);
    EXPECT_EQ(store->GetInt("absent", -3), -3);
    // A value of the other type reads as the default.
    EXPECT_EQ(store->GetString("coins", "text default"), "text default");
    EXPECT_EQ(store->GetInt("hat", -1), -1);
    // Asking for a missing key or the wrong type is an ordinary answer, not an error.
    EXPECT_TRUE(store->LastError().empty());
}

TEST(SettingsStore, TamperedValuesReadAsTheDefault) {
    TempFolder temp;
    const auto file = temp.Path() / "settings.db";
    // Opening and closing at once leaves a file with the settings table, which the raw INSERT
    // needs.
    OpenClean(file).reset();
    {
        RawConnection raw(file);
        // The integers sit around the edges of int: 1099511627776 is far above INT_MAX,
        // -2147483649 is one below INT_MIN, and 2147483647 is INT_MAX itself, the one value here
        // that must be read as it is.
        raw.Exec(
            "INSERT INTO settings(key, value) VALUES ('text_digits', '12'), ('huge', "
            "1099511627776), "
            "('below', -2147483649), ('real', 1.5), ('blob', x'0102'), ('fits', 2147483647)");
    }
    auto store = OpenClean(file);
    struct Case {
        const char* key;
        int expected;
    };
    for (const Case& c : {Case{"text_digits", -1}, Case{"huge", -1}, Case{"below", -1},
                          Case{"real", -1}, Case{"blob", -1}, Case{"fits", INT_MAX}}) {
        EXPECT_EQ(store->GetInt(c.key, -1), c.expected) << c.key;
    }
    // The digits stay text: GetInt refuses them above, while GetString returns them. The blob is
    // neither type, so both getters give the default.
    EXPECT_EQ(store->GetString("text_digits", ""), "12");
    EXPECT_EQ(store->GetString("blob", "default"), "default");
}

TEST(SettingsStore, InMemoryStoresKeepNothing) {
    for (const bool throughOpen : {false, true}) {
        // Opening ":memory:" by name must behave like OpenInMemory, including the empty path.
        std::unique_ptr<SettingsStore> store =
            throughOpen ? SettingsStore::Open(":memory:").store : SettingsStore::OpenInMemory();
        EXPECT_TRUE(store->SetInt("a", 1));
        EXPECT_EQ(store->GetInt("a", 0), 1);
        EXPECT_TRUE(store->Path().empty());
    }
    EXPECT_EQ(SettingsStore::OpenInMemory()->GetInt("a", 0), 0);
}

// In-memory stores take over the connections of earlier ones: each still starts empty and
// works as a fresh one, whatever the one before left (writes, a batch still open, many stores
// open at once).
TEST(SettingsStore, EachInMemoryStoreStartsEmpty) {
    // Checks emptiness first, then runs one batch to show the store is usable. It leaves "a" = 2
    // behind, so each store it has checked is itself a used one for those that follow. An ASSERT
    // here leaves only the lambda, not the test.
    auto expectFresh = [](SettingsStore& store) {
        EXPECT_EQ(store.GetInt("a", -1), -1);
        EXPECT_EQ(store.GetString("b", "none"), "none");
        EXPECT_TRUE(store.Entries().empty());
        EXPECT_TRUE(store.LastError().empty());
        // SQLite does not nest BEGIN, so a transaction left open by the previous owner would show
        // up here.
        ASSERT_TRUE(store.BeginBatch());
        EXPECT_TRUE(store.SetInt("a", 2));
        EXPECT_TRUE(store.EndBatch(true));
        EXPECT_EQ(store.GetInt("a", -1), 2);
        ASSERT_EQ(store.Entries().size(), 1u);
    };
    {
        auto store = SettingsStore::OpenInMemory();
        store->SetInt("a", 1);
        store->SetString("b", "text");
    }
    expectFresh(*SettingsStore::OpenInMemory());
    {
        auto store = SettingsStore::OpenInMemory();
        ASSERT_TRUE(store->BeginBatch());
        store->SetInt("a", 1);  // the batch is never ended
    }
    expectFresh(*SettingsStore::OpenInMemory());
    std::vector<std::unique_ptr<SettingsStore>> open;
    for (int i = 0; i < 10; ++i) {
        open.push_back(SettingsStore::OpenInMemory());
        open.back()->SetInt("a", i);
    }
    // Releases ten used connections together, so the next ten stores are opened after several have
    // been given back, not just one.
    open.clear();
    for (int i = 0; i < 10; ++i)
        open.push_back(SettingsStore::OpenInMemory());
    for (auto& store : open)
        expectFresh(*store);
}

// Builds a store with enough data for several pages, then spoils page 3 of the closed file.
void WriteStoreWithSpoiledPage(const std::filesystem::path& file) {
    {
        auto store = OpenClean(file);
        for (int i = 0; i < 300; ++i)
            store->SetString(NumberedKey("key_", i), std::string(200, 'x'));
    }
    std::string bytes = ReadFileBytes(file);
    // The page spoiled below has to lie inside the data. A failed ASSERT leaves only this helper,
    // so the calling test goes on.
    ASSERT_GT(bytes.size(), 4u * 4096u);
    // Page 3 is bytes 8192 to 12287. Page 1 with the database header stays intact, so the file
    // still looks like a database and the damage lies deeper. The pattern varies by position: byte
    // 8192 becomes 0x5A and byte 8193 becomes 0x5D.
    for (std::size_t i = 2 * 4096; i < 3 * 4096; ++i)
        bytes[i] = static_cast<char>(0x5A ^ (i * 7));
    WriteFileBytes(file, bytes);
}

TEST(SettingsStore, DamagedFilesAreMovedAsideAndAFreshStoreStarts) {
    // One way to ruin a file: make writes it at the given path, and reasonPart is text the warning
    // has to contain.
    struct Case {
        const char* name;
        void (*make)(const std::filesystem::path& file);
        const char* reasonPart;
    };
    const Case cases[] = {
        {"not a database",
         [](const std::filesystem::path& file) {
             WriteFileBytes(file, "coins=120\nthis is not a database file, it is text\n" +
                                      std::string(4096, '#'));
         },
         "not a database"},
        {"other tables",
         [](const std::filesystem::path& file) {
             RawConnection raw(file);
             // Here the version is 1 but the tables are foreign, so a check of the version number
             // alone would not be enough.
             raw.Exec("CREATE TABLE scores(name TEXT, points INTEGER); PRAGMA user_version = 1");
         },
         "wrong schema"},
        {"unknown schema version",
         [](const std::filesystem::path& file) {
             // The temporary store is destroyed at the end of this statement, so it is closed
             // before the raw connection changes the version.
             OpenClean(file)->SetInt("coins", 3);
             RawConnection raw(file);
             raw.Exec("PRAGMA user_version = 9");
         },
         "wrong schema: version 9"},
        {"spoiled page", WriteStoreWithSpoiledPage, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const auto file = temp.Path() / "settings.db";
        c.make(file);
        // Taken before the open, so the comparison below shows that the file was moved and not
        // rewritten.
        const std::string oldBytes = ReadFileBytes(file);

        SettingsStoreOpenResult result = SettingsStore::Open(file);
        // The lines below dereference the store, so going on without one would crash the test
        // program.
        ASSERT_TRUE(result.store);
        EXPECT_TRUE(result.persistent);
        EXPECT_FALSE(result.Ok());
        EXPECT_NE(result.warning.find(file.string()), std::string::npos) << result.warning;
        EXPECT_NE(result.warning.find("damaged"), std::string::npos) << result.warning;
        EXPECT_NE(result.warning.find(c.reasonPart), std::string::npos) << result.warning;
        // The warning names both the original path and the new one, so a user can find the old
        // data.
        EXPECT_NE(result.warning.find(result.movedAsideTo.string()), std::string::npos);
        EXPECT_EQ(result.movedAsideTo.parent_path(), file.parent_path());
        // rfind with position 0 matches only at the start, which makes this a prefix test.
        EXPECT_EQ(result.movedAsideTo.filename().string().rfind("settings.db.damaged-", 0), 0u)
            << result.movedAsideTo;
        // Compared inside EXPECT_TRUE so that a failure does not print two binary files.
        EXPECT_TRUE(ReadFileBytes(result.movedAsideTo) == oldBytes) << "the moved file was changed";

        // The fresh store works and reopens cleanly.
        EXPECT_EQ(result.store->GetInt("coins", 0), 0);
        EXPECT_TRUE(result.store->SetInt("coins", 5));
        result.store.reset();
        EXPECT_EQ(OpenClean(file)->GetInt("coins", 0), 5);
    }
}

TEST(SettingsStore, ADamagedStoreKeepsTheValuesThatCanStillBeRead) {
    // The folder's name has characters that mean something in a database URI.
    TempFolder temp;
    // Pasted unescaped into a URI, this path would end at '?', leaving "saves", and "%41" would be
    // decoded to "A".
    const auto folder = temp.Path() / "saves?v=1#%41";
    const auto file = folder / "settings.db";
    std::filesystem::create_directories(folder);
    {
        // Written first, these sort first and sit on the first pages, before the spoiled one.
        auto store = OpenClean(file);
        ASSERT_TRUE(store->SetInt("UserCoins", 1234));
        ASSERT_TRUE(store->SetInt("CurrentLevel", 7));
        for (int i = 0; i < 300; ++i)
            ASSERT_TRUE(store->SetString(NumberedKey("key_", i), std::string(200, 'x')));
    }
    std::string bytes = ReadFileBytes(file);
    ASSERT_GT(bytes.size(), 8u * 4096u);
    // Spoils the third page from the end: in a file of 20 pages that is page 18. Page 1 and the
    // early pages holding the two integers are untouched.
    for (std::size_t i = bytes.size() - 3 * 4096; i < bytes.size() - 2 * 4096; ++i)
        bytes[i] = static_cast<char>(0x5A ^ (i * 7));
    WriteFileBytes(file, bytes);

    SettingsStoreOpenResult result = SettingsStore::Open(file);
    ASSERT_TRUE(result.persistent);
    ASSERT_FALSE(result.Ok());
    EXPECT_NE(result.warning.find("saved values that could still be read"), std::string::npos)
        << result.warning;
    EXPECT_EQ(ReadFileBytes(result.movedAsideTo), bytes) << "the damaged file was changed";
    // SQLite makes a "-shm" file beside a database when it uses a write-ahead log, so reading the
    // damaged file must not leave one behind.
    EXPECT_FALSE(std::filesystem::exists(result.movedAsideTo.string() + "-shm"));
    EXPECT_EQ(result.store->GetInt("UserCoins", 0), 1234);
    EXPECT_EQ(result.store->GetInt("CurrentLevel", 0), 7);
    // How many of the 300 texts come back is left open, but a recovered one must be whole and at
    // least one must be lost, or the damage tested nothing.
    int kept = 0;
    for (int i = 0; i < 300; ++i) {
        const std::string value = result.store->GetString(NumberedKey("key_", i), "");
        if (!value.empty()) {
            EXPECT_EQ(value, std::string(200, 'x')) << i;
            ++kept;
        }
    }
    EXPECT_LT(kept, 300) << "the spoiled page lost nothing";
    // What was recovered is in the new file for good.
    result.store.reset();
    EXPECT_EQ(OpenClean(file)->GetInt("UserCoins", 0), 1234);
}

TEST(SettingsStore, ASecondDamageInTheSameSecondGetsItsOwnName) {
    TempFolder temp;
    const auto file = temp.Path() / "settings.db";
    std::vector<std::filesystem::path> moved;
    // Both rounds use the same path. The first open moves the garbage away and puts a fresh store
    // there, which is closed at the end of the statement, before the second round overwrites it.
    for (int i = 0; i < 2; ++i) {
        WriteFileBytes(file, "garbage " + std::to_string(i) + std::string(2000, '!'));
        moved.push_back(SettingsStore::Open(file).movedAsideTo);
    }
    ASSERT_NE(moved[0], moved[1]);
    // A rename onto a name already taken would replace the first file, so both contents are
    // checked. "garbage 0" is 9 characters.
    EXPECT_EQ(ReadFileBytes(moved[0]).substr(0, 9), "garbage 0");
    EXPECT_EQ(ReadFileBytes(moved[1]).substr(0, 9), "garbage 1");
}

TEST(SettingsStore, AFileLockedByAnotherProcessIsLeftAloneAndTheStoreRunsInMemory) {
    TempFolder temp;
    const auto file = temp.Path() / "settings.db";
    OpenClean(file)->SetInt("coins", 40);
    RawConnection other(file);
    // In write-ahead log mode BEGIN EXCLUSIVE alone still lets readers in; the exclusive locking
    // mode keeps them out as well.
    other.Exec("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE");

    // A short busy timeout, since the lock is held for the whole attempt and waiting longer cannot
    // help.
    SettingsStoreOpenResult result = SettingsStore::Open(file, {.busyTimeoutMilliseconds = 20});
    EXPECT_FALSE(result.persistent);
    // A locked file is not a damaged one: moving it would pull it from under the process using it.
    EXPECT_TRUE(result.movedAsideTo.empty());
    EXPECT_NE(result.warning.find("left as it is"), std::string::npos) << result.warning;
    EXPECT_NE(result.warning.find(file.string()), std::string::npos) << result.warning;
    EXPECT_TRUE(result.store->SetInt("coins", 1));  // the in-memory store still works
    other.Exec("COMMIT");
}

TEST(SettingsStore, FailedWritesAreReportedChangeNothingAndAreNotObserved) {
    TempFolder temp;
    const auto file = temp.Path() / "settings.db";
    auto store = OpenClean(file, {.busyTimeoutMilliseconds = 20});
    std::vector<std::string> observed;
    // The observer gets the value as text with a flag for its type, so 10 arrives as "10" with
    // isInt true.
    store->SetWriteObserver(
        [&observed](const std::string& key, const std::string& text, bool isInt) {
            observed.push_back(key + "=" + text + (isInt ? " (int)" : " (text)"));
        });
    EXPECT_TRUE(store->SetInt("coins", 10));
    EXPECT_TRUE(store->SetString("hat", "cap"));

    {
        RawConnection other(file);
        // IMMEDIATE blocks other writers but not readers, so the two writes fail while the reads
        // below still see the old values.
        other.Exec("BEGIN IMMEDIATE");  // holds the write lock, as a second writer would
        testing::internal::CaptureStderr();
        EXPECT_FALSE(store->SetInt("coins", 11));
        EXPECT_FALSE(store->SetString("hat", "crown"));
        const std::string printed = testing::internal::GetCapturedStderr();
        // Two writes fail but only one line may be printed, so a store that keeps failing does not
        // flood the output.
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
        // The error kept is that of the latest failure, so it names "hat" and not "coins".
        EXPECT_NE(store->LastError().find("hat"), std::string::npos) << store->LastError();
        EXPECT_NE(store->LastError().find(file.string()), std::string::npos);
        EXPECT_NE(store->LastError().find("locked"), std::string::npos) << store->LastError();
        EXPECT_EQ(store->GetInt("coins", 0), 10);
        EXPECT_EQ(store->GetString("hat", ""), "cap");
        other.Exec("ROLLBACK");
    }
    EXPECT_FALSE(store->LastError().empty());  // kept until cleared
    EXPECT_TRUE(store->SetInt("coins", 12));
    store->ClearLastError();
    EXPECT_TRUE(store->LastError().empty());
    // The two refused writes are missing from the list: a write is observed only once it has
    // succeeded.
    EXPECT_EQ(observed,
              (std::vector<std::string>{"coins=10 (int)", "hat=cap (text)", "coins=12 (int)"}));
    store.reset();
    auto reopened = OpenClean(file);
    EXPECT_EQ(reopened->GetInt("coins", 0), 12);
    EXPECT_EQ(reopened->GetString("hat", ""), "cap");
}

// Sets or unsets an environment variable for the life of the object.
class ScopedEnv {
  public:
    // No value means the variable is unset. The old value is copied into a string first, because
    // setenv may invalidate the pointer getenv returned.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    // Only the pointer is kept, so the name must outlive the object, as the string literals used
    // here do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(SettingsFiles, DefaultPathFollowsXdgDataHomeThenHome) {
    TempFolder temp;
    const std::string dataHome = (temp.Path() / "data").string();
    const std::string home = (temp.Path() / "home").string();
    struct Case {
        std::optional<std::string> xdg;
        std::optional<std::string> home;
        std::filesystem::path expected;
    };
    // An absolute XDG_DATA_HOME wins, a relative one is passed over in favour of HOME, and with
    // neither variable set the path is empty.
    const Case cases[] = {
        {dataHome, home, temp.Path() / "data" / "runner" / "settings.db"},
        {"relative/data", home, temp.Path() / "home" / ".local/share/runner/settings.db"},
        {"", home, temp.Path() / "home" / ".local/share/runner/settings.db"},
        {std::nullopt, home, temp.Path() / "home" / ".local/share/runner/settings.db"},
        {std::nullopt, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        // Both variables are restored at the end of each round, so no case sees the values of the
        // one before.
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv homeEnv("HOME", c.home);
        EXPECT_EQ(SettingsFiles::DefaultPath(), c.expected) << c.xdg.value_or("(unset)");
    }

    // Points the default location into the temporary folder before OpenDefault, which would
    // otherwise open the real settings of whoever runs the test.
    ScopedEnv xdg("XDG_DATA_HOME", dataHome);
    SettingsStoreOpenResult result = SettingsStore::OpenDefault();
    EXPECT_TRUE(result.Ok()) << result.warning;
    EXPECT_TRUE(result.store->SetInt("coins", 1));
    EXPECT_TRUE(std::filesystem::exists(temp.Path() / "data" / "runner" / "settings.db"));
}

}  // namespace
}  // namespace platform
