/*
 * Builds the options of the page's run by parsing the passed arguments with the play command's own
 * parser, then narrowing and completing the result. Options the page may not set are refused by
 * comparing with the defaults, level and script paths are checked, and the page's fixed values are
 * written last so that they win.
 */
#include "app/web/PageOptions.h"

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <algorithm>

#include "app/runner/RunRecorder.h"
#include "platform/loop/DeviceTimeOfDay.h"

namespace {

// Compares whole path parts with "..", so "a/../b" is refused while "a..b/c" passes.
bool InsideAssets(const std::string& path) {
    if (path.empty() || path.front() == '/')
        return false;
    std::size_t start = 0;
    // The last part has no slash after it, so its end is capped at the path's length; the next
    // start then lies past the end and stops the loop.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (path.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

// Resets the options first, so nothing from an earlier call remains. After a non-empty return they
// may be partly filled and should not be used.
std::string ReadPageOptions(const std::vector<std::string>& passed, const PageFiles& files,
                            PlayOptions& options) {
    options = PlayOptions{};
    // The parser expects a program name and a subcommand, which the page does not pass.
    std::vector<std::string> arguments = {"runner", "play"};
    arguments.insert(arguments.end(), passed.begin(), passed.end());
    CLI::App app{"the game's page"};
    app.require_subcommand(1);
    AddPlayCommand(app, options);
    // These point into the strings of arguments, which must not change until the parse is done.
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    try {
        app.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::ParseError& error) {
        return fmt::format("the page's options: {}", error.what());
    }
    const PlayOptions defaults;
    // Looks at values, not at what was typed: naming the default scene explicitly is accepted.
    if (!options.store.empty() || !options.trace.empty() || !options.record.empty() ||
        !options.screenshots.empty() || options.unpaced || options.window || options.profile ||
        options.worldHash || options.workerThreads != defaults.workerThreads ||
        options.scene != defaults.scene) {
        return "the page's options: only --bot, --seed, --seconds, --levels, --script, --locale "
               "and --time-of-day may be given";
    }
    for (const std::string& level : options.levels) {
        if (!InsideAssets(level))
            return fmt::format(
                "the page's options: --levels {} is not a path inside the assets "
                "folder",
                level);
    }
    if (!options.script.empty()) {
        if (!InsideAssets(options.script))
            return fmt::format(
                "the page's options: --script {} is not a path inside the assets "
                "folder",
                options.script);
        // Done after the check, which refuses absolute paths. Levels stay relative to the assets
        // folder.
        options.script = files.assets + "/" + options.script;
    }
    options.assets = files.assets;
    options.store = files.store;
    options.trace = files.trace;
    options.window = true;
    options.workerThreads = false;
    if (!options.localeGiven)
        options.locale = "";
    if (!options.timeOfDayGiven)
        options.timeOfDay = RunRecorder::ClockText(platform::DeviceTimeOfDay().SecondsOfDay());
    return {};
}
