#pragma once

#include <filesystem>
#include <string>

namespace platform {

// Where the settings store lives on disk, and what happens to a damaged store file.
class SettingsFiles {
  public:
    // The default store file: $XDG_DATA_HOME/runner/settings.db, where XDG_DATA_HOME counts only
    // when it is an absolute path; otherwise $HOME/.local/share/runner/settings.db. Empty when
    // neither gives a usable folder. Creates no folder.
    static std::filesystem::path DefaultPath();

    struct MoveResult {
        std::filesystem::path movedTo;  // empty when the file could not be moved
        std::string error;              // why not, when it could not
    };
    // Renames a damaged store `file` to "<file>.damaged-<UTC time, YYYYMMDDTHHMMSSZ>" (with a
    // "-2", "-3"... suffix when that name is taken), and its "-wal" and "-shm" companions to the
    // same name with their suffix, so the old data stays together and readable by tools.
    static MoveResult MoveAside(const std::filesystem::path& file);

    // Whether `file` could be a store a program wrote: it is absent, empty, or a regular file
    // that starts with the SQLite header. False for anything else (a level file, a folder), which
    // a tool that is given a store path should refuse rather than have moved aside.
    static bool MayBeStore(const std::filesystem::path& file);
};

}  // namespace platform
