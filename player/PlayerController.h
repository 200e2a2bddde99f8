#pragma once

#include <cstdint>
#include <vector>

#include "platform/assets/FieldSchema.h"
#include "platform/input/Finger.h"
#include "platform/input/FingerFilter.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/routine/Routine.h"
#include "platform/scene/Manager.h"
#include "platform/scene/Ref.h"

namespace platform {
class Animator;
class BoxCollider;
class Camera;
class Haptics;
class InputSystem;
class Joystick;
class ParticleSystem;
class PhysicsWorld;
class RigidBody;
class SettingsStore;
class Text;
class TimeOfDay;
class TweenEngine;
}  // namespace platform
class GameEvents;

// The runner: moves its rigid body forward at `speed`, steers it sideways towards the anchor
// that the finger drags, holds it back at the track's edges, applies its own gravity and turns
// it into its side moves; carries the health number that sizes it, reacts to contacts, runs the
// magnet booster and ends the run by death, at a wall or on the dance ground.
class PlayerController : public platform::Manager<PlayerController> {
  public:
    // A finger's move moves the steering anchor this many times as far on the screen.
    static constexpr float kTouchDeltaFactor = 1.7f;

    // Designer fields, in the order the designers see them.
    float speed = 5.0f;       // forward (z) speed of the run, units/s
    float sideSpeed = 0.05f;  // cap on the side speed before damping; its sign is ignored
    float gravity = 10.0f;    // downward acceleration applied by the controller, units/s²
    std::int32_t health = 0;  // 0 or less means dead
    platform::Ref<platform::Text> healthLbl;
    platform::Ref<platform::Joystick> joystick;  // its axes only end the waiting state
    platform::Ref<platform::Animator>
        animatorController;    // "isRun", "isFall", "isDance", "isWallStuck"
    float addDuration = 0.3f;  // seconds of the growth animation; above 0
    std::vector<platform::Ref<platform::ParticleSystem>> confettiParticles;
    platform::Ref<platform::ParticleSystem> deadParticles;
    platform::ObjectRef deadSplat;
    platform::ObjectRef hatHolder;
    platform::ObjectRef model;
    platform::ObjectRef flyCenter;
    platform::ObjectRef heightRaycastHolder;
    platform::Ref<platform::BoxCollider> boosterCollider;
    float Damping = 10.0f;        // damping of the side velocity, as a factor per physics step
    float centerX = 10.55f;       // world x of the track's centre line, used at the finish
    float magnetDuration = 5.0f;  // seconds
    platform::FingerFilter Use;   // which touches steer

    // State.
    platform::Ref<platform::Camera> mainCamera;
    bool touchActive = false;
    platform::Vec3 touchScreenPoint;  // screen x, y in pixels; z the depth in front of the camera
    std::int32_t CrystalsCount = 0;
    float Multiplier = 1.0f;
    bool IsTutorial = false;
    platform::Ref<platform::RigidBody> body;
    bool isFalling = false;
    bool isFinishing = false;
    bool isDancing = false;
    bool isDead = false;
    bool isStuck = false;
    bool isCentered = false;
    float baseFontSize = 0.0f;
    float turnAngle = 0.0f;  // degrees
    platform::Quat labelRotation;
    float bigFontSize = 0.0f;
    float growTimer = 0.0f;
    platform::Vec3 scaleFrom;
    platform::Vec3 scaleTo;
    platform::Vec3 startLocalPosition;
    float turnTimer = 0.0f;
    float magnetTimer = -1.0f;

    template <class D>
    static void Describe(D& d) {
        d.Field("speed", &PlayerController::speed);
        d.Field("sideSpeed", &PlayerController::sideSpeed);
        d.Field("gravity", &PlayerController::gravity);
        d.Field("health", &PlayerController::health);
        d.Field("healthLbl", &PlayerController::healthLbl);
        // Without it the run never leaves the waiting state.
        d.Field("joystick", &PlayerController::joystick, platform::FieldUse::Required);
        d.Field("animatorController", &PlayerController::animatorController);
        d.Field("addDuration", &PlayerController::addDuration);
        d.Field("confettiParticles", &PlayerController::confettiParticles);
        d.Field("deadParticles", &PlayerController::deadParticles);
        d.Field("deadSplat", &PlayerController::deadSplat);
        d.Field("hatHolder", &PlayerController::hatHolder);
        d.Field("model", &PlayerController::model);
        d.Field("flyCenter", &PlayerController::flyCenter);
        d.Field("heightRaycastHolder", &PlayerController::heightRaycastHolder);
        d.Field("boosterCollider", &PlayerController::boosterCollider);
        d.Field("Damping", &PlayerController::Damping);
        d.Field("centerX", &PlayerController::centerX);
        d.Field("magnetDuration", &PlayerController::magnetDuration);
        d.Field("Use", &PlayerController::Use);
    }

    void Created() override;
    void FirstFrame() override;
    void Tick(float deltaSeconds) override;
    void PhysicsStep(float stepSeconds) override;

    // Puts the character back at the start of a level in the waiting state: health 1, size
    // scalePerOne + 1, label shown, main menu up, main camera at local (0, 0, 0). Kills every
    // tween of the game. Leaves Multiplier, CrystalsCount, the label colour and the magnet alone.
    void ResetPlayer();

    // A gain of `amount` health (an absorbed enemy): green label, growth towards the size for
    // min(health, 40), camera raised, streak counted. Ignored once the character is dead, so a
    // gain never brings it back to life. Health saturates at the int32 limits.
    void PlayerCollide(std::int32_t amount);
    // A loss of `amount` health (0 counts as a hit too): red label, shrinking while health > 0.
    // Reaching 0 or less starts the death once per run: model hidden, death burst, splat shown,
    // lose popup 2 s of game time later. Losses after death still lower health and flash.
    void PlayerDamage(std::int32_t amount);
    // Stuck at a wall that set Multiplier: stops, knocks back 0.5 units over 0.3 s, dances at
    // 1.5 s and opens the win popup at 5.0 s.
    void PlayerStuck();
    // Starts (or restarts) the magnet for magnetDuration seconds of running time.
    void EnableMagnetBooster();

  private:
    void AnimateGrowth(float deltaSeconds);
    void TickMagnet(float deltaSeconds);
    void ProbeGround();
    void TrackTouch();
    void StartRun();
    void EnterFinish();
    void EnterDance();
    void OnCentered();
    void StuckDance();
    void DanceWin();
    void RestartConfetti();
    platform::Routine LoseAfterDelay();
    // Uniform local scale for a health value: scalePerOne × healthValue + 1.
    platform::Vec3 SizeFor(float healthValue) const;
    void ApplyHealth(std::int64_t newHealth);
    void SetAnimatorBool(const char* name, bool value);

    // Engine services, looked up once on creation.
    platform::TweenEngine* tweens_ = nullptr;
    platform::PhysicsWorld* physics_ = nullptr;
    platform::InputSystem* input_ = nullptr;
    platform::Haptics* haptics_ = nullptr;
    platform::SettingsStore* store_ = nullptr;
    GameEvents* events_ = nullptr;
    const platform::TimeOfDay* timeOfDay_ = nullptr;
    // This frame's steering fingers; kept to reuse its storage.
    std::vector<platform::Finger> fingers_;
};
