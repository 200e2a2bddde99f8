#pragma once

// The runner's small headless game (PlayerWorld) with a level root on the track, a level
// controller that plays it, and builders for each kind of track object. Objects are built
// switched off, filled in, then switched on, as instancing a prefab would; their first frame is
// the next frame. Place them away from the character and bring the two together afterwards
// (MovePlayerTo, or a run), so that the first frame comes before the first contact.

#include <string>
#include <vector>

#include "flow/LevelControllerScript.h"
#include "flow/LevelDescriptionControllerScript.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/ui/Animator.h"
#include "platform/ui/MeshRenderer.h"
#include "platform/ui/ParticleSystem.h"
#include "platform/ui/Text.h"
#include "tests/player/PlayerWorld.h"
#include "track/CrystalControllerScript.h"
#include "track/DisableOnDistance.h"
#include "track/EnemyController.h"
#include "track/MagnetBoosterControllerScript.h"
#include "track/ReverseBoosterControllerScript.h"
#include "track/TrapControllerScript.h"
#include "track/TrapVerticalController.h"
#include "track/WallControllerScript.h"
#include "track/WinMultiplierControllerScript.h"

namespace track_test {

using platform::Color;
using platform::GameObject;
using platform::Vec3;
using player_test::PlayerWorld;

inline const EnemyColorConfig kGreen{
    {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.5f, 0.0f, 1.0f}, {0.5f, 1.0f, 0.5f, 1.0f}};
inline const EnemyColorConfig kRed{
    {1.0f, 0.0f, 0.0f, 1.0f}, {0.5f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.5f, 0.5f, 1.0f}};

struct Enemy {
    GameObject* object = nullptr;
    EnemyController* controller = nullptr;
    GameObject* model = nullptr;
    platform::Animator* animator = nullptr;
    std::vector<platform::MeshRenderer*> renderers;
    platform::Text* label = nullptr;
    platform::ParticleSystem* greenBurst = nullptr;
    platform::ParticleSystem* redBurst = nullptr;
};

struct Crystal {
    GameObject* object = nullptr;
    CrystalControllerScript* controller = nullptr;
    GameObject* model = nullptr;
    GameObject* dust = nullptr;
    platform::ParticleSystem* burst = nullptr;
};

struct Wall {
    GameObject* object = nullptr;
    WallControllerScript* controller = nullptr;
    std::vector<platform::RigidBody*> bricks;
    platform::Text* label = nullptr;
};

class TrackWorld {
  public:
    explicit TrackWorld(player_test::WorldSetup setup = {}) : world(std::move(setup)) {
        platform::Scene& scene = Scene();
        level = &Inactive("Level");
        description = &level->AddComponent<LevelDescriptionControllerScript>();
        level->SetActive(true);

        // Plays the level above: it has no lists, so it loads nothing and keeps currentLevel.
        GameObject& levelsObject = scene.CreateObject("Levels");
        levelsObject.SetActive(false);
        levels = &levelsObject.AddComponent<LevelControllerScript>();
        levels->currentLevel = description;
        levelsObject.SetActive(true);
        // Its first frame refreshes the level: the character stands at the start with health 1.
        world.Step();
    }

    platform::Scene& Scene() { return world.engine.GetScene(); }
    PlayerController& Player() { return *world.player; }
    void Step(int frames = 1) { world.Step(frames); }
    void StepSeconds(double seconds) { world.StepSeconds(seconds); }

    // Puts the character at `position` at once; contacts follow in the next physics step.
    void MovePlayerTo(const Vec3& position) {
        world.playerObject->GetTransform().SetPosition(position);
        world.body->SetVelocity(Vec3::Zero());
    }

    // A trigger box on `object`, 2 units wide and high, standing on the ground.
    static void AddTrigger(GameObject& object, const Vec3& size = {2.0f, 2.0f, 1.0f}) {
        auto& box = object.AddComponent<platform::BoxCollider>();
        box.SetSize(size);
        box.SetCenter({0.0f, size.y / 2.0f, 0.0f});
        box.SetTrigger(true);
    }

    Enemy AddEnemy(const Vec3& at, int health, float changeSeconds = 0.5f, int renderers = 2) {
        Enemy e;
        e.object = &Inactive("Enemy", level);
        e.object->GetTransform().SetPosition(at);
        AddTrigger(*e.object);
        e.model = &Child("Model", *e.object);
        e.animator = &e.model->AddComponent<platform::Animator>();
        e.model->GetTransform().SetLocalRotation(platform::Quat::AngleAxis(90.0f, Vec3::Up()));
        for (int i = 0; i < renderers; ++i)
            e.renderers.push_back(&Child("Mesh", *e.model).AddComponent<platform::MeshRenderer>());
        e.label = &Child("Label", *e.object).AddComponent<platform::Text>();
        e.greenBurst = &Particles("Consume", *e.object);
        e.redBurst = &Particles("ConsumeRed", *e.object);

        e.controller = &e.object->AddComponent<EnemyController>();
        EnemyController& c = *e.controller;
        c.enemyAnimator = e.animator;
        c.model = e.model;
        for (platform::MeshRenderer* renderer : e.renderers)
            c.enemyMeshRenderer.emplace_back(renderer);
        c.greenMaterial = kGreen;
        c.redMaterial = kRed;
        c.changeColorDuration = changeSeconds;
        c.health = health;
        c.healthLbl = e.label;
        c.consumeParticles = e.greenBurst;
        c.consumeRedParticles = e.redBurst;
        description->enemies.emplace_back(e.controller);
        e.object->SetActive(true);
        return e;
    }

    Crystal AddCrystal(const Vec3& at) {
        Crystal c;
        c.object = &Inactive("Crystal", level);
        c.object->SetTag("Collectible");
        c.object->GetTransform().SetPosition(at);
        AddTrigger(*c.object, {1.0f, 1.0f, 1.0f});
        c.model = &Child("Model", *c.object);
        c.model->GetTransform().SetLocalScale(Vec3::Uniform(0.8f));
        c.dust = &Child("MagicDust", *c.object);
        c.burst = &Particles("PickEffect", *c.object);
        c.controller = &c.object->AddComponent<CrystalControllerScript>();
        c.controller->pickEffectParticles = c.burst;
        c.controller->model = c.model;
        c.controller->magicDust = c.dust;
        c.object->SetActive(true);
        return c;
    }

    // `bricks` loose bricks in a row across x, each a kinematic body with a solid box, on the
    // layer that default ray casts leave out.
    Wall AddWall(const Vec3& at, int health, float multiplier, int bricks = 3) {
        Wall w;
        w.object = &Inactive("Wall", level);
        // Its trigger must not count as something standing ahead of the character.
        w.object->SetLayer(platform::kIgnoreRaycastLayer);
        w.object->GetTransform().SetPosition(at);
        AddTrigger(*w.object, {6.0f, 2.0f, 0.5f});
        for (int i = 0; i < bricks; ++i) {
            GameObject& brick = Child("Brick", *w.object);
            brick.SetLayer(platform::kIgnoreRaycastLayer);
            brick.GetTransform().SetLocalPosition({static_cast<float>(i - bricks / 2), 0.5f, 0.6f});
            auto& body = brick.AddComponent<platform::RigidBody>();
            body.isKinematic = true;
            brick.AddComponent<platform::BoxCollider>().SetSize(Vec3::Uniform(0.9f));
            w.bricks.push_back(&body);
        }
        w.label = &Child("Price", *w.object).AddComponent<platform::Text>();
        w.controller = &w.object->AddComponent<WallControllerScript>();
        w.controller->health = health;
        w.controller->multiplier = multiplier;
        for (platform::RigidBody* body : w.bricks)
            w.controller->bricks.emplace_back(body);
        w.controller->priceLbl = w.label;
        w.object->SetActive(true);
        return w;
    }

    TrapControllerScript& AddTrap(const Vec3& at, int health, GameObject* parent = nullptr) {
        GameObject& object = Inactive("Trap", parent != nullptr ? parent : level);
        object.GetTransform().SetPosition(at);
        AddTrigger(object);
        auto& trap = object.AddComponent<TrapControllerScript>();
        trap.model = &Child("Model", object);
        trap.health = health;
        object.SetActive(true);
        return trap;
    }

    // An object of the level with `T` on it and a trigger box, placed at `at`.
    template <class T>
    T& AddPickup(const char* name, const Vec3& at) {
        GameObject& object = Inactive(name, level);
        object.GetTransform().SetPosition(at);
        AddTrigger(object);
        T& component = object.AddComponent<T>();
        object.SetActive(true);
        return component;
    }

    // A second "Player"-tagged collider on the character, as a child of it.
    void AddSecondPlayerCollider() {
        GameObject& extra = Child("SecondCollider", *world.playerObject);
        extra.SetTag("Player");
        extra.SetLayer(platform::kIgnoreRaycastLayer);
        auto& box = extra.AddComponent<platform::BoxCollider>();
        box.SetSize({1.0f, 2.0f, 1.0f});
        box.SetCenter({0.0f, 1.0f, 0.0f});
    }

    GameObject& Inactive(const char* name, GameObject* parent = nullptr) {
        GameObject& object =
            Scene().CreateObject(name, parent != nullptr ? &parent->GetTransform() : nullptr);
        object.SetActive(false);
        return object;
    }
    GameObject& Child(const char* name, GameObject& parent) {
        return Scene().CreateObject(name, &parent.GetTransform());
    }
    platform::ParticleSystem& Particles(const char* name, GameObject& parent) {
        auto& particles = Child(name, parent).AddComponent<platform::ParticleSystem>();
        particles.playOnAwake = false;
        particles.loop = false;
        return particles;
    }

    int Count(const std::string& what) const { return world.events.Count(what); }

    PlayerWorld world;
    GameObject* level = nullptr;
    LevelDescriptionControllerScript* description = nullptr;
    LevelControllerScript* levels = nullptr;
};

}  // namespace track_test
