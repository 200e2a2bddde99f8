/*
 * Parses the same text with ParseAssetJson and with the JSON library, then walks both trees in
 * step, so the library's result serves as the expected value and no tree is written out by hand.
 * The comparison returns an AssertionResult that carries the path of the first mismatch, and
 * callers stream the input text or file name after it. Accepted input comes from inline samples
 * and from the real asset files. Rejected input is checked separately, by the opening words of the
 * message.
 */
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

// The same tree as the library's: kinds (unsigned, signed and floating numbers apart), values to
// the bit, and keys in the same order.
::testing::AssertionResult SameTree(const AssetValue& a, const AssetJson& b,
                                    const std::string& where = "root") {
    using Kind = AssetValue::Kind;
    // Null falls under the default, so a library type without a counterpart here would also
    // compare as Null.
    const auto kind = [](const AssetJson& value) {
        switch (value.type()) {
            case AssetJson::value_t::boolean:
                return Kind::Bool;
            case AssetJson::value_t::number_unsigned:
                return Kind::Unsigned;
            case AssetJson::value_t::number_integer:
                return Kind::Signed;
            case AssetJson::value_t::number_float:
                return Kind::Float;
            case AssetJson::value_t::string:
                return Kind::String;
            case AssetJson::value_t::array:
                return Kind::Array;
            case AssetJson::value_t::object:
                return Kind::Object;
            default:
                return Kind::Null;
        }
    };
    if (a.GetKind() != kind(b)) {
        return ::testing::AssertionFailure()
               << where << ": kind " << static_cast<int>(a.GetKind()) << " / " << b.dump();
    }
    // The library gives scalars a size too (1 for a number or string), so sizes count only for
    // containers. Equal sizes also keep the lockstep iterator and the b[i] lookups below within
    // range.
    if (a.Size() != b.size() && (a.IsArray() || a.IsObject()))
        return ::testing::AssertionFailure() << where << ": sizes differ";
    if (a.IsObject()) {
        auto right = b.items().begin();
        for (const AssetValue& member : a.Entries()) {
            if (member.Key() != right.key())
                return ::testing::AssertionFailure()
                       << where << ": " << member.Key() << " / " << right.key();
            // Comparing addresses demands that lookup by key lands on this very member, not merely
            // on one with an equal value.
            if (const AssetValue* found = a.Find(right.key()); found != &member)
                return ::testing::AssertionFailure()
                       << where << ": " << right.key() << " not found";
            // The path grows with each level, so a mismatch inside {"a": [1]} is reported at
            // root.a[0].
            if (auto same = SameTree(member, right.value(), where + "." + right.key()); !same)
                return same;
            ++right;
        }
        return ::testing::AssertionSuccess();
    }
    if (a.IsArray()) {
        for (std::size_t i = 0; i < a.Size(); ++i) {
            if (auto same = SameTree(a[i], b[i], where + "[" + std::to_string(i) + "]"); !same)
                return same;
        }
        return ::testing::AssertionSuccess();
    }
    bool same = true;
    switch (a.GetKind()) {
        case Kind::Bool:
            same = a.Bool() == b.get<bool>();
            break;
        case Kind::Unsigned:
            // NumberText is held against the library's dump, not the source spelling: 1E5 has to
            // come back as 100000.0.
            same = a.Unsigned() == b.get<std::uint64_t>() && a.NumberText() == b.dump();
            break;
        case Kind::Signed:
            same = a.Signed() == b.get<std::int64_t>() && a.NumberText() == b.dump();
            break;
        case Kind::Float:
            // Comparing bits tells 0.0 from -0.0, which == would treat as equal.
            same = std::bit_cast<std::uint64_t>(a.Number()) ==
                       std::bit_cast<std::uint64_t>(b.get<double>()) &&
                   a.NumberText() == b.dump();
            break;
        case Kind::String:
            same = a.String() == b.get_ref<const std::string&>();
            break;
        // Only Null gets here, and the kind check has already settled it.
        default:
            break;
    }
    return same ? ::testing::AssertionSuccess()
                : ::testing::AssertionFailure() << where << ": " << b.dump();
}

::testing::AssertionResult ReadsAsTheLibraryDoes(const std::string& text) {
    AssetDocument ours;
    const std::string problem = ParseAssetJson(text, ours);
    // An empty string means success; anything else is the error text and becomes the failure
    // message.
    if (!problem.empty())
        return ::testing::AssertionFailure() << problem;
    // If the library refuses text that the reader accepted, this throws and the running test
    // fails.
    const AssetJson library = AssetJson::parse(text, nullptr, /*allow_exceptions=*/true,
                                               /*ignore_comments=*/true);
    return SameTree(ours.Root(), library);
}

TEST(AssetJsonReader, ReadsEveryKindOfValueAsTheLibraryDoes) {
    // The integers sit on either side of the 64-bit limits: 18446744073709551615 stays unsigned,
    // while one more becomes a float. Likewise -9223372036854775808 stays signed and one less
    // becomes a float.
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
    // An object large enough that its keys are checked through a set, escapes in keys.
    std::string wide = "{\"k\\\"q\": {}, ";
    for (int i = 0; i < 40; ++i)
        wide += "\"k" + std::to_string(i) + "\": [" + std::to_string(i) + "], ";
    // The inner "k1" repeats an outer key but belongs to another object, so it must not count as a
    // duplicate.
    wide += "\"last\": {\"k1\": 0}}";
    EXPECT_TRUE(ReadsAsTheLibraryDoes(wide)) << wide;
}

// Columns count from 1 and point at the offending character, or one past the end when the text
// stops short: "[1, 2" has five characters and fails at column 6. Overflow and duplicate keys
// carry no position; a duplicate names its object by path instead, such as a[0].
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
        {R"({"a": [{"b": 1, "c": 2, "d": 3, "e": 4, "f": 5, "g": 6, "h": 7, "i": 8, "j": 9,
                   "k": 10, "l": 11, "m": 12, "n": 13, "o": 14, "p": 15, "q": 16, "r": 17,
                   "s": 18, "c": 19}]})",
         "bad JSON: the key \"c\" appears twice in the object at a[0]"},
        {R"({"x\n": 1, "x\n": 2})", "bad JSON: the key \"x\n\" appears twice in the root object"},
    };
    for (const auto& [text, start] : cases) {
        AssetDocument out;
        const std::string problem = ParseAssetJson(text, out);
        // rfind with position 0 can match only at the start, so this is a prefix test and any
        // detail after the listed words is free to vary.
        EXPECT_EQ(problem.rfind(start, 0), 0u) << text << ": " << problem;
    }
}

TEST(AssetJsonReader, EveryAssetFileReadsAsTheLibraryReadsIt) {
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(RUNNER_ASSETS_DIR)) {
        if (entry.path().extension() != ".json")
            continue;
        // Binary mode hands over the bytes as stored, without newline translation.
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_TRUE(ReadsAsTheLibraryDoes(text.str())) << entry.path();
        ++files;
    }
    // Without this, a directory holding no JSON files would let the test pass having compared
    // nothing.
    EXPECT_GT(files, 10);
}

}  // namespace
}  // namespace platform
