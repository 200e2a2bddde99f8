/*
 * Checks a list of asset files and reports the broken ones. Each argument is first turned into a
 * path relative to the assets folder, then loaded, and a file that loads is also given to the
 * scene start check. A failure at one stage counts the file as broken and goes on to the next
 * argument, so one run shows all the problems.
 */
#include "app/runner/ValidateCommand.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <system_error>

#include "app/runner/SceneStartCheck.h"
#include "platform/assets/AssetLoader.h"

namespace runner {

namespace {

namespace fs = std::filesystem;

// A name without an extension also matches its .json file: "Levels/A" finds "Levels/A.json", while
// "Levels/A.txt" is tried only as written. The error_code overloads make a filesystem failure
// count as false instead of throwing.
bool NamesFileUnder(const fs::path& folder, const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(folder / path, error) ||
           (!fs::path(path).has_extension() &&
            fs::is_regular_file(folder / (path + ".json"), error));
}

// The argument as an asset path, or an empty string with `problem` set.
std::string ToAssetPath(const fs::path& assetsFolder, const std::string& argument,
                        std::string& problem) {
    const fs::path given(argument);
    // The assets folder wins when the same relative path also exists in the working directory.
    if (!given.is_absolute() && NamesFileUnder(assetsFolder, argument))
        return argument;
    std::error_code error;
    if (!given.is_absolute() && !fs::exists(given, error))
        return argument;  // the loader says why
    std::error_code folderError;
    // Both paths are made canonical so that links and ".." parts cannot make the same place look
    // different. With the folder /g/assets, /g/assets/Levels/A.json becomes Levels/A.json, while
    // /g/other/B.json becomes ../other/B.json and is refused.
    const fs::path file = fs::weakly_canonical(given, error);
    const fs::path folder = fs::weakly_canonical(assetsFolder, folderError);
    const fs::path relative = file.lexically_relative(folder);
    // Each call has its own error code, since the second would overwrite the first. The empty test
    // must come before the look at the first part.
    if (error || folderError || relative.empty() || *relative.begin() == "..") {
        problem = argument + ": not inside the assets folder " + folder.string() +
                  " (pass --assets DIR to check another folder)";
        return {};
    }
    return relative.generic_string();
}

}  // namespace

int RunValidate(const platform::ComponentRegistry& registry, const fs::path& assetsFolder,
                const std::vector<std::string>& files, std::ostream& out, std::ostream& err) {
    platform::AssetLoader loader(assetsFolder, registry);
    int broken = 0;
    for (const std::string& argument : files) {
        std::string problem;
        const std::string path = ToAssetPath(assetsFolder, argument, problem);
        if (!problem.empty()) {
            err << problem << '\n';
            ++broken;
            continue;
        }
        const platform::AssetResult result = loader.LoadBlocking(path);
        if (result.Ok()) {
            const std::vector<std::string> problems =
                SceneStartProblems(assetsFolder, *result.prefab);
            for (const std::string& startProblem : problems)
                err << path << ": " << startProblem << '\n';
            // Counts files, not problems: a scene with three problems prints three lines and adds
            // 1.
            broken += problems.empty() ? 0 : 1;
            continue;
        }
        ++broken;
        for (const platform::AssetError& error : result.errors)
            err << error.ToString() << '\n';
    }
    const std::string checked =
        std::to_string(files.size()) + (files.size() == 1 ? " file" : " files");
    if (broken > 0) {
        err << "FAILED: " << broken << " of " << checked << " broken\n";
        return 1;
    }
    out << "OK: " << checked << " checked\n";
    return 0;
}

void AddValidateCommand(CLI::App& app, CommandContext& context) {
    CLI::App* command = app.add_subcommand("validate", "Check asset files and print every error");
    // Shared with the callback because parsing fills the list after this function has returned.
    // The context is held by reference and must outlive the parse.
    auto files = std::make_shared<std::vector<std::string>>();
    command->add_option("files", *files, "Asset files (inside the assets folder)")->required();
    command->callback([&context, files] {
        context.exitCode =
            RunValidate(*context.registry, context.AssetsFolder(), *files, std::cout, std::cerr);
    });
}

}  // namespace runner
