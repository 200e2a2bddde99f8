#include "platform/assets/AssetJsonReader.h"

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
        members.emplace_back(name, nullptr);
        level.key = std::move(name);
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
        std::string key;                                        // objects: the key being read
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
        open_.push_back(Level{placed, {}, 0, nullptr});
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
                path += (path.empty() ? "" : ".") + level.key;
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

std::string ParseAssetJson(std::string_view text, AssetJson& out, const AssetJsonLimits& limits) {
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
