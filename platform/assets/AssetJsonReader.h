#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

// The library's tree of a file that is not plain (see ParseAssetJson); also what tools and
// tests compare against.
using AssetJson = nlohmann::ordered_json;

// One value of a parsed asset file. Read-only; it and its strings live as long as the
// AssetDocument that holds them. Numbers keep the library's three kinds: an integer without a
// sign is unsigned, one with a sign is signed, anything else a double.
class AssetValue {
  public:
    enum class Kind : std::uint8_t { Null, Bool, Unsigned, Signed, Float, String, Array, Object };

    Kind GetKind() const { return kind_; }
    bool IsNull() const { return kind_ == Kind::Null; }
    bool IsBool() const { return kind_ == Kind::Bool; }
    bool IsNumber() const {
        return kind_ == Kind::Unsigned || kind_ == Kind::Signed || kind_ == Kind::Float;
    }
    bool IsUnsigned() const { return kind_ == Kind::Unsigned; }
    bool IsSigned() const { return kind_ == Kind::Signed; }
    bool IsFloat() const { return kind_ == Kind::Float; }
    bool IsString() const { return kind_ == Kind::String; }
    bool IsArray() const { return kind_ == Kind::Array; }
    bool IsObject() const { return kind_ == Kind::Object; }

    bool Bool() const { return bool_; }
    std::uint64_t Unsigned() const { return unsigned_; }
    std::int64_t Signed() const { return signed_; }
    // Any number as a double, as the library converts it.
    double Number() const {
        return kind_ == Kind::Float      ? float_
               : kind_ == Kind::Unsigned ? static_cast<double>(unsigned_)
                                         : static_cast<double>(signed_);
    }
    std::string_view String() const { return {text_, size_}; }

    // Arrays: the entries; objects: the members in file order, each with its Key().
    std::size_t Size() const { return kind_ == Kind::Array || kind_ == Kind::Object ? size_ : 0; }
    std::span<const AssetValue> Entries() const { return {entries_, Size()}; }
    const AssetValue& operator[](std::size_t index) const { return entries_[index]; }
    std::string_view Key() const { return {key_, keySize_}; }
    // The member of an object with this key, or null (also for a value that is no object).
    const AssetValue* Find(std::string_view key) const;

    // A number as the library writes it ("3", "-2", "0.5", "1e+40").
    std::string NumberText() const;

  private:
    friend class AssetValueBuilder;

    // Left unset by default, so that blocks of values cost nothing until they are written;
    // AssetValue{} is a null without a key.
    Kind kind_;
    bool bool_;
    std::uint32_t keySize_;
    std::uint32_t size_;  // string bytes or entries
    const char* key_;
    union {
        std::uint64_t unsigned_;
        std::int64_t signed_;
        double float_;
        const char* text_;
        const AssetValue* entries_;
    };
};

// The parsed form of one asset file: its root value and the storage of every value in it.
// Neither copied nor moved (values point into it); fill one in place with ParseAssetJson.
class AssetDocument {
  public:
    AssetDocument() = default;
    AssetDocument(const AssetDocument&) = delete;
    AssetDocument& operator=(const AssetDocument&) = delete;

    const AssetValue& Root() const { return root_; }

  private:
    friend class AssetValueBuilder;

    AssetValue root_{};
    std::unique_ptr<char[]> text_;                       // the file, for plain strings
    AssetJson library_;                                  // the library's tree, when used
    std::vector<std::unique_ptr<AssetValue[]>> blocks_;  // entries of arrays and objects
    std::vector<std::unique_ptr<char[]>> strings_;       // strings with escapes
};

// Limits of one asset file's JSON. They bound the memory a file can take while it is parsed
// (each value costs a few dozen bytes however short its text) and keep a hostile file from
// exhausting the stack: the tree is built without recursion and freed without recursion, but
// later passes walk it.
struct AssetJsonLimits {
    std::size_t maxValues = 8'000'000;  // every number, string, object, array, true/false/null
    std::size_t maxDepth = 1'000;       // arrays and objects inside each other
};

// Parses the text of one asset file (comments allowed) into `out`, which must be fresh. A key
// that appears twice in one object is an error, as is going past a limit. Returns an empty
// string, or the problem in words ("bad JSON at line 3, column 5: ...", "bad JSON: the key
// ..."); `out` is then unusable.
std::string ParseAssetJson(std::string_view text, AssetDocument& out,
                           const AssetJsonLimits& limits = {});
// The same for a file's text already in a buffer of its own: `size` bytes and a NUL after them.
// The document keeps the buffer.
std::string ParseAssetJson(std::unique_ptr<char[]> text, std::size_t size, AssetDocument& out,
                           const AssetJsonLimits& limits = {});

}  // namespace platform
