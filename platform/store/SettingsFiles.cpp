/*
 * Locates the default settings database, judges whether a file could be one, and renames a damaged
 * one out of the way. No state is kept between calls, and filesystem failures arrive as error
 * codes instead of exceptions. SettingsStore::Open calls MoveAside once the damaged connection is
 * closed, then opens the same path again to start a fresh store.
 */
#include "platform/store/SettingsFiles.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <system_error>

namespace platform {

namespace {

std::filesystem::path WithSuffix(const std::filesystem::path& file, const std::string& suffix) {
    std::filesystem::path result = file;
    // += extends the file name itself; / would add a path component.
    result += suffix;
    return result;
}

std::string UtcTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    if (std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc) == 0)
        return "unknown-time";
    return text;
}

}  // namespace

std::filesystem::path SettingsFiles::DefaultPath() {
    std::filesystem::path dataHome;
    // The XDG base directory rules ignore a relative XDG_DATA_HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        dataHome = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        dataHome = std::filesystem::path(home) / ".local" / "share";
    } else {
        // OpenDefault takes the empty path as its cue to keep settings in memory.
        return {};
    }
    return dataHome / "runner" / "settings.db";
}

SettingsFiles::MoveResult SettingsFiles::MoveAside(const std::filesystem::path& file) {
    const std::string base = ".damaged-" + UtcTimestamp();
    std::filesystem::path target = WithSuffix(file, base);
    std::error_code error;
    for (int attempt = 2; std::filesystem::exists(target, error) && attempt < 1000; ++attempt) {
        target = WithSuffix(file, fmt::format("{}-{}", base, attempt));
    }
    std::filesystem::rename(file, target, error);
    if (error) {
        // The companions have not been touched yet, so the store stays whole under its old name.
        return {{},
                fmt::format("could not rename {} to {}: {}", file.string(), target.string(),
                            error.message())};
    }
    for (const char* companion : {"-wal", "-shm"}) {
        // For settings.db this moves settings.db-wal to settings.db.damaged-<time>-wal, where
        // SQLite looks for the renamed database's log.
        const std::filesystem::path from = WithSuffix(file, companion);
        if (!std::filesystem::exists(from, error))
            continue;
        std::filesystem::rename(from, WithSuffix(target, companion), error);
        // A companion left behind would be read as part of the fresh store: remove it instead.
        if (error)
            std::filesystem::remove(from, error);
    }
    return {target, {}};
}

bool SettingsFiles::MayBeStore(const std::filesystem::path& file) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    // Tested before `error`, which can be set for a missing file too.
    if (status.type() == std::filesystem::file_type::not_found)
        return true;
    if (error || status.type() != std::filesystem::file_type::regular)
        return false;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    static constexpr char kHeader[] = "SQLite format 3";  // with its terminating zero: 16 bytes
    char start[sizeof kHeader] = {};
    in.read(start, sizeof start);
    // SQLite opens a zero-length file as a new, empty database.
    if (in.gcount() == 0)
        return true;
    // A 10-byte file gives a count of 10, not 16, and is refused.
    return in.gcount() == sizeof start && std::equal(start, start + sizeof start, kHeader);
}

}  // namespace platform
