#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/assets/AssetJsonReader.h"

namespace platform {
namespace {

// The same tree: types (unsigned, signed and floating numbers apart), values to the bit, and
// keys in the same order.
::testing::AssertionResult SameTree(const AssetJson& a, const AssetJson& b,
                                    const std::string& where = "root") {
    if (a.type() != b.type())
        return ::testing::AssertionFailure() << where << ": " << a.dump() << " / " << b.dump();
    if (a.is_object()) {
        if (a.size() != b.size())
            return ::testing::AssertionFailure() << where << ": member counts differ";
        auto left = a.items().begin();
        auto right = b.items().begin();
        for (; left != a.items().end(); ++left, ++right) {
            if (left.key() != right.key())
                return ::testing::AssertionFailure()
                       << where << ": " << left.key() << " / " << right.key();
            if (auto same = SameTree(left.value(), right.value(), where + "." + left.key()); !same)
                return same;
        }
        return ::testing::AssertionSuccess();
    }
    if (a.is_array()) {
        if (a.size() != b.size())
            return ::testing::AssertionFailure() << where << ": lengths differ";
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (auto same = SameTree(a[i], b[i], where + "[" + std::to_string(i) + "]"); !same)
                return same;
        }
        return ::testing::AssertionSuccess();
    }
    if (a.is_number_float()) {
        const auto left = std::bit_cast<std::uint64_t>(a.get<double>());
        const auto right = std::bit_cast<std::uint64_t>(b.get<double>());
        return left == right ? ::testing::AssertionSuccess()
                             : ::testing::AssertionFailure() << where << ": " << a << " / " << b;
    }
    return a == b ? ::testing::AssertionSuccess()
                  : ::testing::AssertionFailure() << where << ": " << a << " / " << b;
}

::testing::AssertionResult ReadsAsTheLibraryDoes(const std::string& text) {
    AssetJson ours;
    const std::string problem = ParseAssetJson(text, ours);
    if (!problem.empty())
        return ::testing::AssertionFailure() << problem;
    const AssetJson library = AssetJson::parse(text, nullptr, /*allow_exceptions=*/true,
                                               /*ignore_comments=*/true);
    return SameTree(ours, library);
}

TEST(AssetJsonReader, ReadsEveryKindOfValueAsTheLibraryDoes) {
    const char* cases[] = {
        R"({"a": 1, "b": -1, "c": -0, "d": 0.5, "e": -1.25e-3, "f": 1E5, "g": 2e+2})",
        R"([18446744073709551615, 18446744073709551616, -9223372036854775808,
            -9223372036854775809, 1e-400, 0.1, 3.141592653589793238462643383279])",
        R"({"s": "plain", "e": "q\" b\\ s\/ \b\f\n\r\t", "u": "\u00e9\u20ac", "raw": "é€"})",
        R"(// a level
           { /* inline */ "x": [true, false, null, {}, [], [[]]], // after
             "y": {"z": "/* no comment */ // nor this"} } /* end */ )",
        "  7  ",
        "\"alone\"",
        "\xEF\xBB\xBF{\"bom\": 1}",
    };
    for (const char* text : cases)
        EXPECT_TRUE(ReadsAsTheLibraryDoes(text)) << text;
}

TEST(AssetJsonReader, ErrorsReadAsTheLibrarySaysThem) {
    // Texts the quick reader turns down, each still named as the library names it.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"a": 1,})", "bad JSON at line 1, column 9"},
        {"[1, 2", "bad JSON at line 1, column 6"},
        {"{\"a\": 01}", "bad JSON at line 1, column 8"},
        {"/* open", "bad JSON at line 1, column 8"},
        {"{} x", "bad JSON at line 1, column 4"},
        {"{\"t\": \"tab\there\"}", "bad JSON at line 1, column 11"},
        {"", "bad JSON at line 1, column 1"},
        {"{\"a\": 1e999}", "bad JSON: number overflow parsing '1e999'"},
        {R"({"a": 1, "a": 2})", "bad JSON: the key \"a\" appears twice in the root object"},
    };
    for (const auto& [text, start] : cases) {
        AssetJson out;
        const std::string problem = ParseAssetJson(text, out);
        EXPECT_EQ(problem.rfind(start, 0), 0u) << text << ": " << problem;
    }
}

TEST(AssetJsonReader, EveryAssetFileReadsAsTheLibraryReadsIt) {
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(RUNNER_ASSETS_DIR)) {
        if (entry.path().extension() != ".json")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_TRUE(ReadsAsTheLibraryDoes(text.str())) << entry.path();
        ++files;
    }
    EXPECT_GT(files, 10);
}

}  // namespace
}  // namespace platform
