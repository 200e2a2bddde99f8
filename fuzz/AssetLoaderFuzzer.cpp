// The asset loader on any bytes as a level file. A file that loads is then used as the game
// would: a scene with a level controller is started, anything else is played as the only level
// of the main scene for a second of game time. Neither may crash, and a run either goes through
// or is refused as broken input.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "app/runner/PlayCommand.h"
#include "app/runner/SceneStartCheck.h"
#include "flow/RegisterGameComponents.h"
#include "fuzz/FuzzSupport.h"
#include "platform/assets/AssetLoader.h"
#include "platform/assets/ComponentRegistry.h"
#include "platform/engine/Engine.h"

namespace {

constexpr const char* kInputPath = "Levels/Fuzz.json";

bool HasLevelController(const platform::Prefab& prefab) {
    for (const platform::PrefabObject& object : prefab.objects) {
        for (const platform::PrefabComponent& component : object.components) {
            if (component.type == "LevelControllerScript")
                return true;
        }
    }
    return false;
}

struct LoaderWorld {
    LoaderWorld() : loader(fuzz::AssetsCopy(), registry) {
        platform::RegisterPlatformComponents(registry);
        RegisterGameComponents(registry);
    }
    platform::ComponentRegistry registry;
    platform::AssetLoader loader;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static LoaderWorld world;
    {
        std::ofstream out(fuzz::AssetsCopy() / kInputPath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out)
            fuzz::Fail("cannot write the input file");
    }
    world.loader.ClearCache();  // the file changed; the prefabs it names are parsed again
    const platform::AssetResult result = world.loader.LoadBlocking(kInputPath);
    if (!result.Ok()) {
        if (result.errors.empty())
            fuzz::Fail("a load failed without saying why");
        return 0;
    }
    if (HasLevelController(*result.prefab)) {
        SceneStartProblems(fuzz::AssetsCopy(), *result.prefab);
        return 0;
    }
    PlayOptions options;
    options.assets = fuzz::AssetsCopy();
    options.store = ":memory:";
    options.levels = {kInputPath};
    options.seconds = 1.0;
    const int status = RunPlay(options);
    if (status != 0 && status != 2)
        fuzz::Fail("a run of a level that loads ended with status " + std::to_string(status));
    return 0;
}
