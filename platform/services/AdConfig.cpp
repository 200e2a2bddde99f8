/*
 * Turns advertising settings written as JSON into an AdConfigResult whose config starts at its
 * defaults and is overwritten field by field. LoadAdConfig reads the file's bytes and hands them
 * to ParseAdConfig, which checks the root object and passes each section to its own function.
 * Those functions share one FieldReader that appends to the result's error list, so a wrong field
 * does not stop the reading of the others.
 */
#include "platform/services/AdConfig.h"

#include <fmt/core.h>

#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <sstream>

namespace platform {
namespace {

using nlohmann::json;

// Reads the fields of one JSON object into a config, collecting errors as
// "<source>: <path>: <what>" and leaving a field at its default when it is wrong.
class FieldReader {
  public:
    FieldReader(std::string_view source, std::vector<std::string>& errors)
        : source_(source), errors_(errors) {}

    void Error(std::string_view path, std::string_view what) {
        errors_.push_back(fmt::format("{}: {}: {}", source_, path, what));
    }

    // Reports keys of `object` not in `known`.
    void CheckKeys(const json& object, std::string_view path,
                   std::initializer_list<std::string_view> known) {
        // Names are compared exactly: "Fill" inside localNetwork is reported as localNetwork.Fill
        // although "fill" is known.
        for (const auto& [key, value] : object.items()) {
            bool found = false;
            for (std::string_view name : known)
                found = found || key == name;
            if (!found)
                Error(Join(path, key), "unknown key");
        }
    }

    // The object at `key`, or nullptr when absent or not an object (an error then).
    const json* Object(const json& parent, std::string_view path, const char* key) {
        const auto it = parent.find(key);
        if (it == parent.end())
            return nullptr;
        if (!it->is_object()) {
            Error(Join(path, key), "must be an object");
            return nullptr;
        }
        // Points into the parent's own tree, so it is usable only while the parsed root is alive
        // and unchanged.
        return &*it;
    }

    // `out` is written only after the type check, so a missing key or a wrong type leaves the
    // caller's value. A JSON null is a wrong type here, not a missing key.
    void Text(const json& parent, std::string_view path, const char* key, std::string& out) {
        const auto it = parent.find(key);
        if (it == parent.end())
            return;
        if (!it->is_string())
            return Error(Join(path, key), "must be a text");
        out = it->get<std::string>();
    }

    void Bool(const json& parent, std::string_view path, const char* key, bool& out) {
        const auto it = parent.find(key);
        if (it == parent.end())
            return;
        if (!it->is_boolean())
            return Error(Join(path, key), "must be true or false");
        out = it->get<bool>();
    }

    void Number(const json& parent, std::string_view path, const char* key, double& out, double min,
                double max) {
        const auto it = parent.find(key);
        if (it == parent.end())
            return;
        if (!it->is_number())
            return Error(Join(path, key), "must be a number");
        const double value = it->get<double>();
        // Both ends are allowed: a fillRate of 1.0 passes, 1.5 is reported. The negated form would
        // also refuse a NaN, for which both comparisons are false.
        if (!(value >= min && value <= max)) {
            return Error(Join(path, key),
                         fmt::format("must be in [{}, {}], is {}", min, max, value));
        }
        out = value;
    }

    // 7 is accepted. -1 parses as a signed number and 7.0 as a floating-point one, so both are
    // refused, and so is a whole number too large for 64 bits, which the parser turns into
    // floating point.
    void Seed(const json& parent, std::string_view path, const char* key, std::uint64_t& out) {
        const auto it = parent.find(key);
        if (it == parent.end())
            return;
        // JSON parsing gives whole numbers >= 0 the unsigned type.
        if (!it->is_number_unsigned()) {
            return Error(Join(path, key), "must be a whole number >= 0");
        }
        out = it->get<std::uint64_t>();
    }

    void AdUnitId(const json& parent, std::string_view path, const char* key, std::string& out) {
        // Works on a copy, so that a text of the wrong form never reaches `out`.
        std::string value = out;
        // Text returns nothing; a grown error list is how a wrong type shows, and it keeps the
        // same field from being reported twice.
        const std::size_t errorsBefore = errors_.size();
        Text(parent, path, key, value);
        if (errors_.size() != errorsBefore)
            return;
        // Empty passes because it means the unit is not configured.
        if (!value.empty() && !IsValidAdUnitId(value)) {
            return Error(Join(path, key),
                         fmt::format("'{}' is not an ad unit id of the form "
                                     "<publisher account id>/<ten-digit unit number>",
                                     value));
        }
        out = value;
    }

    // The root has an empty path, giving "adUnits" alone; one level down the result is
    // "adUnits.banner".
    static std::string Join(std::string_view path, std::string_view key) {
        return path.empty() ? std::string(key) : fmt::format("{}.{}", path, key);
    }

  private:
    // A view and a reference, not copies: the source name and the error list must outlive the
    // reader.
    std::string_view source_;
    std::vector<std::string>& errors_;
};

void ReadAdUnits(FieldReader& reader, const json& object, AdUnitIds& out) {
    reader.CheckKeys(object, "adUnits", {"rewarded", "interstitial", "banner"});
    reader.AdUnitId(object, "adUnits", "rewarded", out.rewarded);
    reader.AdUnitId(object, "adUnits", "interstitial", out.interstitial);
    reader.AdUnitId(object, "adUnits", "banner", out.banner);
}

void ReadLocalNetwork(FieldReader& reader, const json& object, LocalAdNetworkSettings& out) {
    constexpr const char* path = "localNetwork";
    // A day is far beyond any delay a test or a demo wants; larger is a typing mistake.
    constexpr double kMaxDelaySeconds = 86400.0;
    // A new setting needs its name in this list as well as a read below, or it is reported as
    // unknown even though its value is taken.
    reader.CheckKeys(object, path,
                     {"initializeDelaySeconds", "loadDelaySeconds", "fill", "fillRate", "fillSeed",
                      "showSeconds", "userEarnsReward", "reward", "manualTime"});
    reader.Number(object, path, "initializeDelaySeconds", out.initializeDelaySeconds, 0.0,
                  kMaxDelaySeconds);
    reader.Number(object, path, "loadDelaySeconds", out.loadDelaySeconds, 0.0, kMaxDelaySeconds);
    reader.Number(object, path, "showSeconds", out.showSeconds, 0.0, kMaxDelaySeconds);
    reader.Number(object, path, "fillRate", out.fillRate, 0.0, 1.0);
    reader.Seed(object, path, "fillSeed", out.fillSeed);
    reader.Bool(object, path, "userEarnsReward", out.userEarnsReward);
    reader.Bool(object, path, "manualTime", out.manualTime);

    // Stays empty when the key is missing or has the wrong type. Text has reported the latter
    // already, so the last branch adds no second error.
    std::string fill;
    reader.Text(object, path, "fill", fill);
    if (fill == "always") {
        out.fill = AdFill::Always;
    } else if (fill == "never") {
        out.fill = AdFill::Never;
    } else if (fill == "rate") {
        out.fill = AdFill::Rate;
    } else if (!fill.empty()) {
        reader.Error("localNetwork.fill",
                     fmt::format("'{}' is not one of always, never, rate", fill));
    }

    // The two members are read independently: a wrong amount is reported, while a good type beside
    // it is still taken.
    if (const json* reward = reader.Object(object, path, "reward")) {
        reader.CheckKeys(*reward, "localNetwork.reward", {"type", "amount"});
        reader.Text(*reward, "localNetwork.reward", "type", out.reward.type);
        reader.Number(*reward, "localNetwork.reward", "amount", out.reward.amount, 0.0, 1e9);
    }
}

}  // namespace

AdConfigResult ParseAdConfig(std::string_view jsonText, std::string_view sourceName) {
    AdConfigResult result;
    FieldReader reader(sourceName, result.errors);
    // The last argument turns exceptions off, so a syntax error comes back as a discarded value to
    // test for.
    const json root = json::parse(jsonText.begin(), jsonText.end(), nullptr, false);
    if (root.is_discarded()) {
        reader.Error("(file)", "not valid JSON");
        return result;
    }
    // An array is valid JSON too, and CheckKeys would walk its positions as if they were keys.
    if (!root.is_object()) {
        reader.Error("(file)", "must be a JSON object");
        return result;
    }
    reader.CheckKeys(root, "", {"adUnits", "localNetwork"});
    if (const json* adUnits = reader.Object(root, "", "adUnits")) {
        ReadAdUnits(reader, *adUnits, result.config.adUnits);
    }
    if (const json* localNetwork = reader.Object(root, "", "localNetwork")) {
        ReadLocalNetwork(reader, *localNetwork, result.config.localNetwork);
    }
    return result;
}

AdConfigResult LoadAdConfig(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        AdConfigResult result;
        result.errors.push_back(fmt::format("{}: cannot open the file", path.string()));
        return result;
    }
    std::ostringstream text;
    // An empty file yields an empty text, which ParseAdConfig then reports as not valid JSON.
    text << in.rdbuf();
    // Both temporary strings live until the call returns, which is as long as the parser's views
    // need them.
    return ParseAdConfig(text.str(), path.string());
}

bool IsValidAdUnitId(std::string_view adUnitId) {
    constexpr std::size_t kUnitDigits = 10;
    constexpr std::size_t kMaxPublisherLength = 64;
    // Splits at the first slash; a second one would land in the unit part and fail the digit test.
    const std::size_t slash = adUnitId.find('/');
    // The slash's index equals the publisher part's length, so 0 means that part is empty, and 64
    // is the longest accepted.
    if (slash == std::string_view::npos || slash == 0 || slash > kMaxPublisherLength)
        return false;
    for (char c : adUnitId.substr(0, slash)) {
        // Spelled-out ranges do not depend on the locale, and they refuse the bytes of non-ASCII
        // letters.
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!allowed)
            return false;
    }
    const std::string_view unit = adUnitId.substr(slash + 1);
    // "pub-1/1000000001" has its slash at 5 and leaves exactly ten characters; one digit more or
    // less is refused.
    if (unit.size() != kUnitDigits)
        return false;
    for (char c : unit) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

}  // namespace platform
