#include "platform/assets/AssetJsonReader.h"

#include <charconv>
#include <cstdint>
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

// Standard libraries without from_chars for floating-point numbers (the WebAssembly build's)
// read every file with the library.
#if defined(__cpp_lib_to_chars)
constexpr bool kPlainReader = true;
#else
constexpr bool kPlainReader = false;
#endif

// The common case of an asset file, read without the library's lexer, which costs several
// times more: the same events in the same order for the same text, for plain files (ASCII
// strings without \u escapes, numbers that fit their type, comments). Anything else, and every
// error, returns false, and the caller reads the text again with the library, which then says
// what is wrong exactly as it always did.
class PlainJsonReader {
  public:
    PlainJsonReader(std::string_view text, TreeBuilder& builder)
        : at_(text.data()), end_(text.data() + text.size()), builder_(builder) {}

    bool Read() {
        enum class Next : std::uint8_t { Value, FirstKeyOrEnd, Key, FirstValueOrEnd, AfterValue };
        Next next = Next::Value;
        std::vector<bool> inObject;  // the open containers, innermost last
        for (;;) {
            if (!SkipSpace())
                return false;
            switch (next) {
                case Next::FirstKeyOrEnd:
                    if (Peek() == '}') {
                        ++at_;
                        if (!builder_.end_object())
                            return false;
                        inObject.pop_back();
                        next = Next::AfterValue;
                        continue;
                    }
                    [[fallthrough]];
                case Next::Key: {
                    if (Peek() != '"' || !ReadString(text_) || !builder_.key(text_))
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
                        if (!builder_.end_array())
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
                        if (!builder_.start_object(static_cast<std::size_t>(-1)))
                            return false;
                        inObject.push_back(true);
                        next = Next::FirstKeyOrEnd;
                    } else if (c == '[') {
                        ++at_;
                        if (!builder_.start_array(static_cast<std::size_t>(-1)))
                            return false;
                        inObject.push_back(false);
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
                        if (!(inObject.back() ? builder_.end_object() : builder_.end_array()))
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
        while (at_ < end_) {
            const char c = *at_;
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++at_;
            } else if (c == '/') {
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
        return true;
    }

    bool ReadString(std::string& out) {
        out.clear();
        ++at_;  // the opening quote
        for (;;) {
            const char* run = at_;
            while (at_ < end_ && *at_ != '"' && *at_ != '\\' &&
                   static_cast<unsigned char>(*at_) >= 0x20 &&
                   static_cast<unsigned char>(*at_) < 0x80) {
                ++at_;
            }
            out.append(run, at_);
            if (at_ == end_)
                return false;
            if (*at_ == '"') {
                ++at_;
                return true;
            }
            if (*at_ != '\\' || end_ - at_ < 2)
                return false;  // a control character or a byte beyond ASCII
            const char escaped = at_[1];
            at_ += 2;
            switch (escaped) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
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
            case '"':
                return ReadString(text_) && builder_.string(text_);
            case 't':
                return Literal("true") && builder_.boolean(true);
            case 'f':
                return Literal("false") && builder_.boolean(false);
            case 'n':
                return Literal("null") && builder_.null();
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
            return error == std::errc() && end == p && builder_.number_unsigned(value);
        }
        if (integer) {
            std::int64_t value = 0;
            const auto [end, error] = std::from_chars(start, p, value);
            return error == std::errc() && end == p && builder_.number_integer(value);
        }
#if defined(__cpp_lib_to_chars)
        double value = 0;
        const auto [end, error] = std::from_chars(start, p, value);
        return error == std::errc() && end == p && builder_.number_float(value, text_);
#else
        return false;  // never reached: see kPlainReader
#endif
    }

    const char* at_;
    const char* end_;
    TreeBuilder& builder_;
    std::string text_;  // the string being read
};

}  // namespace

std::string ParseAssetJson(std::string_view text, AssetJson& out, const AssetJsonLimits& limits) {
    if (kPlainReader) {
        json root;
        TreeBuilder builder(root, limits);
        if (PlainJsonReader(text, builder).Read()) {
            out = std::move(root);
            return {};
        }
    }
    json root;
    TreeBuilder builder(root, limits);
    const bool ok = json::sax_parse(text, &builder, json::input_format_t::json, /*strict=*/true,
                                    /*ignore_comments=*/true);
    if (!ok) {
        if (builder.problem_.empty())
            builder.problem_ = "bad JSON";
        return builder.problem_;
    }
    out = std::move(root);
    return {};
}

}  // namespace platform
