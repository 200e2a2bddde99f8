#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace CLI {
class App;
}

// `runner play`: runs the main scene with no window, frame by frame at a fixed frame length.
struct PlayOptions {
    std::filesystem::path assets;            // the assets folder
    std::string scene = "Scenes/Main.json";  // inside the assets folder
    std::string store;                       // empty: the user's store; ":memory:" keeps nothing
    std::uint64_t seed = 1;
    std::string script;               // a run script (see RunScript.h), optional
    double seconds = 30.0;            // game seconds to run
    std::string trace;                // JSON-lines trace: a file, "-" for standard output
    std::vector<std::string> levels;  // level files to play in place of the scene's lists
    bool profile = false;             // a `profile` trace line each second of game time
};

// Adds the subcommand; `options` is filled when it is parsed.
CLI::App* AddPlayCommand(CLI::App& app, PlayOptions& options);

// Returns the exit status: 0 for a run that went through, 2 for a broken scene, level, script
// or trace file (with the error on standard error, and the store left as it was).
int RunPlay(const PlayOptions& options);
