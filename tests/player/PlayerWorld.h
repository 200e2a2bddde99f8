#pragma once

// A small headless game around the runner: ground boxes, the character with its children, the
// managers it talks to, the camera rigs with the main camera, and a joystick. Frames are one
// physics step long (0.02 s), so every StepFrame runs exactly one physics step.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "flow/GameControllerScript.h"
#include "flow/GameEvents.h"
#include "flow/LevelPopupsControllerScript.h"
#include "flow/TopBarController.h"
#include "platform/engine/Engine.h"
#include "platform/input/Joystick.h"
#include "platform/input/ScriptedInput.h"
#include "platform/loop/Runtime.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsLayers.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Scene.h"
#include "platform/text/NumberText.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Camera.h"
#include "platform/ui/ParticleSystem.h"
#include "platform/ui/Text.h"
#include "player/CameraFollow.h"
#include "player/CameraUpToHealth.h"
#include "player/PlayerController.h"

namespace player_test {

using platform::GameObject;
using platform::Vec3;

// What the game reported, each with the game time at which it happened.
class RecordingEvents : public GameEvents {
  public:
    struct Entry {
        // "run", "health:<n>", "end:<outcome>", "popup:<kind>", "contact:<kind>:<object>:<n>",
        // "wall:<result>:<object>:<multiplier>"
        std::string what;
        double time;
    };
    // The game clock whose time each entry records; set once the engine exists.
    const platform::Clock* clock = nullptr;

    void RunStarted() override { Add("run"); }
    void HealthChanged(int health) override { Add("health:" + std::to_string(health)); }
    void RunEnded(const std::string& outcome) override { Add("end:" + outcome); }
    void PopupShown(const std::string& kind) override { Add("popup:" + kind); }
    void TrackContact(const std::string& kind, const std::string& object, int health) override {
        Add("contact:" + kind + ":" + object + ":" + std::to_string(health));
    }
    void WallContact(const std::string& result, const std::string& object,
                     float multiplier) override {
        Add("wall:" + result + ":" + object + ":" + platform::NumberText::Float(multiplier));
    }

    int Count(const std::string& what) const {
        int count = 0;
        for (const Entry& entry : entries)
            count += entry.what == what ? 1 : 0;
        return count;
    }
    // Game time of the first entry named `what`, or -1.
    double TimeOf(const std::string& what) const {
        for (const Entry& entry : entries) {
            if (entry.what == what)
                return entry.time;
        }
        return -1.0;
    }

    std::vector<Entry> entries;

  private:
    void Add(std::string what) { entries.push_back({std::move(what), clock->Time()}); }
};

// Records the body's velocity and the object's position right after the controller's physics
// step (it sits after the controller on the same object), before the world moves the body.
class StepProbe : public platform::Component {
  public:
    platform::Ref<platform::RigidBody> body;
    Vec3 velocity;
    Vec3 position;
    int steps = 0;

    void PhysicsStep(float) override {
        velocity = body->Velocity();
        position = GetTransform().Position();
        ++steps;
    }
};

// Runs `onTick` in every frame tick, after the controller's own tick.
class TickWatch : public platform::Component {
  public:
    std::function<void()> onTick;
    void Tick(float) override {
        if (onTick)
            onTick();
    }
};

struct Ground {
    Vec3 center;
    Vec3 size;
    const char* tag = "Untagged";
    bool trigger = false;
};

struct WorldSetup {
    Vec3 playerStart{0.0f, 0.0f, 0.0f};
    // Top faces at y = 0 by default: the character's origin stands on them.
    std::vector<Ground> grounds{{{0.0f, -0.5f, 40.0f}, {20.0f, 1.0f, 100.0f}}};
    // Designer values of the controller, set before it is created.
    std::function<void(PlayerController&)> tune;
};

class PlayerWorld {
  public:
    static constexpr double kFrameSeconds = 0.02;
    static constexpr float kScalePerOne = 0.05f;
    static constexpr float kLabelFontSize = 36.0f;

    explicit PlayerWorld(WorldSetup setup = {}) : engine(Options()) {
        runtime = &engine.GetRuntime();
        events.clock = &runtime->GetClock();
        platform::Scene& scene = engine.GetScene();
        scene.Services().Provide<GameEvents>(&events);

        for (const Ground& ground : setup.grounds) {
            GameObject& object = scene.CreateObject("Ground");
            object.SetTag(ground.tag);
            object.GetTransform().SetPosition(ground.center);
            auto& box = object.AddComponent<platform::BoxCollider>();
            box.SetSize(ground.size);
            box.SetTrigger(ground.trigger);
        }

        mainMenu = &scene.CreateObject("MainMenu");
        GameObject& joystickObject = scene.CreateObject("Joystick");
        joystick = &joystickObject.AddComponent<platform::Joystick>();

        GameObject& topBarObject = Inactive("TopBar");
        progressBar = &scene.CreateObject("ProgressBar", &topBarObject.GetTransform());
        crystalsTxt = &TextOn("Crystals", topBarObject);
        timerContainer = &scene.CreateObject("Timer", &topBarObject.GetTransform());
        timerTxt = &TextOn("TimerText", *timerContainer);
        topBar = &topBarObject.AddComponent<TopBarController>();
        topBar->progressBar = progressBar;
        topBar->crystalsTxt = crystalsTxt;
        topBar->timerContainer = timerContainer;
        topBar->timerTxt = timerTxt;
        topBarObject.SetActive(true);

        GameObject& popupsObject = Inactive("Popups");
        winImg = &scene.CreateObject("Win", &popupsObject.GetTransform());
        loseImg = &scene.CreateObject("Lose", &popupsObject.GetTransform());
        popups = &popupsObject.AddComponent<LevelPopupsControllerScript>();
        popups->winImg = winImg;
        popups->loseImg = loseImg;
        popupsObject.SetActive(true);

        GameObject& gameObject = Inactive("Game");
        game = &gameObject.AddComponent<GameControllerScript>();
        game->scalePerOne = kScalePerOne;
        game->mainMenu = mainMenu;
        game->levelPopups = popups;
        gameObject.SetActive(true);

        BuildPlayer(setup);

        // The rig: follows the runner, rises with health, and carries the main camera.
        GameObject& rigObject = Inactive("CameraRig");
        rigObject.GetTransform().SetPosition(setup.playerStart + Vec3{0.0f, 5.0f, -10.0f});
        GameObject& upObject = scene.CreateObject("UpRig", &rigObject.GetTransform());
        GameObject& cameraObject = scene.CreateObject("MainCamera", &upObject.GetTransform());
        camera = &cameraObject.AddComponent<platform::Camera>();
        camera->isMain = true;
        follow = &rigObject.AddComponent<CameraFollow>();
        follow->target = playerObject;
        upRig = &upObject.AddComponent<CameraUpToHealth>();
        rigObject.SetActive(true);

        playerObject->SetActive(true);
        watch = &scene.CreateObject("Watch").AddComponent<TickWatch>();

        // The first frame, then the level refresh's reset, in its order.
        Step();
        LoadLevel();
    }

    // What every level load does to the runner and the rigs.
    void LoadLevel() {
        player->ResetPlayer();
        follow->ReloadPosition();
        upRig->ReloadPosition();
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine.StepFrame();
    }
    void StepSeconds(double seconds) { Step(static_cast<int>(seconds / kFrameSeconds + 0.5)); }
    // Steps until `done` holds; returns whether it did within `maxSeconds`.
    bool StepUntil(const std::function<bool()>& done, double maxSeconds = 10.0) {
        for (int i = 0; i < static_cast<int>(maxSeconds / kFrameSeconds); ++i) {
            if (done())
                return true;
            Step();
        }
        return done();
    }
    double Now() const { return runtime->GetClock().Time(); }

    // Pushes the joystick for one frame: the first physics step with a non-zero axis starts
    // the run, and the axes go back to rest.
    void StartRun() {
        engine.Script().SetJoystick(0.0f, 1.0f);
        engine.Script().NextFrame();
        engine.Script().SetJoystick(0.0f, 0.0f);
        Step(2);
    }

    // A finger goes down on the character's screen point and drags `dx` pixels to the right
    // in the next frame; steps until the moved anchor has been used by one physics step.
    void TouchAndDrag(float dx) {
        const Vec3 onScreen = camera->WorldToScreen(playerObject->GetTransform().Position());
        platform::ScriptedInput& script = engine.Script();
        script.Down(onScreen.x, onScreen.y);
        script.NextFrame();
        script.Move(dx, 0.0f);
        Step(3);
    }
    void Lift() {
        engine.Script().Up();
        Step();
    }

    float Yaw() const { return playerObject->GetTransform().Rotation().EulerDegrees().y; }

    // Made before the engine, so that they outlive every component that may call them.
    RecordingEvents events;
    platform::Runtime* runtime = nullptr;

    platform::Engine engine;
    PlayerController* player = nullptr;
    GameObject* playerObject = nullptr;
    platform::RigidBody* body = nullptr;
    StepProbe* probe = nullptr;
    platform::Text* label = nullptr;
    GameObject* model = nullptr;
    GameObject* splat = nullptr;
    GameObject* booster = nullptr;
    platform::Animator* animator = nullptr;
    platform::ParticleSystem* deadBurst = nullptr;
    platform::ParticleSystem* confetti = nullptr;
    platform::Joystick* joystick = nullptr;

    GameControllerScript* game = nullptr;
    GameObject* mainMenu = nullptr;
    TopBarController* topBar = nullptr;
    GameObject* progressBar = nullptr;
    platform::Text* crystalsTxt = nullptr;
    GameObject* timerContainer = nullptr;
    platform::Text* timerTxt = nullptr;
    LevelPopupsControllerScript* popups = nullptr;
    GameObject* winImg = nullptr;
    GameObject* loseImg = nullptr;
    CameraFollow* follow = nullptr;
    CameraUpToHealth* upRig = nullptr;
    platform::Camera* camera = nullptr;
    TickWatch* watch = nullptr;

  private:
    static platform::EngineOptions Options() {
        platform::EngineOptions options;
        options.runtime.physicsStepSeconds = kFrameSeconds;
        options.runtime.headlessFrameSeconds = kFrameSeconds;
        return options;
    }

    GameObject& Inactive(const char* name, GameObject* parent = nullptr) {
        GameObject& object = engine.GetScene().CreateObject(
            name, parent != nullptr ? &parent->GetTransform() : nullptr);
        object.SetActive(false);
        return object;
    }
    platform::Text& TextOn(const char* name, GameObject& parent) {
        GameObject& object = engine.GetScene().CreateObject(name, &parent.GetTransform());
        return object.AddComponent<platform::Text>();
    }
    platform::ParticleSystem& Particles(const char* name, GameObject& parent) {
        GameObject& object = engine.GetScene().CreateObject(name, &parent.GetTransform());
        auto& particles = object.AddComponent<platform::ParticleSystem>();
        particles.playOnAwake = false;
        return particles;
    }

    void BuildPlayer(const WorldSetup& setup) {
        platform::Scene& scene = engine.GetScene();
        GameObject& object = Inactive("Player");
        playerObject = &object;
        object.SetTag("Player");
        // Its own colliders must not count as ground for its rays.
        object.SetLayer(platform::kIgnoreRaycastLayer);
        object.GetTransform().SetPosition(setup.playerStart);

        body = &object.AddComponent<platform::RigidBody>();
        body->freezeRotationX = body->freezeRotationY = body->freezeRotationZ = true;
        auto& capsule = object.AddComponent<platform::CapsuleCollider>();
        capsule.SetCenter({0.0f, 1.0f, 0.0f});

        GameObject& labelObject = scene.CreateObject("Label", &object.GetTransform());
        labelObject.GetTransform().SetLocalPosition({0.0f, 2.5f, 0.0f});
        label = &labelObject.AddComponent<platform::Text>();
        label->fontSize = kLabelFontSize;
        model = &scene.CreateObject("Model", &object.GetTransform());
        animator = &model->AddComponent<platform::Animator>();
        splat = &Inactive("Splat", &object);
        GameObject& hatHolder = scene.CreateObject("HatHolder", &object.GetTransform());
        GameObject& flyCenter = scene.CreateObject("FlyCenter", &object.GetTransform());
        GameObject& rayHolder = scene.CreateObject("RayHolder", &object.GetTransform());
        booster = &Inactive("Booster", &object);
        booster->SetTag("BoosterCollider");
        booster->SetLayer(platform::kIgnoreRaycastLayer);
        auto& boosterBox = booster->AddComponent<platform::BoxCollider>();
        boosterBox.SetTrigger(true);
        boosterBox.SetSize({6.0f, 2.0f, 6.0f});
        deadBurst = &Particles("DeadParticles", object);
        confetti = &Particles("Confetti", object);

        player = &object.AddComponent<PlayerController>();
        player->healthLbl = label;
        player->joystick = joystick;
        player->animatorController = animator;
        player->confettiParticles = {confetti};
        player->deadParticles = deadBurst;
        player->deadSplat = splat;
        player->hatHolder = hatHolder;
        player->model = model;
        player->flyCenter = flyCenter;
        player->heightRaycastHolder = rayHolder;
        player->boosterCollider = &boosterBox;
        if (setup.tune)
            setup.tune(*player);

        probe = &object.AddComponent<StepProbe>();
        probe->body = body;
    }
};

}  // namespace player_test
