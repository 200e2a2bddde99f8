/*
 * Starts a scene in an engine built for this one check and returns what goes wrong as lines of
 * text. A scene without a level controller is answered before any engine is made. Otherwise an
 * error collector stands in as the game's event service while the scene is instantiated, and the
 * level file problems are appended after the start errors.
 */
#include "app/runner/SceneStartCheck.h"

#include <algorithm>

#include "app/runner/LevelFilesCheck.h"
#include "flow/GameEvents.h"
#include "flow/RegisterGameComponents.h"
#include "platform/assets/AssetLoader.h"
#include "platform/engine/Engine.h"
#include "platform/scene/Scene.h"

namespace {

class CollectedErrors final : public GameEvents {
  public:
    void DataError(const std::string& message) override { messages.push_back(message); }
    std::vector<std::string> messages;
};

// Looks at the component type names in the prefab's data, so nothing has to be instantiated to
// decide.
bool HasLevelController(const platform::Prefab& prefab) {
    return std::any_of(prefab.objects.begin(), prefab.objects.end(),
                       [](const platform::PrefabObject& object) {
                           return std::any_of(object.components.begin(), object.components.end(),
                                              [](const platform::PrefabComponent& component) {
                                                  return component.type == "LevelControllerScript";
                                              });
                       });
}

}  // namespace

std::vector<std::string> SceneStartProblems(const std::filesystem::path& assetsFolder,
                                            const platform::Prefab& scene) {
    if (!HasLevelController(scene))
        return {};
    platform::EngineOptions options;
    options.assetsFolder = assetsFolder;
    options.storePath = ":memory:";
    platform::Engine engine(options);
    // Must precede Instantiate, which makes the scene's components from the registered types.
    RegisterGameComponents(engine.Registry());
    CollectedErrors errors;
    // Provided before Instantiate so that errors reported during the start reach the collector.
    engine.GetScene().Services().Provide<GameEvents>(&errors);
    engine.GetScene().Instantiate(scene);
    std::vector<std::string> problems = std::move(errors.messages);
    const LevelFilesCheck levels = LevelFilesCheck::Run(engine.Assets());
    problems.insert(problems.end(), levels.problems.begin(), levels.problems.end());
    return problems;
}
