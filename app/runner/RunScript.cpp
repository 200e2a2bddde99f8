/*
 * Reads a JSON run script into steps keyed by frame number and hands them out frame by frame. Load
 * limits the size and nesting of the text before parsing it, refuses unknown keys, reads the run
 * settings, ads, load frames and store, and then turns each action into steps. The helpers throw a
 * Problem at the first thing they refuse, and Load returns it as a text in place of a script. Most
 * actions become entries in frames_, while the moves of a drag are kept as a range in drags_ that
 * StepsAt expands when asked. Each step carries the index of its action, which settles the order
 * within a frame.
 */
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

// Thrown by the helpers below and by Load itself, and caught in Load, which puts the file name in
// front of the text and returns it. The text therefore names the action or key but not the file.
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
            // Step over the escaped character, so that the quote in \" does not end the string and
            // a bracket after it is not counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The depth is raised before it is compared, so the outermost object counts as 1 and
            // {"a":[[1]]} gives 3.
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            // A stray closing bracket can take the count below zero; the parser then refuses the
            // text at that bracket.
            --depth;
        }
    }
    return deepest;
}

// The first frame whose time (frame x length) reaches `seconds`; `seconds` is within the run's
// bounds.
long FrameAt(double seconds, double frameSeconds) {
    // Frames are numbered from 1, so time 0 means the first frame.
    if (seconds <= 0.0)
        return 1;
    // At 1/60 s a frame, 0.5 s is 30 frames, while 0.51 s is 30.6 and so goes up to frame 31.
    const double frames = seconds / frameSeconds;
    // A hair of tolerance so that 1.0 s at 1/60 s frames is frame 60, not 61.
    const long whole = static_cast<long>(std::ceil(frames - 1e-9));
    // The tolerance can bring a tiny positive time down to 0, which is not a frame number.
    return std::max(1L, whole);
}

float ToFloat(const json& value, std::size_t index, const char* key) {
    // A number such as 1e39 is a valid double but lies beyond the largest float, and converting it
    // would be undefined behaviour. It is refused before the cast.
    const double number = value.get<double>();
    if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max()) {
        throw Problem{
            fmt::format("action {}: \"{}\": {} does not fit a float", index, key, Quote(value))};
    }
    return static_cast<float>(number);
}

double Number(const json& action, const char* key, std::size_t index, double fallback,
              bool required) {
    // The fallback stands in for a missing key only. A key that is present with the wrong type is
    // refused even when it is optional, so a mistyped value does not quietly turn into the
    // default.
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
    // The upper bound also keeps the later conversion to a frame number small: 86400 s at 1/60 s a
    // frame is 5184000 frames.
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
    // The key must be present, which callers make sure of with contains(). The array and size
    // tests come before the element accesses, because indexing a const array past its end is
    // undefined.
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
    // Refusing unknown keys makes a misspelled optional key an error instead of a silent default.
    for (const auto& [key, value] : action.items()) {
        if (allowed.count(key) == 0) {
            std::string expected;
            // The set is sorted, so the message lists the names alphabetically, such as "at",
            // "click", "frame" for a click.
            for (const std::string& name : allowed)
                expected += (expected.empty() ? "\"" : ", \"") + name + "\"";
            throw Problem{fmt::format("action {}: unknown key \"{}\" for a {} action (expected {})",
                                      index, key, kind, expected)};
        }
    }
}

// Expects an integer value; Load tests that before the call.
int StoredInteger(const std::string& key, const json& value) {
    // Unsigned values are compared as unsigned, since 18446744073709551615 read as a signed 64-bit
    // number would be -1 and pass the range test.
    const bool fits =
        value.is_number_unsigned()
            ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT32_MAX)
            : value.get<std::int64_t>() >= INT32_MIN && value.get<std::int64_t>() <= INT32_MAX;
    if (!fits)
        throw Problem{
            fmt::format("store \"{}\": {} does not fit a 32-bit integer", key, Quote(value))};
    return static_cast<int>(value.get<std::int64_t>());
}

// A frame number of "frame" or "frames": a whole number from 1 to the longest run's frames.
long FrameNumber(const json& value, const std::string& where, const char* key) {
    // The load frame limit is the longest run counted in frames, 24 x 60 x 60 x 60 = 5184000, so
    // it serves as the highest frame number too.
    const auto kMaxFrames = static_cast<std::uint64_t>(RunLimits::kMaxLoadFrames);
    // The parser stores a whole number without a sign as unsigned. This one test therefore refuses
    // negative numbers, fractions and also 60.0, which is a floating-point value.
    if (!value.is_number_unsigned() || value.get<std::uint64_t>() < 1 ||
        value.get<std::uint64_t>() > kMaxFrames) {
        throw Problem{fmt::format("{}\"{}\" must be a whole number from 1 to {}, got {}", where,
                                  key, kMaxFrames, Quote(value))};
    }
    return static_cast<long>(value.get<std::uint64_t>());
}

int FingerId(const json& action, std::size_t index) {
    // An action without an id means finger 0.
    if (!action.contains("id"))
        return 0;
    const json& value = action.at("id");
    // An unsigned number too large for a signed 64-bit integer turns negative in the conversion,
    // so the lower bound refuses it.
    if (!value.is_number_integer() || value.get<std::int64_t>() < 0 ||
        value.get<std::int64_t>() > 1000) {
        throw Problem{
            fmt::format("action {}: \"id\" must be a finger number from 0 to 1000, got {}", index,
                        Quote(value))};
    }
    return static_cast<int>(value.get<std::int64_t>());
}

// A screen size in whole pixels, each from 1 to kMaxScreenPixels.
std::pair<float, float> ScreenSize(const json& value, const std::string& where) {
    constexpr std::int64_t kMaxScreenPixels = 16384;
    // Tests one side. A number such as 1080.0 fails it, since the parser keeps that as floating
    // point.
    auto side = [&](const json& number) {
        return number.is_number_integer() && number.get<std::int64_t>() >= 1 &&
               number.get<std::int64_t>() <= kMaxScreenPixels;
    };
    if (!value.is_array() || value.size() != 2 || !side(value[0]) || !side(value[1])) {
        throw Problem{
            fmt::format("{}: must be [width, height] in whole pixels from 1 to {}, got {}", where,
                        kMaxScreenPixels, Quote(value))};
    }
    // Whole numbers up to 16384 are exact in a float, so converting the size back to integers for
    // a recording gives the same pixels.
    return {static_cast<float>(value[0].get<std::int64_t>()),
            static_cast<float>(value[1].get<std::int64_t>())};
}

// The keys that stand in for command-line options, and the recorded screen and length.
void ReadRunSettings(const json& root, RunScript& script) {
    // Each key is optional, and one that is missing leaves the script's member at its default.
    if (root.contains("seed")) {
        const json& value = root.at("seed");
        // The full unsigned 64-bit range is accepted. A value stored as a signed integer passes
        // only if it is not negative, and 1.0 is refused as floating point.
        if (!value.is_number_unsigned() &&
            !(value.is_number_integer() && value.get<std::int64_t>() >= 0))
            throw Problem{fmt::format(
                "\"seed\" must be a whole number from 0 to 18446744073709551615, got {}",
                Quote(value))};
        script.seed = value.get<std::uint64_t>();
    }
    // Only the type is checked here: a text that is no valid time of day or locale still gets
    // through this function.
    for (const char* key : {"timeOfDay", "locale"}) {
        if (!root.contains(key))
            continue;
        const json& value = root.at(key);
        if (!value.is_string())
            throw Problem{fmt::format("\"{}\" must be a text, got {}", key, Quote(value))};
        (std::string(key) == "locale" ? script.locale : script.timeOfDay) =
            value.get<std::string>();
    }
    // screenGiven tells a size from the script apart from the member's default, and Load relies on
    // it to choose the size for drags.
    if (root.contains("screen")) {
        const auto [width, height] = ScreenSize(root.at("screen"), "\"screen\"");
        script.screenWidth = width;
        script.screenHeight = height;
        script.screenGiven = true;
    }
    if (root.contains("levels")) {
        const json& value = root.at("levels");
        if (!value.is_array())
            throw Problem{"\"levels\" must be an array of level files"};
        // The entries are taken as texts in their order, without looking whether the files exist.
        for (const json& level : value) {
            if (!level.is_string())
                throw Problem{fmt::format("\"levels\": {} is not a level file", Quote(level))};
            script.levels.push_back(level.get<std::string>());
        }
    }
    if (root.contains("bot")) {
        if (!root.at("bot").is_boolean())
            throw Problem{
                fmt::format("\"bot\" must be true or false, got {}", Quote(root.at("bot")))};
        script.bot = root.at("bot").get<bool>();
    }
    if (root.contains("frames"))
        script.frames = FrameNumber(root.at("frames"), "", "frames");
}

}  // namespace

// Gathers the steps of one frame from both containers: the fixed steps stored under that frame,
// and one move for each drag whose range includes it. The result is a fresh copy, so asking for a
// frame twice gives the same steps, and a frame without any gives an empty list.
std::vector<RunScript::Step> RunScript::StepsAt(long frame) const {
    std::vector<Step> steps;
    if (auto found = frames_.find(frame); found != frames_.end())
        steps = found->second;
    for (const DragMoves& drag : drags_) {
        // Both ends of the range are included. Keeping a range saves storing one step per frame,
        // which for a drag over a whole day would be 5184000 steps.
        if (frame >= drag.firstFrame && frame <= drag.lastFrame)
            steps.push_back({Step::Kind::Move, drag.dx, drag.dy, {}, drag.action});
    }
    // Moves of drags were appended after the fixed steps, so the script's order has to be
    // restored. If action 0 is a drag still moving in frame 30 and action 1 is a click in that
    // frame, the list starts as click, move and ends as move, click. The stable sort keeps steps
    // of one action in the order they were added.
    std::stable_sort(steps.begin(), steps.end(),
                     [](const Step& a, const Step& b) { return a.action < b.action; });
    return steps;
}

// Returns the script, or a text that starts with the file name and says what was refused. The
// screen size passed in only sets where a drag begins when it gives no position, and a "screen" in
// the script replaces it.
std::variant<RunScript, std::string> RunScript::Load(const std::filesystem::path& file,
                                                     double frameSeconds, float screenWidth,
                                                     float screenHeight) {
    const std::string name = file.string();
    std::error_code error;
    // Tested separately because some platforms let a folder be opened as a stream and only fail
    // when it is read.
    if (std::filesystem::is_directory(file, error))
        return fmt::format("{}: is a folder, not a script file", name);
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    // If the size cannot be found, the check is skipped and opening the file below decides.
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
    std::array<char, 64 * 1024> piece;  // not cleared: read() writes what is used
    // The last piece is usually a short one: read() then fails but gcount() is still above 0, so
    // its bytes are kept. The next read on the failed stream gets 0 and ends the loop.
    while (text.size() <= RunLimits::kMaxScriptBytes &&
           in.read(piece.data(), static_cast<std::streamsize>(piece.size())).gcount() > 0) {
        text.append(piece.data(), static_cast<std::size_t>(in.gcount()));
    }
    // Needed besides the check of the file's size, which may have been unavailable or may have
    // changed since.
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
    // From here on a refusal is thrown, so that the helpers can report from any depth and the file
    // name is added in one place.
    try {
        for (const auto& [key, value] : root.items()) {
            static const std::set<std::string> kKeys = {
                "store",  "actions", "ads",    "loadFrames", "seed", "timeOfDay",
                "locale", "screen",  "frames", "levels",     "bot"};
            // The names are checked before the values are read, so a misspelled key is reported
            // ahead of a problem in another value.
            if (kKeys.count(key) == 0) {
                throw Problem{
                    fmt::format("unknown key \"{}\" (expected \"store\", \"actions\", "
                                "\"ads\", \"loadFrames\", \"seed\", \"timeOfDay\", "
                                "\"locale\", \"screen\", \"frames\", \"levels\" or \"bot\")",
                                key)};
            }
        }
        ReadRunSettings(root, script);
        // Has to come before the actions are read: with a "screen" of [720, 1280], a drag without
        // x and y starts at (360, 640).
        if (script.screenGiven) {
            screenWidth = script.screenWidth;
            screenHeight = script.screenHeight;
        }
        if (root.contains("ads")) {
            auto ads = AdScriptSettings::Parse(root.at("ads"), script.ads);
            // The result holds either the settings or a problem text; the text is thrown on so
            // that it is reported like the others.
            if (auto* problem = std::get_if<std::string>(&ads))
                throw Problem{*problem};
            script.ads = std::get<platform::LocalAdNetworkSettings>(ads);
        }
        if (root.contains("loadFrames")) {
            const json& value = root.at("loadFrames");
            // Accepts 1 to 5184000, which fits the int it is stored in. Zero, negative numbers and
            // fractions are refused.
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
                // True for signed and unsigned integers alike, while 1.5, true and null end in the
                // refusal below.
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
        // A script without "actions" counts as having none and still loads, so a script may hold
        // settings alone.
        const std::size_t count = actions != nullptr ? actions->size() : 0;
        for (std::size_t i = 0; i < count; ++i) {
            const json& action = (*actions)[i];
            if (!action.is_object())
                throw Problem{fmt::format("action {}: must be an object", i)};
            if (action.contains("at") && action.contains("frame"))
                throw Problem{fmt::format("action {}: \"at\" or \"frame\", not both", i)};
            // "frame" is used exactly as given, while "at" is converted by FrameAt. With neither
            // key, Seconds reports that "at" is missing.
            const long frame =
                action.contains("frame")
                    ? FrameNumber(action.at("frame"), fmt::format("action {}: ", i), "frame")
                    : FrameAt(Seconds(action, "at", i, true), frameSeconds);
            // Stamps the step with its action's index, which StepsAt sorts by, and stores it under
            // the frame. A drag calls this twice, so its down and up share one index.
            auto add = [&](long f, Step step) {
                step.action = i;
                script.frames_[f].push_back(std::move(step));
            };
            // More than one kind is refused here, since the chain below would take the first and
            // ignore the rest. An action with no kind reaches the last branch of the chain.
            int kinds = 0;
            for (const char* kind : {"joystick", "finger", "drag", "click", "ad", "screen"})
                kinds += action.contains(kind) ? 1 : 0;
            if (kinds > 1) {
                throw Problem{
                    fmt::format("action {}: only one of \"joystick\", \"finger\", "
                                "\"drag\", \"click\", \"ad\" or \"screen\" per action",
                                i)};
            }
            if (action.contains("joystick")) {
                CheckKeys(action, i, {"frame", "at", "joystick"}, "joystick");
                const auto [h, v] = Pair(action, "joystick", i);
                add(frame, {Step::Kind::Joystick, h, v, {}});
            } else if (action.contains("finger")) {
                // A value that is not a text becomes an empty one, which matches no name below and
                // so gets the message that quotes the original value.
                const std::string what =
                    action.at("finger").is_string() ? action.at("finger").get<std::string>() : "";
                const int finger = FingerId(action, i);
                if (what == "down") {
                    CheckKeys(action, i, {"at", "frame", "finger", "id", "x", "y"}, "finger down");
                    Step step{Step::Kind::Down,
                              static_cast<float>(Number(action, "x", i, 0, true)),
                              static_cast<float>(Number(action, "y", i, 0, true)),
                              {}};
                    step.finger = finger;
                    add(frame, std::move(step));
                } else if (what == "move") {
                    CheckKeys(action, i, {"at", "frame", "finger", "id", "dx", "dy"},
                              "finger move");
                    // dx and dy are stored in the step's x and y, so the step's kind tells whether
                    // they are an offset or a position.
                    Step step{Step::Kind::Move,
                              static_cast<float>(Number(action, "dx", i, 0, true)),
                              static_cast<float>(Number(action, "dy", i, 0, true)),
                              {}};
                    step.finger = finger;
                    add(frame, std::move(step));
                } else if (what == "moveTo") {
                    CheckKeys(action, i, {"at", "frame", "finger", "id", "x", "y"},
                              "finger moveTo");
                    Step step{Step::Kind::MoveTo,
                              static_cast<float>(Number(action, "x", i, 0, true)),
                              static_cast<float>(Number(action, "y", i, 0, true)),
                              {}};
                    step.finger = finger;
                    add(frame, std::move(step));
                } else if (what == "up") {
                    CheckKeys(action, i, {"at", "frame", "finger", "id"}, "finger up");
                    Step step{Step::Kind::Up, 0, 0, {}};
                    step.finger = finger;
                    add(frame, std::move(step));
                } else {
                    throw Problem{fmt::format(
                        "action {}: \"finger\" must be \"down\", \"move\", \"moveTo\" or "
                        "\"up\", got {}",
                        i, Quote(action.at("finger")))};
                }
            } else if (action.contains("drag")) {
                CheckKeys(action, i, {"frame", "at", "drag", "over", "x", "y"}, "drag");
                const auto [dx, dy] = Pair(action, "drag", i);
                const double over = Seconds(action, "over", i, true);
                // Rounded to the nearest frame count and at least 1, so a drag over 0 s still
                // makes its whole movement in a single move and the divisions below have no zero
                // divisor.
                const long moves =
                    std::max(1L, static_cast<long>(std::lround(over / frameSeconds)));
                // The middle of the starting screen is the default. A "screen" action earlier in
                // the list does not change it.
                const auto x = static_cast<float>(Number(action, "x", i, screenWidth / 2, false));
                const auto y = static_cast<float>(Number(action, "y", i, screenHeight / 2, false));
                add(frame, {Step::Kind::Down, x, y, {}});
                // For example a drag of [120, 0] over 0.5 s from frame 30 has 30 moves at 1/60 s a
                // frame: down in frame 30, 4 pixels in each of frames 31 to 60, and up in frame
                // 61. Down, moves and up thus fall in separate frames.
                script.drags_.push_back({frame + 1, frame + moves, dx / static_cast<float>(moves),
                                         dy / static_cast<float>(moves), i});
                add(frame + moves + 1, {Step::Kind::Up, 0, 0, {}});
            } else if (action.contains("click")) {
                CheckKeys(action, i, {"frame", "at", "click"}, "click");
                if (!action.at("click").is_string()) {
                    throw Problem{
                        fmt::format("action {}: \"click\" must be the path of a button object", i)};
                }
                // The path is stored as written; whether such an object exists is not looked up
                // here.
                add(frame, {Step::Kind::Click, 0, 0, action.at("click").get<std::string>()});
            } else if (action.contains("ad")) {
                CheckKeys(action, i, {"frame", "at", "ad"}, "ad");
                // Compares the JSON value itself, so a number or an object is simply unequal and
                // is refused like a wrong text.
                if (action.at("ad") != "close") {
                    throw Problem{fmt::format("action {}: \"ad\" must be \"close\", got {}", i,
                                              Quote(action.at("ad")))};
                }
                add(frame, {Step::Kind::CloseAd, 0, 0, {}});
            } else if (action.contains("screen")) {
                CheckKeys(action, i, {"at", "frame", "screen"}, "screen");
                // The size goes through the same limits as the script's top-level "screen", and
                // the step carries the width in x and the height in y.
                const auto [width, height] =
                    ScreenSize(action.at("screen"), fmt::format("action {}: \"screen\"", i));
                add(frame, {Step::Kind::Screen, width, height, {}});
            } else {
                throw Problem{
                    fmt::format("action {}: needs one of \"joystick\", \"finger\", "
                                "\"drag\", \"click\", \"ad\" or \"screen\"",
                                i)};
            }
        }
    } catch (const Problem& problem) {
        return fmt::format("{}: {}", name, problem.text);
    } catch (const json::exception& jsonError) {
        // Covers access and type errors thrown by the JSON library itself while the values are
        // read; the parser's own errors were returned earlier.
        return fmt::format("{}: {}", name, jsonError.what());
    }
    return script;
}
