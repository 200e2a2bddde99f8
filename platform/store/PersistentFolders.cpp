#include "platform/store/PersistentFolders.h"

#include <system_error>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>

// Defined by platform/store/web/PersistentFolder.js when the page links a persistent folder;
// absent in runner.js and in a page without one.
EM_JS(void, RunnerPersistentFolderCommitted, (const char* file), {
    if (Module["runnerPersistentFolderCommitted"])
        Module["runnerPersistentFolderCommitted"](UTF8ToString(file));
});
#endif

namespace platform {

void PersistentFolders::Committed([[maybe_unused]] const std::filesystem::path& file) {
#ifdef __EMSCRIPTEN__
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    if (!file.empty() && !error)
        RunnerPersistentFolderCommitted(absolute.lexically_normal().c_str());
#endif
}

}  // namespace platform
