#include "app/runner/RunScript.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

#include "app/runner/RunLimits.h"

#include "app/runner/AdScriptSettings.h"

namespace {

using nlohmann::json;

struct Problem {
    std::string text;
};

// A value as the message quotes it: short, whatever was in the file.
std::string Quote(const json& value) {
    constexpr std::size_t kMaxQuoted = 60;
    std::string text = value.dump();
    if (text.size() > kMaxQuoted)
        text = text.substr(0, kMaxQuoted) + "...";
    return text;
}

// The deepest nesting of arrays and objects in a JSON text, strings skipped. Counted before
// parsing, since a deep enough document would exhaust the stack of whatever walks it later.
int NestingDepth(const std::string& text) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// The first frame whose time (frame x length) reaches `seconds`; `seconds` is within the run's
// bounds.
long FrameAt(double seconds, double frameSeconds) {
    if (seconds <= 0.0)
        return 1;
    const double frames = seconds / frameSeconds;
    // A hair of tolerance so that 1.0 s at 1/60 s frames is frame 60, not 61.
    const long whole = static_cast<long>(std::ceil(frames - 1e-9));
    return std::max(1L, whole);
}

float ToFloat(const json& value, std::size_t index, const char* key) {
    const double number = value.get<double>();
    if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max()) {
        throw Problem{
            fmt::format("action {}: \"{}\": {} does not fit a float", index, key, Quote(value))};
    }
    return static_cast<float>(number);
}

double Number(const json& action, const char* key, std::size_t index, double fallback,
              bool required) {
    if (!action.contains(key)) {
        if (required)
            throw Problem{fmt::format("action {}: \"{}\" is missing", index, key)};
        return fallback;
    }
    const json& value = action.at(key);
    if (!value.is_number()) {
        throw Problem{
            fmt::format("action {}: \"{}\" must be a number, got {}", index, key, Quote(value))};
    }
    return ToFloat(value, index, key);
}

// Seconds of game time for "at" and "over": not negative, and within the longest run.
double Seconds(const json& action, const char* key, std::size_t index, bool required) {
    const double seconds = Number(action, key, index, 0.0, required);
    if (seconds < 0.0)
        throw Problem{fmt::format("action {}: \"{}\" must not be negative", index, key)};
    if (seconds > RunLimits::kMaxRunSeconds) {
        throw Problem{fmt::format("action {}: \"{}\": {} s is beyond the longest run ({} s)", index,
                                  key, seconds, RunLimits::kMaxRunSeconds)};
    }
    return seconds;
}

std::pair<float, float> Pair(const json& action, const char* key, std::size_t index) {
    const json& value = action.at(key);
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) {
        throw Problem{fmt::format("action {}: \"{}\" must be an array of two numbers, got {}",
                                  index, key, Quote(value))};
    }
    return {ToFloat(value[0], index, key), ToFloat(value[1], index, key)};
}

// Every key of `action` must be one its kind reads.
void CheckKeys(const json& action, std::size_t index, const std::set<std::string>& allowed,
               const char* kind) {
    for (const auto& [key, value] : action.items()) {
        if (allowed.count(key) == 0) {
            std::string expected;
            for (const std::string& name : allowed)
                expected += (expected.empty() ? "\"" : ", \"") + name + "\"";
            throw Problem{fmt::format("action {}: unknown key \"{}\" for a {} action (expected {})",
                                      index, key, kind, expected)};
        }
    }
}

int StoredInteger(const std::string& key, const json& value) {
    const bool fits =
        value.is_number_unsigned()
            ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT32_MAX)
            : value.get<std::int64_t>() >= INT32_MIN && value.get<std::int64_t>() <= INT32_MAX;
    if (!fits)
        throw Problem{
            fmt::format("store \"{}\": {} does not fit a 32-bit integer", key, Quote(value))};
    return static_cast<int>(value.get<std::int64_t>());
}

}  // namespace

std::vector<RunScript::Step> RunScript::StepsAt(long frame) const {
    std::vector<Step> steps;
    if (auto found = frames_.find(frame); found != frames_.end())
        steps = found->second;
    for (const DragMoves& drag : drags_) {
        if (frame >= drag.firstFrame && frame <= drag.lastFrame)
            steps.push_back({Step::Kind::Move, drag.dx, drag.dy, {}, drag.action});
    }
    std::stable_sort(steps.begin(), steps.end(),
                     [](const Step& a, const Step& b) { return a.action < b.action; });
    return steps;
}

std::variant<RunScript, std::string> RunScript::Load(const std::filesystem::path& file,
                                                     double frameSeconds, float screenWidth,
                                                     float screenHeight) {
    const std::string name = file.string();
    std::error_code error;
    if (std::filesystem::is_directory(file, error))
        return fmt::format("{}: is a folder, not a script file", name);
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (!error && size > RunLimits::kMaxScriptBytes) {
        return fmt::format("{}: the script is too large ({} bytes; at most {})", name, size,
                           RunLimits::kMaxScriptBytes);
    }
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return fmt::format("{}: cannot read the script file", name);
    // Read in pieces up to one byte past the limit: a buffer of the whole limit would be
    // cleared on every load, a cost far above that of the few hundred bytes of a usual script.
    std::string text;
    std::array<char, 64 * 1024> piece{};
    while (text.size() <= RunLimits::kMaxScriptBytes &&
           in.read(piece.data(), static_cast<std::streamsize>(piece.size())).gcount() > 0) {
        text.append(piece.data(), static_cast<std::size_t>(in.gcount()));
    }
    if (text.size() > RunLimits::kMaxScriptBytes)
        return fmt::format("{}: the script is too large (at most {} bytes)", name,
                           RunLimits::kMaxScriptBytes);
    if (NestingDepth(text) > RunLimits::kMaxScriptDepth) {
        return fmt::format("{}: arrays and objects are nested deeper than {} levels", name,
                           RunLimits::kMaxScriptDepth);
    }
    json root;
    try {
        root = json::parse(text);
    } catch (const json::exception& parseError) {
        // Also a number that does not fit a double ("1e400"), which the parser reports as out
        // of range.
        return fmt::format("{}: not valid JSON: {}", name, parseError.what());
    }
    if (!root.is_object())
        return fmt::format("{}: the script must be a JSON object", name);

    RunScript script;
    try {
        for (const auto& [key, value] : root.items()) {
            if (key != "store" && key != "actions" && key != "ads" && key != "loadFrames") {
                throw Problem{
                    fmt::format("unknown key \"{}\" (expected \"store\", \"actions\", "
                                "\"ads\" or \"loadFrames\")",
                                key)};
            }
        }
        if (root.contains("ads")) {
            auto ads = AdScriptSettings::Parse(root.at("ads"), script.ads);
            if (auto* problem = std::get_if<std::string>(&ads))
                throw Problem{*problem};
            script.ads = std::get<platform::LocalAdNetworkSettings>(ads);
        }
        if (root.contains("loadFrames")) {
            const json& value = root.at("loadFrames");
            const bool fits = value.is_number_unsigned()
                                  ? value.get<std::uint64_t>() >= 1 &&
                                        value.get<std::uint64_t>() <=
                                            static_cast<std::uint64_t>(RunLimits::kMaxLoadFrames)
                                  : false;
            if (!fits) {
                throw Problem{
                    fmt::format("\"loadFrames\" must be a whole number of frames from 1 "
                                "to {}, got {}",
                                RunLimits::kMaxLoadFrames, Quote(value))};
            }
            script.loadFrames = static_cast<int>(value.get<std::uint64_t>());
        }
        if (root.contains("store")) {
            const json& store = root.at("store");
            if (!store.is_object())
                throw Problem{"\"store\" must be an object of keys and values"};
            for (const auto& [key, value] : store.items()) {
                if (value.is_number_integer()) {
                    script.store[key] = StoredInteger(key, value);
                } else if (value.is_string()) {
                    script.store[key] = value.get<std::string>();
                } else {
                    throw Problem{fmt::format("store \"{}\": must be an integer or a text, got {}",
                                              key, Quote(value))};
                }
            }
        }
        const json* actions = nullptr;
        if (root.contains("actions")) {
            actions = &root.at("actions");
            if (!actions->is_array())
                throw Problem{"\"actions\" must be an array"};
        }
        const std::size_t count = actions != nullptr ? actions->size() : 0;
        for (std::size_t i = 0; i < count; ++i) {
            const json& action = (*actions)[i];
            if (!action.is_object())
                throw Problem{fmt::format("action {}: must be an object", i)};
            const long frame = FrameAt(Seconds(action, "at", i, true), frameSeconds);
            auto add = [&](long f, Step step) {
                step.action = i;
                script.frames_[f].push_back(std::move(step));
            };
            int kinds = 0;
            for (const char* kind : {"joystick", "finger", "drag", "click", "ad"})
                kinds += action.contains(kind) ? 1 : 0;
            if (kinds > 1) {
                throw Problem{
                    fmt::format("action {}: only one of \"joystick\", \"finger\", "
                                "\"drag\", \"click\" or \"ad\" per action",
                                i)};
            }
            if (action.contains("joystick")) {
                CheckKeys(action, i, {"at", "joystick"}, "joystick");
                const auto [h, v] = Pair(action, "joystick", i);
                add(frame, {Step::Kind::Joystick, h, v, {}});
            } else if (action.contains("finger")) {
                const std::string what =
                    action.at("finger").is_string() ? action.at("finger").get<std::string>() : "";
                if (what == "down") {
                    CheckKeys(action, i, {"at", "finger", "x", "y"}, "finger down");
                    add(frame, {Step::Kind::Down,
                                static_cast<float>(Number(action, "x", i, 0, true)),
                                static_cast<float>(Number(action, "y", i, 0, true)),
                                {}});
                } else if (what == "move") {
                    CheckKeys(action, i, {"at", "finger", "dx", "dy"}, "finger move");
                    add(frame, {Step::Kind::Move,
                                static_cast<float>(Number(action, "dx", i, 0, true)),
                                static_cast<float>(Number(action, "dy", i, 0, true)),
                                {}});
                } else if (what == "up") {
                    CheckKeys(action, i, {"at", "finger"}, "finger up");
                    add(frame, {Step::Kind::Up, 0, 0, {}});
                } else {
                    throw Problem{fmt::format(
                        "action {}: \"finger\" must be \"down\", \"move\" or \"up\", got {}", i,
                        Quote(action.at("finger")))};
                }
            } else if (action.contains("drag")) {
                CheckKeys(action, i, {"at", "drag", "over", "x", "y"}, "drag");
                const auto [dx, dy] = Pair(action, "drag", i);
                const double over = Seconds(action, "over", i, true);
                const long moves =
                    std::max(1L, static_cast<long>(std::lround(over / frameSeconds)));
                const auto x = static_cast<float>(Number(action, "x", i, screenWidth / 2, false));
                const auto y = static_cast<float>(Number(action, "y", i, screenHeight / 2, false));
                add(frame, {Step::Kind::Down, x, y, {}});
                script.drags_.push_back({frame + 1, frame + moves, dx / static_cast<float>(moves),
                                         dy / static_cast<float>(moves), i});
                add(frame + moves + 1, {Step::Kind::Up, 0, 0, {}});
            } else if (action.contains("click")) {
                CheckKeys(action, i, {"at", "click"}, "click");
                if (!action.at("click").is_string()) {
                    throw Problem{
                        fmt::format("action {}: \"click\" must be the path of a button object", i)};
                }
                add(frame, {Step::Kind::Click, 0, 0, action.at("click").get<std::string>()});
            } else if (action.contains("ad")) {
                CheckKeys(action, i, {"at", "ad"}, "ad");
                if (action.at("ad") != "close") {
                    throw Problem{fmt::format("action {}: \"ad\" must be \"close\", got {}", i,
                                              Quote(action.at("ad")))};
                }
                add(frame, {Step::Kind::CloseAd, 0, 0, {}});
            } else {
                throw Problem{
                    fmt::format("action {}: needs one of \"joystick\", \"finger\", "
                                "\"drag\", \"click\" or \"ad\"",
                                i)};
            }
        }
    } catch (const Problem& problem) {
        return fmt::format("{}: {}", name, problem.text);
    } catch (const json::exception& jsonError) {
        return fmt::format("{}: {}", name, jsonError.what());
    }
    return script;
}
