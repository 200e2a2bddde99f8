// The saved progress as the game reads it: any values, of any stored type, under the game's
// keys (and a few near them) in a real store file, then the game started from that file: the
// main menu, the shop opened and used, and the first seconds of a run. The run must go
// through, and the file must still open as a store afterwards.
//
// Input: a sequence of entries, each
//   one byte: the key (an index into kKeys, modulo its size)
//   one byte: the stored type (modulo 5): 32-bit integer (4 bytes follow), 64-bit integer
//             (8 bytes), text (a length byte, then the bytes), real (8 bytes), blob (a length
//             byte, then the bytes)
// An entry cut short by the end of the input, or a real that is NaN (which SQLite cannot keep),
// ends the input.
#include <sqlite3.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "app/runner/PlayCommand.h"
#include "fuzz/FuzzSupport.h"
#include "platform/store/SettingsStore.h"

namespace {

constexpr std::array<std::string_view, 19> kKeys{
    "CurrentLevel", "PlayedLevels", "InterAds",     "UserCoins",   "ChoosenStoreItem",
    "OpenItems",    "StartLevel",   "StoreItem_0",  "StoreItem_1", "StoreItem_2",
    "StoreItem_3",  "StoreItem_4",  "StoreItem_5",  "StoreItem_6", "StoreItem_7",
    "StoreItem_8",  "StoreItem_9",  "StoreItem_-1", "StoreItem_01"};

// Opens the shop, buys, wears and closes, then starts the run and steers.
constexpr const char* kScript = R"({"actions": [
    {"at": 0.2, "click": "UI/Canvas/MainMenu/ShopBtn"},
    {"at": 0.4, "click": "UI/Shop/BuyBtn"},
    {"at": 0.6, "click": "UI/Shop/Slot3"},
    {"at": 0.7, "click": "UI/Shop/Slot8"},
    {"at": 0.8, "click": "UI/Shop/CloseBtn"},
    {"at": 1.0, "joystick": [0, 1]}, {"at": 1.1, "joystick": [0, 0]},
    {"at": 1.2, "drag": [-150, 0], "over": 0.3}]})";

class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Take(void* out, std::size_t count) {
        if (size_ - position_ < count)
            return false;
        std::memcpy(out, data_ + position_, count);
        position_ += count;
        return true;
    }
    bool Done() const { return position_ >= size_; }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

void Check(int code, sqlite3* db, const char* what) {
    if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW)
        fuzz::Fail(std::string(what) + ": " + sqlite3_errmsg(db));
}

// Writes the input's entries into the store file's table, as a tool or a tampered file could.
void WriteEntries(const std::filesystem::path& file, Input& input) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        fuzz::Fail("cannot open the store file");
    sqlite3_stmt* insert = nullptr;
    Check(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO settings(key, value) VALUES(?1, ?2)", -1,
                             &insert, nullptr),
          db, "prepare");
    while (!input.Done()) {
        std::uint8_t key = 0;
        std::uint8_t type = 0;
        if (!input.Take(&key, 1) || !input.Take(&type, 1))
            break;
        const std::string_view name = kKeys[key % kKeys.size()];
        sqlite3_reset(insert);
        sqlite3_bind_text(insert, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
        bool complete = false;
        std::string bytes;
        switch (type % 5) {
            case 0: {
                std::int32_t value = 0;
                complete = input.Take(&value, sizeof value);
                sqlite3_bind_int(insert, 2, value);
                break;
            }
            case 1: {
                std::int64_t value = 0;
                complete = input.Take(&value, sizeof value);
                sqlite3_bind_int64(insert, 2, value);
                break;
            }
            case 3: {
                double value = 0;
                // SQLite keeps no NaN (it would be a NULL, which the table refuses).
                complete = input.Take(&value, sizeof value) && !std::isnan(value);
                sqlite3_bind_double(insert, 2, value);
                break;
            }
            default: {  // text or blob
                std::uint8_t length = 0;
                complete = input.Take(&length, 1);
                bytes.resize(length);
                complete = complete && input.Take(bytes.data(), length);
                // A zero-length value bound from a buffer may reach SQLite as NULL; bind
                // empty texts and blobs as such.
                if (type % 5 == 2) {
                    sqlite3_bind_text(insert, 2, bytes.empty() ? "" : bytes.data(),
                                      static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
                } else if (bytes.empty()) {
                    sqlite3_bind_zeroblob(insert, 2, 0);
                } else {
                    sqlite3_bind_blob(insert, 2, bytes.data(), static_cast<int>(bytes.size()),
                                      SQLITE_TRANSIENT);
                }
                break;
            }
        }
        if (!complete)
            break;
        Check(sqlite3_step(insert), db, "insert");
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path script = [] {
        const std::filesystem::path path = fuzz::ScratchFolder() / "script.json";
        std::ofstream(path) << kScript;
        return path;
    }();
    const std::filesystem::path file = fuzz::ScratchFolder() / "settings.db";
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(file.string() + suffix, ignored);
    {
        platform::SettingsStoreOpenResult created = platform::SettingsStore::Open(file);
        if (!created.persistent || !created.Ok())
            fuzz::Fail("cannot make a store file: " + created.warning);
    }
    Input input(data, size);
    WriteEntries(file, input);

    PlayOptions options;
    options.assets = RUNNER_TEST_ASSETS_DIR;
    options.store = file.string();
    options.script = script.string();
    options.levels = {"Levels/Tutorial.json", "Levels/Straight.json"};
    options.seconds = 2.0;
    const int status = RunPlay(options);
    if (status != 0)
        fuzz::Fail("the game did not start from the stored values (status " +
                   std::to_string(status) + ")");
    platform::SettingsStoreOpenResult after = platform::SettingsStore::Open(file);
    if (!after.persistent || !after.Ok())
        fuzz::Fail("the store no longer opens after the run: " + after.warning);
    return 0;
}
