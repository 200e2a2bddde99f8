// Runs one fuzz target, built without the fuzzer, over its seed corpus and over every input a
// fuzzer ever found it failing on, so the findings stay fixed in every build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(folder)) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.is_regular_file() && entry.path().filename() != ".keep")
                files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

void ReplayAll(const std::filesystem::path& folder, bool mustHaveFiles) {
    const std::vector<std::filesystem::path> files = FilesIn(folder);
    if (mustHaveFiles) {
        ASSERT_FALSE(files.empty()) << "no inputs in " << folder;
    }
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.string());
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>()};
        // A failure aborts the whole program with the target's message and this file named.
        std::fprintf(stderr, "replaying %s\n", file.c_str());
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                         bytes.size()),
                  0);
    }
}

TEST(FuzzReplay, SeedCorpus) {
    ReplayAll(FUZZ_CORPUS_DIR, true);
}

TEST(FuzzReplay, InputsThatOnceFailed) {
    ReplayAll(FUZZ_CRASHES_DIR, false);
}

}  // namespace
