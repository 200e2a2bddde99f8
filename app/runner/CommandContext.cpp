/*
 * Works out where the program and its assets lie, trying one source after another until one gives
 * an answer.
 */
#include "app/runner/CommandContext.h"

#include <system_error>

#ifndef RUNNER_ASSETS_DIR
#define RUNNER_ASSETS_DIR "assets"
#endif

namespace runner {

std::filesystem::path CommandContext::AssetsFolder() const {
    namespace fs = std::filesystem;
    // A relative path is resolved against the working directory; whether the folder exists is not
    // checked here.
    if (!assetsOption.empty())
        return fs::absolute(assetsOption);
    std::error_code error;
    if (!executable.empty()) {
        const fs::path besideExecutable = executable.parent_path() / "assets";
        if (fs::is_directory(besideExecutable, error))
            return besideExecutable;
    }
    return RUNNER_ASSETS_DIR;
}

std::filesystem::path CommandContext::FindExecutable(const char* argv0) {
    std::error_code error;
    // Without /proc the link cannot be read, and argv0 is used.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        return self;
    return argv0 != nullptr ? std::filesystem::absolute(argv0, error) : std::filesystem::path();
}

}  // namespace runner
