// Finger input that no screen gives (infinite points, moves that overflow, NaN) reaches the real
// main scene; the character must stay a finite, moving body, also after a level reload.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "flow/LevelControllerScript.h"
#include "flow/RegisterGameComponents.h"
#include "platform/assets/AssetLoader.h"
#include "platform/engine/Engine.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Scene.h"
#include "player/PlayerController.h"

namespace {

using platform::ScriptedInput;
using platform::Vec3;

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Still finite, as the float limit is about 3.4e38, but two of them add up to 6e38 and overflow to
// infinity.
constexpr float kHuge = 3.0e38f;

bool Finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The cases are created when the tests are registered, before any engine exists, so each script
// receives its ScriptedInput as an argument at run time.
struct BadTouch {
    const char* name;
    std::function<void(ScriptedInput&)> script;
};

// Every case gets a fixture of its own, and with it a new engine and scene, so broken values from
// one script cannot reach the next.
class PlayerInputLimits : public ::testing::TestWithParam<BadTouch> {
  protected:
    PlayerInputLimits() : engine_(Options()) {
        RegisterGameComponents(engine_.Registry());
        const platform::AssetResult scene = engine_.Assets().LoadBlocking("Scenes/Main.json");
        // ASSERT_TRUE cannot be used in a constructor because it returns. A failed load is
        // therefore recorded here, and the check below keeps the missing prefab from being
        // dereferenced.
        EXPECT_TRUE(scene.Ok()) << scene.ErrorText();
        if (scene.Ok())
            engine_.GetScene().Instantiate(*scene.prefab);
    }

    // Static because the constructor calls it to build engine_, before any member exists.
    static platform::EngineOptions Options() {
        platform::EngineOptions options;
        options.assetsFolder = RUNNER_ASSETS_DIR;
        options.storePath = ":memory:";
        return options;
    }

    void Steps(int frames) {
        for (int i = 0; i < frames; ++i)
            engine_.StepFrame();
    }
    // The first joystick input starts the run.
    void StartRun() {
        engine_.Script().SetJoystick(0.0f, 1.0f);
        // The push needs a frame of its own; without this step the stick would be back at zero
        // before any frame ran with it.
        Steps(1);
        engine_.Script().SetJoystick(0.0f, 0.0f);
        Steps(1);
    }

    platform::Engine engine_;
};

// Runs normally for ten frames, plays the bad input, checks the state, then reloads the level and
// measures a new run. The second half catches bad values that survive in the character or its
// input state after the touch has ended.
TEST_P(PlayerInputLimits, TheCharacterStaysFiniteAndRunsOnAfterAReload) {
    PlayerController* player = PlayerController::Instance();
    ASSERT_NE(player, nullptr);
    StartRun();
    Steps(10);
    ScriptedInput& script = engine_.Script();
    // The script does not step the engine itself; its frames pass during the 40 steps that follow.
    // MovesThatOverflow, for example, asks for 1 + 1 + 1 + 10 = 13 frames, which leaves time for
    // the effects to show after the finger is up.
    GetParam().script(script);
    Steps(40);
    EXPECT_TRUE(Finite(player->GetTransform().Position()));
    EXPECT_TRUE(Finite(player->touchScreenPoint));
    // An ASSERT, as the next line dereferences the body; the finite checks around it use EXPECT so
    // that one run reports them all.
    ASSERT_NE(player->body.Get(), nullptr);
    EXPECT_TRUE(Finite(player->body->Velocity()));

    // Again the level's start, and a new run covers ground.
    ASSERT_NE(LevelControllerScript::Instance(), nullptr);
    // The player pointer taken at the top is used again after this call, so the test relies on the
    // reload keeping the same PlayerController object.
    LevelControllerScript::Instance()->LoadLevel(0);
    Steps(1);
    StartRun();
    const Vec3 from = player->GetTransform().Position();
    // Both ends are checked before subtracting, so a bad position is reported as such and not as a
    // distance that fell short.
    ASSERT_TRUE(Finite(from));
    Steps(60);
    const Vec3 to = player->GetTransform().Position();
    ASSERT_TRUE(Finite(to));
    // More than 3 units in 60 frames means an average above 0.05 per frame; a character that is
    // finite but stuck fails here.
    EXPECT_GT(to.z - from.z, 3.0f);  // about a second at the character's speed
}

INSTANTIATE_TEST_SUITE_P(Touches, PlayerInputLimits,
                         ::testing::Values(BadTouch{"DownAtInfinity",
                                                    [](ScriptedInput& s) {
                                                        s.Down(kInfinity, -kInfinity);
                                                        s.NextFrame();
                                                        // A finite move from an infinite point stays
                                                        // infinite, and the difference between two such
                                                        // points is NaN.
                                                        s.Move(10.0f, 0.0f);
                                                        s.NextFrame(10);
                                                        s.Up();
                                                    }},
                                           BadTouch{"MovesThatOverflow",
                                                    [](ScriptedInput& s) {
                                                        s.Down(540.0f, 1500.0f);
                                                        s.NextFrame();
                                                        s.Move(kHuge, kHuge);
                                                        s.NextFrame();
                                                        // Summed as floats, this second move takes the point
                                                        // from 3e38 to infinity, and the move back below
                                                        // cannot make it finite again.
                                                        s.Move(kHuge, kHuge);
                                                        s.NextFrame();
                                                        s.Move(-kHuge, -kHuge);
                                                        s.NextFrame(10);
                                                        s.Up();
                                                    }},
                                           BadTouch{"InfiniteMoves",
                                                    [](ScriptedInput& s) {
                                                        s.Down(540.0f, 1500.0f);
                                                        s.NextFrame();
                                                        s.Move(-kInfinity, kInfinity);
                                                        s.NextFrame();
                                                        // Opposite infinities added together give NaN, so
                                                        // this case can produce NaN from input that holds
                                                        // none.
                                                        s.Move(kInfinity, -kInfinity);
                                                        s.NextFrame(10);
                                                        s.Up();
                                                    }},
                                           BadTouch{"NotANumber",
                                                    [](ScriptedInput& s) {
                                                        s.Down(kNaN, kNaN);
                                                        s.NextFrame();
                                                        // Only x is NaN here, so a check that looks at y
                                                        // alone would let it through.
                                                        s.Move(kNaN, 5.0f);
                                                        s.NextFrame();
                                                        s.MoveTo(kInfinity, kNaN);
                                                        s.NextFrame(10);
                                                        s.Up();
                                                    }},
                                           BadTouch{"HugeDrag",
                                                    [](ScriptedInput& s) {
                                                        s.Down(540.0f, 1500.0f);
                                                        s.NextFrame();
                                                        // Unlike the repeated moves above, the whole
                                                        // distance stays within float range, but squaring it
                                                        // for a length would overflow.
                                                        s.Drag(kHuge, -kHuge, 20);
                                                        s.Up();
                                                    }}),
                         [](const ::testing::TestParamInfo<BadTouch>& row) {
                             // The name becomes part of the test's name, so it must be unique and
                             // hold only letters, digits or underscores.
                             return std::string(row.param.name);
                         });

}  // namespace
