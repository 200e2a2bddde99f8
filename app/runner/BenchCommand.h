#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace CLI {
class App;
}

// `runner bench`: the performance summary, measured on this machine and printed as a table.
// Every figure is wall-clock time, so it depends on the machine and on what else runs on it;
// the Google Benchmark programs in bench/ measure the same things in more detail.
struct BenchOptions {
    std::filesystem::path assets;     // the assets folder
    std::vector<std::string> levels;  // levels to play; empty: every Levels/*.json but Generated*
    // Levels whose frame cost is measured; empty: the largest of `levels` and, when the assets
    // folder has it, Levels/Generated5000.json (see bench/levels/generate_level.py).
    std::vector<std::string> frameLevels;
    double seconds = 60.0;  // game seconds of each level's run
    int frames = 1200;      // frames measured for each frame-cost level
};

CLI::App* AddBenchCommand(CLI::App& app, BenchOptions& options);

// Prints the table to standard output. Returns 0, or 2 when a level does not load or run.
int RunBench(const BenchOptions& options);
