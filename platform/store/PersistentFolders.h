#pragma once

#include <filesystem>

namespace platform {

// Folders whose files must outlive the program where the file system itself forgets them. In a
// browser build the page's files live in memory; a folder linked in with
// runner_browser_persistent_folder (platform/store/CMakeLists.txt) is filled from the browser's
// IndexedDB before main runs and written back to it by Committed. Natively, and in a browser
// build for a file outside such a folder, every call does nothing: the disk keeps what was
// written.
class PersistentFolders {
  public:
    // Call after a durable write to `file` has completed (a commit). When `file` lies in a
    // persistent folder, that folder's files as they are at this moment go to IndexedDB in one
    // transaction, queued after the earlier ones: what is stored there is always the folder as
    // it stood after some commit, and a page closed while a transaction is in flight keeps the
    // one before. Returns at once; the browser finishes the transaction in the background.
    static void Committed(const std::filesystem::path& file);
};

}  // namespace platform
