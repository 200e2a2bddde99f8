/*
 * Brings the main scene to a started run and then plays it one frame at a time under a scripted
 * finger. The constructor does the whole start in a fixed order: component types, levels, level
 * list, scene, then the input that begins the run. Frame only moves the finger and steps the
 * engine, so it relies on a constructor that left Error empty.
 */
#include "app/runner/SteeredGame.h"

#include <utility>

#include "flow/RegisterGameComponents.h"
#include "platform/assets/AssetLoader.h"
#include "platform/input/ScriptedInput.h"
#include "platform/scene/Scene.h"
#include "player/PlayerController.h"

namespace {

// The finger moves this far each frame, and turns back every kSwingFrames.
constexpr float kSwingPixelsPerFrame = 6.0f;
// At 6 pixels a frame this is a swing of 270 pixels, lasting 0.75 s each way at 60 frames a
// second.
constexpr int kSwingFrames = 45;

platform::EngineOptions Options(const std::filesystem::path& assets) {
    platform::EngineOptions options;
    options.runtime.headlessFrameSeconds = SteeredGame::kFrameSeconds;
    options.assetsFolder = assets;
    options.storePath = ":memory:";
    return options;
}

}  // namespace

SteeredGame::SteeredGame(const std::filesystem::path& assets, std::vector<std::string> levels)
    : engine_(Options(assets)) {
    RegisterGameComponents(engine_.Registry());
    // Stops at the first level that fails, with its error kept and no scene instantiated.
    for (const std::string& level : levels) {
        const platform::AssetResult loaded = engine_.Assets().LoadBlocking(level);
        if (!loaded) {
            error_ = loaded.ErrorText();
            return;
        }
    }
    // The paths are moved only after the loop above has read them, and are in place before the
    // scene can ask for the list.
    levels_.levelPaths = std::move(levels);
    engine_.GetScene().Services().Provide(&levels_);
    const platform::AssetResult scene = engine_.Assets().LoadBlocking("Scenes/Main.json");
    if (!scene) {
        error_ = scene.ErrorText();
        return;
    }
    engine_.GetScene().Instantiate(*scene.prefab);
    engine_.StepFrame();  // the level refresh and the static colliders joining
    platform::ScriptedInput& input = engine_.Script();
    // The joystick is pushed for one frame and released before the finger goes down; each state
    // gets its own StepFrame so the game sees it.
    input.SetJoystick(0.0f, 1.0f);
    engine_.StepFrame();
    input.SetJoystick(0.0f, 0.0f);
    input.Down(540.0f, 1500.0f);
    engine_.StepFrame();
    if (PlayerController::Instance() == nullptr || PlayerController::Instance()->IsTutorial)
        error_ = "the run did not start";
}

void SteeredGame::Frame() {
    // Integer division numbers the swings: frames 0 to 44 give 0 and move right, 45 to 89 give 1
    // and move left.
    const float direction = (frame_ / kSwingFrames) % 2 == 0 ? 1.0f : -1.0f;
    engine_.Script().Move(direction * kSwingPixelsPerFrame, 0.0f);
    engine_.StepFrame();
    ++frame_;
}
