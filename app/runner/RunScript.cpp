#include "app/runner/RunScript.h"

#include <fmt/format.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/runner/AdScriptSettings.h"

namespace {

using nlohmann::json;

struct Problem {
    std::string text;
};

// The first frame whose time (frame × length) reaches `seconds`.
long FrameAt(double seconds, double frameSeconds) {
    if (seconds <= 0.0)
        return 1;
    const double frames = seconds / frameSeconds;
    // A hair of tolerance so that 1.0 s at 1/60 s frames is frame 60, not 61.
    const long whole = static_cast<long>(std::ceil(frames - 1e-9));
    return std::max(1L, whole);
}

float Number(const json& action, const char* key, std::size_t index, float fallback,
             bool required) {
    if (!action.contains(key)) {
        if (required)
            throw Problem{fmt::format("action {}: \"{}\" is missing", index, key)};
        return fallback;
    }
    const json& value = action.at(key);
    if (!value.is_number()) {
        throw Problem{
            fmt::format("action {}: \"{}\" must be a number, got {}", index, key, value.dump())};
    }
    const double number = value.get<double>();
    if (!std::isfinite(number))
        throw Problem{fmt::format("action {}: \"{}\" is not finite", index, key)};
    return static_cast<float>(number);
}

std::pair<float, float> Pair(const json& action, const char* key, std::size_t index) {
    const json& value = action.at(key);
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) {
        throw Problem{fmt::format("action {}: \"{}\" must be an array of two numbers, got {}",
                                  index, key, value.dump())};
    }
    return {value[0].get<float>(), value[1].get<float>()};
}

}  // namespace

std::variant<RunScript, std::string> RunScript::Load(const std::filesystem::path& file,
                                                     double frameSeconds, float screenWidth,
                                                     float screenHeight) {
    const std::string name = file.string();
    std::ifstream in(file);
    if (!in)
        return fmt::format("{}: cannot read the script file", name);
    json root;
    try {
        root = json::parse(in);
    } catch (const json::parse_error& error) {
        return fmt::format("{}: not valid JSON: {}", name, error.what());
    }
    if (!root.is_object())
        return fmt::format("{}: the script must be a JSON object", name);

    RunScript script;
    try {
        for (const auto& [key, value] : root.items()) {
            if (key != "store" && key != "actions" && key != "ads") {
                throw Problem{fmt::format(
                    "unknown key \"{}\" (expected \"store\", \"actions\" or \"ads\")", key)};
            }
        }
        if (root.contains("ads")) {
            auto ads = AdScriptSettings::Parse(root.at("ads"), script.ads);
            if (auto* error = std::get_if<std::string>(&ads))
                throw Problem{*error};
            script.ads = std::get<platform::LocalAdNetworkSettings>(ads);
        }
        if (root.contains("store")) {
            const json& store = root.at("store");
            if (!store.is_object())
                throw Problem{"\"store\" must be an object of keys and values"};
            for (const auto& [key, value] : store.items()) {
                if (value.is_number_integer()) {
                    const auto number = value.get<long long>();
                    if (number < INT32_MIN || number > INT32_MAX) {
                        throw Problem{fmt::format("store \"{}\": {} does not fit a 32-bit integer",
                                                  key, number)};
                    }
                    script.store[key] = static_cast<int>(number);
                } else if (value.is_string()) {
                    script.store[key] = value.get<std::string>();
                } else {
                    throw Problem{fmt::format("store \"{}\": must be an integer or a text, got {}",
                                              key, value.dump())};
                }
            }
        }
        const json actions = root.value("actions", json::array());
        if (!actions.is_array())
            throw Problem{"\"actions\" must be an array"};
        for (std::size_t i = 0; i < actions.size(); ++i) {
            const json& action = actions[i];
            if (!action.is_object())
                throw Problem{fmt::format("action {}: must be an object", i)};
            const double at = Number(action, "at", i, 0.0f, true);
            if (at < 0.0)
                throw Problem{fmt::format("action {}: \"at\" must not be negative", i)};
            const long frame = FrameAt(at, frameSeconds);
            auto add = [&](long f, Step step) {
                script.frames[f].push_back(std::move(step));
                script.lastFrame = std::max(script.lastFrame, f);
            };
            if (action.contains("joystick")) {
                const auto [h, v] = Pair(action, "joystick", i);
                add(frame, {Step::Kind::Joystick, h, v, {}});
            } else if (action.contains("finger")) {
                const std::string what =
                    action.at("finger").is_string() ? action.at("finger").get<std::string>() : "";
                if (what == "down") {
                    add(frame, {Step::Kind::Down,
                                Number(action, "x", i, 0, true),
                                Number(action, "y", i, 0, true),
                                {}});
                } else if (what == "move") {
                    add(frame, {Step::Kind::Move,
                                Number(action, "dx", i, 0, true),
                                Number(action, "dy", i, 0, true),
                                {}});
                } else if (what == "up") {
                    add(frame, {Step::Kind::Up, 0, 0, {}});
                } else {
                    throw Problem{fmt::format(
                        "action {}: \"finger\" must be \"down\", \"move\" or \"up\", got {}", i,
                        action.at("finger").dump())};
                }
            } else if (action.contains("drag")) {
                const auto [dx, dy] = Pair(action, "drag", i);
                const double over = Number(action, "over", i, 0.0f, true);
                if (over < 0.0)
                    throw Problem{fmt::format("action {}: \"over\" must not be negative", i)};
                const long moves =
                    std::max(1L, static_cast<long>(std::lround(over / frameSeconds)));
                const float x = Number(action, "x", i, screenWidth / 2, false);
                const float y = Number(action, "y", i, screenHeight / 2, false);
                add(frame, {Step::Kind::Down, x, y, {}});
                for (long m = 1; m <= moves; ++m) {
                    add(frame + m, {Step::Kind::Move,
                                    dx / static_cast<float>(moves),
                                    dy / static_cast<float>(moves),
                                    {}});
                }
                add(frame + moves + 1, {Step::Kind::Up, 0, 0, {}});
            } else if (action.contains("click")) {
                if (!action.at("click").is_string()) {
                    throw Problem{
                        fmt::format("action {}: \"click\" must be the path of a button object", i)};
                }
                add(frame, {Step::Kind::Click, 0, 0, action.at("click").get<std::string>()});
            } else if (action.contains("ad")) {
                if (action.at("ad") != "close") {
                    throw Problem{fmt::format("action {}: \"ad\" must be \"close\", got {}", i,
                                              action.at("ad").dump())};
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
    } catch (const json::exception& error) {
        return fmt::format("{}: {}", name, error.what());
    }
    return script;
}
