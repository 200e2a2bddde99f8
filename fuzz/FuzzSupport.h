#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// What the fuzz targets share: a private copy of the test assets in a temporary folder, made
// once per process and removed when it ends, and a stop that a fuzzer reports as a finding.
namespace fuzz {

// A temporary folder, removed with everything in it when the process exits normally.
inline const std::filesystem::path& ScratchFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "runner-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("runner fuzz: cannot make a temporary folder");
            std::abort();
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ScratchFolder(), ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

// The game's assets and the test levels, copied once into the scratch folder, so that a target
// may write its input next to them.
inline const std::filesystem::path& AssetsCopy() {
    static const std::filesystem::path folder = [] {
        const std::filesystem::path copy = ScratchFolder() / "assets";
        std::filesystem::copy(RUNNER_TEST_ASSETS_DIR, copy,
                              std::filesystem::copy_options::recursive);
        return copy;
    }();
    return folder;
}

// Ends the process the way a fuzzer counts as a crash, saying what went wrong.
[[noreturn]] inline void Fail(const std::string& what) {
    std::fprintf(stderr, "runner fuzz: %s\n", what.c_str());
    std::abort();
}

}  // namespace fuzz
