#include "platform/assets/AssetJsonReader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

namespace platform {

namespace {

using json = AssetJson;

// Objects with more keys than this look keys up in a hash set rather than one by one.
constexpr std::size_t kLinearKeySearch = 16;

// Builds the tree from the parser's events, as the library's own builder does, but refuses
// duplicate keys (the library keeps the last one silently) and stops at the limits.
class TreeBuilder {
  public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    TreeBuilder(json& root, const AssetJsonLimits& limits) : root_(&root), limits_(limits) {}

    bool null() { return Add(json(nullptr)) != nullptr; }
    bool boolean(bool value) { return Add(json(value)) != nullptr; }
    bool number_integer(number_integer_t value) { return Add(json(value)) != nullptr; }
    bool number_unsigned(number_unsigned_t value) { return Add(json(value)) != nullptr; }
    bool number_float(number_float_t value, const string_t& /*text*/) {
        return Add(json(value)) != nullptr;
    }
    bool string(string_t& value) { return Add(json(std::move(value))) != nullptr; }
    bool binary(binary_t& /*value*/) { return Fail("binary values are not JSON"); }

    bool start_object(std::size_t /*size*/) { return Open(json::object()); }
    bool start_array(std::size_t /*size*/) { return Open(json::array()); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    bool key(string_t& name) {
        Level& level = open_.back();
        auto& members = level.value->get_ref<json::object_t&>();
        bool duplicate = false;
        if (level.keys) {
            duplicate = !level.keys->insert(name).second;
        } else {
            for (const auto& member : members)
                duplicate = duplicate || member.first == name;
            if (!duplicate && members.size() >= kLinearKeySearch) {
                level.keys = std::make_unique<std::unordered_set<std::string>>();
                for (const auto& member : members)
                    level.keys->insert(member.first);
                level.keys->insert(name);
            }
        }
        if (duplicate) {
            const std::string where = Path();
            return Fail(
                "the key \"" + name + "\" appears twice in " +
                (where.empty() ? std::string("the root object") : "the object at " + where));
        }
        // Appended directly: the ordered map's own insert looks for the key first, one by one.
        // The last key of an object is the one being read (see Path).
        members.emplace_back(std::move(name), nullptr);
        return true;
    }

    bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                     const nlohmann::detail::exception& error) {
        // what() reads "[json.exception.parse_error.101] parse error at line 3, column 5: ..."
        // or, for a number too large, "[json.exception.out_of_range.406] number overflow ...".
        std::string detail = error.what();
        const std::size_t at = detail.find(" at line ");
        const std::size_t tag = detail.find("] ");
        if (at != std::string::npos) {
            problem_ = "bad JSON " + detail.substr(at + 1);
        } else {
            problem_ = "bad JSON: " + (tag == std::string::npos ? detail : detail.substr(tag + 2));
        }
        return false;
    }

    std::string problem_;

  private:
    struct Level {
        json* value = nullptr;
        std::size_t index = 0;                                  // arrays: entries so far
        std::unique_ptr<std::unordered_set<std::string>> keys;  // large objects only
    };

    bool Fail(std::string message) {
        problem_ = "bad JSON: " + std::move(message);
        return false;
    }

    // Stores a value where the parser is; returns where it went, or null past a limit.
    json* Add(json value) {
        if (++values_ > limits_.maxValues) {
            Fail("the file holds more than " + std::to_string(limits_.maxValues) +
                 " values; split it into prefabs");
            return nullptr;
        }
        if (open_.empty()) {
            *root_ = std::move(value);
            return root_;
        }
        Level& level = open_.back();
        if (level.value->is_array()) {
            auto& entries = level.value->get_ref<json::array_t&>();
            entries.push_back(std::move(value));
            ++level.index;
            return &entries.back();
        }
        json& slot = level.value->get_ref<json::object_t&>().back().second;
        slot = std::move(value);
        return &slot;
    }

    bool Open(json container) {
        if (open_.size() >= limits_.maxDepth)
            return Fail("arrays and objects are nested deeper than " +
                        std::to_string(limits_.maxDepth) + " levels");
        json* placed = Add(std::move(container));
        if (placed == nullptr)
            return false;
        open_.push_back(Level{placed, 0, nullptr});
        return true;
    }

    bool Close() {
        open_.pop_back();
        return true;
    }

    // Where the innermost open object sits: "children[3].components[0]".
    std::string Path() const {
        std::string path;
        for (std::size_t i = 0; i + 1 < open_.size(); ++i) {
            const Level& level = open_[i];
            if (level.value->is_array()) {
                path += "[" + std::to_string(level.index - 1) + "]";
            } else {
                path += (path.empty() ? "" : ".") +
                        level.value->get_ref<const json::object_t&>().back().first;
            }
        }
        return path;
    }

    json* root_;
    AssetJsonLimits limits_;
    std::size_t values_ = 0;
    std::vector<Level> open_;
};

}  // namespace

// Builds a document's values: from the quick reader's events, entries of a container gathered
// on a stack and moved into the document's blocks when it closes, so each container's entries
// sit side by side; or from the library's finished tree. The quick reader's builder only says
// no (a key twice, a limit passed): the library then reads the text again and names the problem.
class AssetValueBuilder {
  public:
    AssetValueBuilder(AssetDocument& document, const AssetJsonLimits& limits)
        : document_(document), limits_(limits) {}

    // The file's text, kept in the document so that strings without escapes can point into it.
    std::string_view KeepText(std::unique_ptr<char[]> text, std::size_t size) {
        document_.text_ = std::move(text);
        return {document_.text_.get(), size};
    }
    // A string with escapes, copied into the document.
    std::string_view KeepString(const std::string& text) {
        auto& copy = document_.strings_.emplace_back(std::make_unique<char[]>(text.size() + 1));
        std::memcpy(copy.get(), text.data(), text.size());
        return {copy.get(), text.size()};
    }

    bool Null() { return Add(AssetValue::Kind::Null) != nullptr; }
    bool Bool(bool value) {
        AssetValue* added = Add(AssetValue::Kind::Bool);
        return added != nullptr && (added->bool_ = value, true);
    }
    bool Unsigned(std::uint64_t value) {
        AssetValue* added = Add(AssetValue::Kind::Unsigned);
        return added != nullptr && (added->unsigned_ = value, true);
    }
    bool Signed(std::int64_t value) {
        AssetValue* added = Add(AssetValue::Kind::Signed);
        return added != nullptr && (added->signed_ = value, true);
    }
    bool Float(double value) {
        AssetValue* added = Add(AssetValue::Kind::Float);
        return added != nullptr && (added->float_ = value, true);
    }
    bool String(std::string_view text) {
        AssetValue* added = Add(AssetValue::Kind::String);
        if (added == nullptr)
            return false;
        added->text_ = text.data();
        added->size_ = static_cast<std::uint32_t>(text.size());
        return true;
    }
    bool StartObject() { return Open(AssetValue::Kind::Object); }
    bool StartArray() { return Open(AssetValue::Kind::Array); }

    bool Key(std::string_view name) {
        Level& level = open_.back();
        if (level.keys) {
            if (!level.keys->insert(name).second)
                return false;
        } else {
            const std::size_t members = stack_.size() - level.start;
            for (std::size_t i = level.start; i < stack_.size(); ++i) {
                const AssetValue& member = stack_[i];
                if (member.keySize_ == name.size() && (name.empty() || member.key_[0] == name[0]) &&
                    member.Key() == name) {
                    return false;
                }
            }
            if (members + 1 > kLinearKeySearch) {
                level.keys = std::make_unique<std::unordered_set<std::string_view>>();
                for (std::size_t i = level.start; i < stack_.size(); ++i)
                    level.keys->insert(stack_[i].Key());
                level.keys->insert(name);
            }
        }
        key_ = name;
        return true;
    }

    bool End() {
        const std::size_t start = open_.back().start;
        const std::size_t count = stack_.size() - start;
        AssetValue& container = stack_[start - 1];
        AssetValue* entries = Allocate(count);
        std::copy(stack_.begin() + static_cast<std::ptrdiff_t>(start), stack_.end(), entries);
        container.entries_ = entries;
        container.size_ = static_cast<std::uint32_t>(count);
        stack_.resize(start);
        open_.pop_back();
        return true;
    }

    // After the quick reader's last event: the root goes into the document.
    void Finish() { document_.root_ = stack_.front(); }

    // The library's tree, which the document keeps: every value points into it.
    void FromLibrary(AssetJson&& tree) {
        document_.blocks_.clear();
        document_.strings_.clear();
        document_.library_ = std::move(tree);
        Convert(document_.library_, document_.root_);
    }

  private:
    struct Level {
        std::size_t start = 0;                                       // first entry on the stack
        std::unique_ptr<std::unordered_set<std::string_view>> keys;  // large objects only
    };

    AssetValue* Add(AssetValue::Kind kind) {
        if (++values_ > limits_.maxValues)
            return nullptr;
        AssetValue& value = stack_.emplace_back();
        value.kind_ = kind;
        if (!open_.empty() && stack_[open_.back().start - 1].kind_ == AssetValue::Kind::Object) {
            value.key_ = key_.data();
            value.keySize_ = static_cast<std::uint32_t>(key_.size());
        }
        return &value;
    }

    bool Open(AssetValue::Kind kind) {
        if (open_.size() >= limits_.maxDepth || Add(kind) == nullptr)
            return false;
        open_.push_back(Level{stack_.size(), nullptr});
        return true;
    }

    // Room for `count` values side by side, in blocks that never move.
    AssetValue* Allocate(std::size_t count) {
        if (count == 0)
            return nullptr;
        if (count > blockLeft_) {
            constexpr std::size_t kBlockValues = 1024;
            const std::size_t size = std::max(count, kBlockValues);
            // Not initialised: every value is copied in before it is read.
            blockNext_ =
                document_.blocks_.emplace_back(std::unique_ptr<AssetValue[]>(new AssetValue[size]))
                    .get();
            blockLeft_ = size;
        }
        AssetValue* entries = blockNext_;
        blockNext_ += count;
        blockLeft_ -= count;
        return entries;
    }

    void Convert(const AssetJson& from, AssetValue& to) {
        to = AssetValue{};
        switch (from.type()) {
            case AssetJson::value_t::boolean:
                to.kind_ = AssetValue::Kind::Bool;
                to.bool_ = from.get<bool>();
                return;
            case AssetJson::value_t::number_unsigned:
                to.kind_ = AssetValue::Kind::Unsigned;
                to.unsigned_ = from.get<std::uint64_t>();
                return;
            case AssetJson::value_t::number_integer:
                to.kind_ = AssetValue::Kind::Signed;
                to.signed_ = from.get<std::int64_t>();
                return;
            case AssetJson::value_t::number_float:
                to.kind_ = AssetValue::Kind::Float;
                to.float_ = from.get<double>();
                return;
            case AssetJson::value_t::string: {
                const auto& text = from.get_ref<const std::string&>();
                to.kind_ = AssetValue::Kind::String;
                to.text_ = text.data();
                to.size_ = static_cast<std::uint32_t>(text.size());
                return;
            }
            case AssetJson::value_t::array: {
                const auto& entries = from.get_ref<const AssetJson::array_t&>();
                to.kind_ = AssetValue::Kind::Array;
                AssetValue* out = Allocate(entries.size());
                to.entries_ = out;
                to.size_ = static_cast<std::uint32_t>(entries.size());
                for (std::size_t i = 0; i < entries.size(); ++i)
                    Convert(entries[i], out[i]);
                return;
            }
            case AssetJson::value_t::object: {
                const auto& members = from.get_ref<const AssetJson::object_t&>();
                to.kind_ = AssetValue::Kind::Object;
                AssetValue* out = Allocate(members.size());
                to.entries_ = out;
                to.size_ = static_cast<std::uint32_t>(members.size());
                std::size_t i = 0;
                for (const auto& [key, value] : members) {
                    Convert(value, out[i]);
                    out[i].key_ = key.data();
                    out[i].keySize_ = static_cast<std::uint32_t>(key.size());
                    ++i;
                }
                return;
            }
            default:
                to.kind_ = AssetValue::Kind::Null;
                return;
        }
    }

    AssetDocument& document_;
    AssetJsonLimits limits_;
    std::size_t values_ = 0;
    std::vector<AssetValue> stack_;
    std::vector<Level> open_;
    std::string_view key_;  // the member being read
    AssetValue* blockNext_ = nullptr;
    std::size_t blockLeft_ = 0;
};

namespace {

// Standard libraries without from_chars for floating-point numbers (the WebAssembly build's)
// read every file with the library.
#if defined(__cpp_lib_to_chars)
constexpr bool kPlainReader = true;
#else
constexpr bool kPlainReader = false;
#endif

// Bytes that stand for themselves inside a plain string: printable ASCII but '"' and '\\'.
constexpr std::array<bool, 256> kPlainStringByte = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c)
        plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    return plain;
}();

constexpr std::array<bool, 256> kSpaceByte = [] {
    std::array<bool, 256> space{};
    for (const char c : {' ', '\t', '\n', '\r'})
        space[static_cast<unsigned char>(c)] = true;
    return space;
}();

// The common case of an asset file, read without the library's lexer, which costs several
// times more: the same events in the same order for the same text, for plain files (ASCII
// strings without \u escapes, numbers that fit their type, comments). Anything else, and every
// error, returns false, and the caller reads the text again with the library, which then says
// what is wrong exactly as it always did.
class PlainJsonReader {
  public:
    // `text` must be followed by a NUL byte (not counted in it): the scanning loops stop there.
    PlainJsonReader(std::string_view text, AssetValueBuilder& builder)
        : at_(text.data()), end_(text.data() + text.size()), builder_(builder) {}

    bool Read() {
        enum class Next : std::uint8_t { Value, FirstKeyOrEnd, Key, FirstValueOrEnd, AfterValue };
        Next next = Next::Value;
        // The open containers, innermost last: 1 for an object. Bytes rather than bits, which
        // cost more to test than they save here.
        std::vector<std::uint8_t> inObject;
        for (;;) {
            if (!SkipSpace())
                return false;
            switch (next) {
                case Next::FirstKeyOrEnd:
                    if (Peek() == '}') {
                        ++at_;
                        if (!builder_.End())
                            return false;
                        inObject.pop_back();
                        next = Next::AfterValue;
                        continue;
                    }
                    [[fallthrough]];
                case Next::Key: {
                    std::string_view name;
                    if (Peek() != '"' || !ReadString(name) || !builder_.Key(name))
                        return false;
                    if (!SkipSpace() || Peek() != ':')
                        return false;
                    ++at_;
                    next = Next::Value;
                    continue;
                }
                case Next::FirstValueOrEnd:
                    if (Peek() == ']') {
                        ++at_;
                        if (!builder_.End())
                            return false;
                        inObject.pop_back();
                        next = Next::AfterValue;
                        continue;
                    }
                    [[fallthrough]];
                case Next::Value: {
                    const char c = Peek();
                    if (c == '{') {
                        ++at_;
                        if (!builder_.StartObject())
                            return false;
                        inObject.push_back(1);
                        next = Next::FirstKeyOrEnd;
                    } else if (c == '[') {
                        ++at_;
                        if (!builder_.StartArray())
                            return false;
                        inObject.push_back(0);
                        next = Next::FirstValueOrEnd;
                    } else {
                        if (!ReadScalar())
                            return false;
                        next = Next::AfterValue;
                    }
                    continue;
                }
                case Next::AfterValue: {
                    if (inObject.empty())
                        return at_ == end_;
                    const char c = Peek();
                    if (c == ',') {
                        ++at_;
                        next = inObject.back() ? Next::Key : Next::Value;
                    } else if (c == (inObject.back() ? '}' : ']')) {
                        ++at_;
                        if (!builder_.End())
                            return false;
                        inObject.pop_back();
                    } else {
                        return false;
                    }
                    continue;
                }
            }
        }
    }

  private:
    char Peek() const { return at_ < end_ ? *at_ : '\0'; }

    // Whitespace and comments; false for a comment that does not end or a stray '/'.
    bool SkipSpace() {
        for (;;) {
            while (kSpaceByte[static_cast<unsigned char>(*at_)])
                ++at_;  // stops at the NUL after the text at the latest
            if (*at_ == '/' && at_ < end_) {
                if (end_ - at_ < 2)
                    return false;
                if (at_[1] == '/') {
                    at_ += 2;
                    while (at_ < end_ && *at_ != '\n' && *at_ != '\r')
                        ++at_;
                } else if (at_[1] == '*') {
                    at_ += 2;
                    for (;;) {
                        if (end_ - at_ < 2)
                            return false;
                        if (at_[0] == '*' && at_[1] == '/')
                            break;
                        ++at_;
                    }
                    at_ += 2;
                } else {
                    return false;
                }
            } else {
                return true;
            }
        }
    }

    // A string without escapes is a view of the text; one with escapes is copied once.
    bool ReadString(std::string_view& out) {
        ++at_;  // the opening quote
        const char* first = at_;
        bool escapes = false;
        for (;;) {
            const char* run = at_;
            while (kPlainStringByte[static_cast<unsigned char>(*at_)])
                ++at_;  // stops at the NUL after the text at the latest
            if (escapes)
                escaped_.append(run, at_);
            if (at_ == end_)
                return false;
            if (*at_ == '"') {
                out = escapes ? builder_.KeepString(escaped_)
                              : std::string_view(first, static_cast<std::size_t>(at_ - first));
                ++at_;
                return true;
            }
            if (*at_ != '\\' || end_ - at_ < 2)
                return false;  // a control character or a byte beyond ASCII
            if (!escapes) {
                escapes = true;
                escaped_.assign(first, at_);
            }
            const char escaped = at_[1];
            at_ += 2;
            switch (escaped) {
                case '"':
                    escaped_ += '"';
                    break;
                case '\\':
                    escaped_ += '\\';
                    break;
                case '/':
                    escaped_ += '/';
                    break;
                case 'b':
                    escaped_ += '\b';
                    break;
                case 'f':
                    escaped_ += '\f';
                    break;
                case 'n':
                    escaped_ += '\n';
                    break;
                case 'r':
                    escaped_ += '\r';
                    break;
                case 't':
                    escaped_ += '\t';
                    break;
                default:
                    return false;  // \u and anything that is no escape
            }
        }
    }

    bool Literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - at_) < word.size() ||
            std::string_view(at_, word.size()) != word) {
            return false;
        }
        at_ += word.size();
        return true;
    }

    bool ReadScalar() {
        switch (Peek()) {
            case '"': {
                std::string_view text;
                return ReadString(text) && builder_.String(text);
            }
            case 't':
                return Literal("true") && builder_.Bool(true);
            case 'f':
                return Literal("false") && builder_.Bool(false);
            case 'n':
                return Literal("null") && builder_.Null();
            default:
                return ReadNumber();
        }
    }

    // JSON's grammar; integers go as the library's, unsigned without a sign and signed with
    // one, and everything else as a double read the way strtod reads it (correctly rounded).
    bool ReadNumber() {
        const char* start = at_;
        const char* p = at_;
        const bool negative = p < end_ && *p == '-';
        if (negative)
            ++p;
        auto digits = [&] {
            const char* first = p;
            while (p < end_ && *p >= '0' && *p <= '9')
                ++p;
            return p - first;
        };
        const char* whole = p;
        const auto wholeDigits = digits();
        if (wholeDigits == 0 || (*whole == '0' && wholeDigits > 1))
            return false;
        bool integer = true;
        if (p < end_ && *p == '.') {
            ++p;
            if (digits() == 0)
                return false;
            integer = false;
        }
        if (p < end_ && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p < end_ && (*p == '+' || *p == '-'))
                ++p;
            if (digits() == 0)
                return false;
            integer = false;
        }
        at_ = p;
        if (integer && !negative) {
            std::uint64_t value = 0;
            const auto [end, error] = std::from_chars(start, p, value);
            return error == std::errc() && end == p && builder_.Unsigned(value);
        }
        if (integer) {
            std::int64_t value = 0;
            const auto [end, error] = std::from_chars(start, p, value);
            return error == std::errc() && end == p && builder_.Signed(value);
        }
#if defined(__cpp_lib_to_chars)
        double value = 0;
        const auto [end, error] = std::from_chars(start, p, value);
        return error == std::errc() && end == p && builder_.Float(value);
#else
        return false;  // never reached: see kPlainReader
#endif
    }

    const char* at_;
    const char* end_;
    AssetValueBuilder& builder_;
    std::string escaped_;  // a string with escapes, being read
};

}  // namespace

const AssetValue* AssetValue::Find(std::string_view key) const {
    if (kind_ != Kind::Object)
        return nullptr;
    for (const AssetValue& member : Entries()) {
        if (member.keySize_ == key.size() && (key.empty() || member.key_[0] == key[0]) &&
            member.Key() == key) {
            return &member;
        }
    }
    return nullptr;
}

std::string AssetValue::NumberText() const {
    switch (kind_) {
        case Kind::Unsigned:
            return std::to_string(unsigned_);
        case Kind::Signed:
            return std::to_string(signed_);
        case Kind::Float:
            return AssetJson(float_).dump();
        default:
            return {};
    }
}

namespace {

// The library reads what the quick reader does not, and says what is wrong.
std::string ParseWithLibrary(std::string_view text, AssetDocument& out,
                             const AssetJsonLimits& limits) {
    AssetJson root;
    TreeBuilder builder(root, limits);
    const bool ok = json::sax_parse(text, &builder, json::input_format_t::json, /*strict=*/true,
                                    /*ignore_comments=*/true);
    if (!ok) {
        if (builder.problem_.empty())
            builder.problem_ = "bad JSON";
        return builder.problem_;
    }
    AssetValueBuilder(out, limits).FromLibrary(std::move(root));
    return {};
}

}  // namespace

std::string ParseAssetJson(std::unique_ptr<char[]> text, std::size_t size, AssetDocument& out,
                           const AssetJsonLimits& limits) {
    if (!kPlainReader)
        return ParseWithLibrary({text.get(), size}, out, limits);
    AssetValueBuilder builder(out, limits);
    const std::string_view kept = builder.KeepText(std::move(text), size);
    if (PlainJsonReader(kept, builder).Read()) {
        builder.Finish();
        return {};
    }
    return ParseWithLibrary(kept, out, limits);
}

std::string ParseAssetJson(std::string_view text, AssetDocument& out,
                           const AssetJsonLimits& limits) {
    if (!kPlainReader)
        return ParseWithLibrary(text, out, limits);
    std::unique_ptr<char[]> copy(new char[text.size() + 1]);
    std::memcpy(copy.get(), text.data(), text.size());
    copy[text.size()] = '\0';
    return ParseAssetJson(std::move(copy), text.size(), out, limits);
}

}  // namespace platform
