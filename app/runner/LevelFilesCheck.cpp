/*
 * Walks the two level lists of the current level controller, resolves each name to a file, loads
 * it and looks at its root, and gathers a message for each failure instead of stopping at the
 * first. A file is listed as soon as its name resolves, so a level that then fails to load is
 * still among the files.
 */
#include "app/runner/LevelFilesCheck.h"

#include <set>

#include "flow/LevelControllerScript.h"
#include "platform/assets/AssetLoader.h"
#include "platform/assets/AssetPath.h"

LevelFilesCheck LevelFilesCheck::Run(platform::AssetLoader& loader) {
    LevelFilesCheck check;
    const LevelControllerScript* controller = LevelControllerScript::Instance();
    if (controller == nullptr)
        return check;
    // Both lists share this set, so a level named in both is checked and reported only under
    // noRepeatLevelsPrefabs, which comes first.
    std::set<std::string> seen;
    auto checkList = [&](const std::vector<std::string>& names, const char* field) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string path = controller->levelsPath + names[i];
            if (!seen.insert(path).second)
                continue;  // one message for a level named twice
            const std::string where = controller->Where() + ": LevelControllerScript." + field +
                                      "[" + std::to_string(i) + "] names level \"" + names[i] +
                                      "\"";
            const platform::AssetPath resolved =
                platform::AssetPath::Resolve(loader.Folder(), path);
            if (!resolved.Ok()) {
                check.problems.push_back(where + " with no asset: " + resolved.message);
                continue;
            }
            check.files.push_back(resolved.file);
            const platform::AssetResult loaded = loader.LoadBlocking(path);
            if (!loaded.Ok()) {
                std::string errors = loaded.ErrorText();
                // Trailing line breaks are cut so that problems joined with a line break show no
                // blank lines between them.
                while (!errors.empty() && errors.back() == '\n')
                    errors.pop_back();
                check.problems.push_back(where + " that does not load:\n" + errors);
            } else if (!LevelControllerScript::IsLevelAsset(*loaded.prefab)) {
                check.problems.push_back(
                    where +
                    " that is no level asset: its root has no LevelDescriptionControllerScript");
            }
        }
    };
    checkList(controller->noRepeatLevelsPrefabs, "noRepeatLevelsPrefabs");
    checkList(controller->levelsPrefabs, "levelsPrefabs");
    return check;
}
