/*
 * Drives the runner through two loops that share state. The frame loop (Tick) moves the steering
 * anchor with the finger, animates size and label, counts the magnet down and probes the ground
 * underfoot. The physics loop (PhysicsStep) turns that anchor and the state flags into velocity,
 * gravity and facing. IsTutorial holds the run until the joystick moves; death, a wall or the
 * dance ground ends it with a delayed popup. Created has to come first, because the other methods
 * use the service pointers it fetches.
 */
#include "player/PlayerController.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "flow/GameControllerScript.h"
#include "flow/GameEvents.h"
#include "flow/LevelPopupsControllerScript.h"
#include "flow/SavedKeys.h"
#include "flow/TopBarController.h"
#include "platform/input/Gesture.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Joystick.h"
#include "platform/loop/DeviceTimeOfDay.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/routine/RoutineScheduler.h"
#include "platform/services/Haptics.h"
#include "platform/store/SettingsStore.h"
#include "platform/text/NumberText.h"
#include "platform/tween/TweenEngine.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Camera.h"
#include "platform/ui/ParticleSystem.h"
#include "platform/ui/Text.h"
#include "player/CameraFollow.h"
#include "player/CameraUpToHealth.h"
#include "player/NumberFormat.h"

using platform::Vec3;

namespace {

// A side target beyond this (units/s) turns the body by kTurnDegrees into the move.
constexpr float kTurnSideSpeed = 3.0f;
constexpr float kTurnDegrees = 30.0f;
// The swing back to straight ahead takes this long after the last turning step.
constexpr float kTurnBackSeconds = 1.2f;
// Largest velocity change one physics step may apply, per axis (units/s).
constexpr float kMaxSideChange = 10.0f;
constexpr float kMaxForwardChange = 100.0f;
// Extra forward speed on the finish ground (units/s).
constexpr float kFinishExtraSpeed = 20.0f;
// Ground rays: start this high above the probed point and reach this far down.
constexpr float kRayLift = 1.0f;
// With the lift of 1, a ray ends 1 unit below the probed point, so ground deeper than that counts
// as missing.
constexpr float kRayLength = 2.0f;
// The ledge rays look this far to each side of the character.
constexpr float kLedgeOffset = 1.0f;
// Health beyond which the character stops growing.
constexpr std::int32_t kMaxGrowthHealth = 40;
constexpr float kLabelFontBoost = 2.0f;
constexpr double kCentreMoveSeconds = 0.5;
constexpr double kDanceCameraSeconds = 1.5;
constexpr double kDanceWinDelaySeconds = 0.5;
constexpr std::int32_t kDanceMultiplier = 11;
constexpr float kStuckKnockBack = 0.5f;
constexpr double kStuckKnockBackSeconds = 0.3;
constexpr double kStuckDanceDelaySeconds = 1.2;
constexpr double kStuckPopupDelaySeconds = 3.5;
constexpr double kLosePopupDelaySeconds = 2.0;

void SetActive(const platform::ObjectRef& object, bool active) {
    if (platform::GameObject* target = object.Get())
        target->SetActive(active);
}

TopBarController* TopBar() {
    return TopBarController::Instance();
}

// Null when either the game controller or its popups are absent, so callers check the result
// before they open a popup.
LevelPopupsControllerScript* Popups() {
    GameControllerScript* game = GameControllerScript::Instance();
    return game != nullptr ? game->levelPopups.Get() : nullptr;
}

}  // namespace

// Services fetched with Get are used later without a check; those from Find may be null and are
// tested at each use.
void PlayerController::Created() {
    RegisterInstance();
    platform::ServiceRegistry& services = GetScene().Services();
    tweens_ = &services.Get<platform::TweenEngine>();
    physics_ = &services.Get<platform::PhysicsWorld>();
    input_ = &services.Get<platform::InputSystem>();
    haptics_ = services.Find<platform::Haptics>();
    store_ = &services.Get<platform::SettingsStore>();
    events_ = services.Find<GameEvents>();
    timeOfDay_ = services.Find<platform::TimeOfDay>();

    mainCamera = platform::Camera::Main(GetScene());
    body = Object().GetComponent<platform::RigidBody>();
    // ResetPlayer returns the character here, so it has to be read before anything moves it.
    startLocalPosition = GetTransform().LocalPosition();
}

void PlayerController::FirstFrame() {
    // A camera created after the character (later in the scene tree) is not found on creation.
    if (!mainCamera)
        mainCamera = platform::Camera::Main(GetScene());

    IsTutorial = true;
    if (healthLbl)
        healthLbl->text = NumberFormat::FormatCompact(health);
    // Far beyond the usual addDuration, so AnimateGrowth sees a finished animation and leaves the
    // starting size alone.
    growTimer = 100.0f;
    isFalling = false;
    isDead = false;
    if (healthLbl) {
        // Taken before the first hit enlarges the font; AnimateGrowth blends back to this size.
        baseFontSize = healthLbl->fontSize;
        labelRotation = healthLbl->GetTransform().Rotation();
    }
    bigFontSize = baseFontSize + kLabelFontBoost;
    scaleFrom = SizeFor(static_cast<float>(health));
    GetTransform().SetLocalScale(scaleFrom);
    scaleTo = scaleFrom;
}

void PlayerController::ResetPlayer() {
    if (body)
        body->SetVelocity(Vec3::Zero());
    GetTransform().SetLocalPosition(startLocalPosition);

    // Set directly rather than through ApplyHealth; listeners hear of it at the end, once the
    // flags and size are settled.
    health = 1;
    SetActive(deadSplat, false);
    SetActive(model, true);

    if (mainCamera)
        mainCamera->GetTransform().SetLocalPosition(Vec3::Zero());
    scaleTo = SizeFor(1.0f);
    SetAnimatorBool("isWallStuck", false);
    SetAnimatorBool("isRun", false);
    SetAnimatorBool("isDance", false);

    // Ends every sequence of the game, also those of track objects and the top bar.
    tweens_->KillAll();
    for (const auto& confetti : confettiParticles) {
        if (confetti)
            confetti->Stop();
    }

    IsTutorial = true;
    if (GameControllerScript* game = GameControllerScript::Instance())
        SetActive(game->mainMenu, true);
    if (TopBarController* topBar = TopBar()) {
        if (topBar->crystalsTxt) {
            topBar->crystalsTxt->text =
                platform::NumberText::Integer(SavedKeys::Read(*store_, SavedKeys::UserCoins));
        }
        SetActive(topBar->progressBar, false);
    }

    if (healthLbl) {
        healthLbl->text = NumberFormat::FormatCompact(health);
        // EnterFinish hides the label, so a level that ended on the finish ground needs it
        // switched back on.
        healthLbl->enabled = true;
    }
    // The sequences were killed above, so no pending OnCentered or StuckDance can fire later and
    // undo this clean state.
    isStuck = false;
    isCentered = false;
    isFalling = false;
    isFinishing = false;
    isDancing = false;
    isDead = false;

    // scaleFrom now equals scaleTo, so a growth animation still under way blends between two equal
    // sizes and changes nothing.
    scaleFrom = SizeFor(static_cast<float>(health));
    GetTransform().SetLocalScale(scaleFrom);
    if (events_ != nullptr)
        events_->HealthChanged(health);
}

// Builds a target velocity in stages, where a later stage overrides an earlier one: forward run,
// steering, finish, dance or wall, ledge guard. The body then gets the clamped difference between
// that target and its present velocity. Until the run starts the method returns early, so the
// controller's own gravity is not applied either.
void PlayerController::PhysicsStep(float stepSeconds) {
    platform::RigidBody* rigidBody = body.Get();
    if (rigidBody == nullptr)
        return;

    // Dead: stands still, with no force at all. isDead counts too, so that nothing after the
    // death (a negative loss, say) can lift the character back to life.
    if (health <= 0 || isDead) {
        rigidBody->SetVelocity(Vec3::Zero());
        return;
    }

    if (IsTutorial) {
        const platform::Joystick* stick = joystick.Get();
        if (stick == nullptr || (stick->Vertical() == 0.0f && stick->Horizontal() == 0.0f))
            return;
        // Clears IsTutorial, and the same step then carries on and already moves the character.
        StartRun();
    }

    // Straight ahead unless the steering below asks for a turn in this very step.
    turnAngle = 0.0f;
    const Vec3 position = GetTransform().Position();
    Vec3 target{0.0f, 0.0f, speed};
    if (touchActive && mainCamera && stepSeconds > 0.0f) {
        const Vec3 anchor = mainCamera->ScreenToWorld(touchScreenPoint);
        // Only x matters: the side speed that would reach the anchor in this one step.
        const float reachSpeed = (anchor.x - position.x) / stepSeconds;
        const float damping = platform::DampenFactor(Damping, stepSeconds);
        const float sign = reachSpeed >= 0.0f ? 1.0f : -1.0f;
        // The smaller magnitude wins, which keeps the character from overshooting a near anchor.
        // With the anchor 0.2 units to the right and a step of 0.02 s, reachSpeed is 10; a
        // sideSpeed of 8 cuts it to 8 before the damping factor is applied.
        const float side = sign * std::min(std::fabs(reachSpeed), std::fabs(sideSpeed)) * damping;
        target.x = side;
        if (side > kTurnSideSpeed) {
            turnAngle = kTurnDegrees;
            turnTimer = 0.0f;
        } else if (side < -kTurnSideSpeed) {
            turnAngle = -kTurnDegrees;
            turnTimer = 0.0f;
        }
    }

    // Steering is overridden here, since the sequence from EnterFinish moves x itself. With the
    // default speed of 5 the forward target becomes 25.
    if (isFinishing) {
        target.x = 0.0f;
        target.z = speed + kFinishExtraSpeed;
        if (isCentered)
            GetTransform().SetPosition({centerX, position.y, position.z});
    }
    // Comes after the finish stage so that it wins over the extra finish speed. A zero target
    // makes the change below brake the body.
    if (isDancing || isStuck)
        target = Vec3::Zero();

    // Ledge guard: no ground beside the character in the direction it steers cancels the step
    // sideways, and the body swings almost straight at once. Only the side it steers towards
    // is looked at: the other ray's answer would change nothing.
    if (target.x > 0.0f || target.x < 0.0f) {
        const float side = target.x > 0.0f ? kLedgeOffset : -kLedgeOffset;
        const Vec3 probe = GetTransform().Position() + Vec3{side, kRayLift, 0.0f};
        if (!physics_->RaycastAny(probe, Vec3::Down(), kRayLength)) {
            target.x = 0.0f;
            turnAngle = 0.0f;
            // Starts the swing back nearly at its end: with a step of 0.02 s the blend below is
            // 1.02 / 1.2 = 0.85.
            turnTimer = 1.0f;
        }
    }

    // The vertical velocity is left to gravity and collisions.
    Vec3 change = target - rigidBody->Velocity();
    // A side swing from -8 to 8 needs a change of 16, so it is cut to 10 and completed in the next
    // step. A start from rest to 5 forward fits into one step.
    change.x = platform::Clamp(change.x, -kMaxSideChange, kMaxSideChange);
    change.z = platform::Clamp(change.z, -kMaxForwardChange, kMaxForwardChange);
    change.y = 0.0f;
    rigidBody->AddVelocityChange(change);
    // Multiplying by the mass makes the resulting acceleration equal to gravity, whatever the body
    // weighs.
    rigidBody->AddForce({0.0f, -gravity * rigidBody->Mass(), 0.0f});

    turnTimer += stepSeconds;
    const platform::Quat facing = platform::Quat::AngleAxis(turnAngle, Vec3::Up());
    // While turning, each step closes half of the remaining angle: 15, 22.5, then 26.25 degrees on
    // the way to 30. Afterwards the blend grows with turnTimer, so the way back begins gently.
    const float blend = std::fabs(turnAngle) >= 1.0f ? 0.5f : turnTimer / kTurnBackSeconds;
    GetTransform().SetRotation(platform::Nlerp(GetTransform().Rotation(), facing, blend));
}

// Called from PhysicsStep on the first joystick movement; clearing IsTutorial keeps it from
// running again until the next reset.
void PlayerController::StartRun() {
    IsTutorial = false;
    SetAnimatorBool("isRun", true);
    if (GameControllerScript* game = GameControllerScript::Instance())
        SetActive(game->mainMenu, false);
    // ResetPlayer leaves the count alone, so the previous run's crystals are cleared here,
    // together with their text.
    CrystalsCount = 0;
    if (TopBarController* topBar = TopBar()) {
        SetActive(topBar->progressBar, true);
        if (topBar->crystalsTxt)
            topBar->crystalsTxt->text = platform::NumberText::Integer(0);
    }
    // The local time of day in the locale's time format, e.g. "14:03:27".
    const std::string startedAt =
        timeOfDay_ != nullptr ? timeOfDay_->Text() : platform::DeviceTimeOfDay().Text();
    SavedKeys::Write(*store_, SavedKeys::StartLevel, startedAt);
    if (events_ != nullptr)
        events_->RunStarted();
}

// Touches are followed even while waiting, so the anchor is already in place when the run starts.
void PlayerController::Tick(float deltaSeconds) {
    if (!IsTutorial) {
        AnimateGrowth(deltaSeconds);
        TickMagnet(deltaSeconds);
        ProbeGround();
    }
    TrackTouch();
}

// Casts one ray down through the character and derives both the falling state and the special
// grounds from what it hits first.
void PlayerController::ProbeGround() {
    const Vec3 origin = GetTransform().Position() + Vec3{0.0f, kRayLift, 0.0f};
    const auto hit = physics_->Raycast(origin, Vec3::Down(), kRayLength);
    // A crystal under the character is no ground.
    if (!hit || hit->collider->Object().CompareTag("Collectible")) {
        isFalling = true;
        SetAnimatorBool("isFall", true);
        return;
    }
    // The animator is told only on landing, not on every grounded frame.
    if (isFalling) {
        SetAnimatorBool("isFall", false);
        isFalling = false;
    }
    const platform::GameObject& ground = hit->collider->Object();
    // The flag checks matter because the ray hits the same ground frame after frame; without them
    // each frame would start another sequence.
    if (ground.CompareTag("Finish") && !isFinishing)
        EnterFinish();
    if (ground.CompareTag("Dance") && !isDancing)
        EnterDance();
}

void PlayerController::TrackTouch() {
    Use.GetFingers(*input_, fingers_);
    // Dropping the touch at the finish also means that the next touch starts from a fresh anchor.
    if (fingers_.empty() || isFinishing || !mainCamera) {
        touchActive = false;
        return;
    }
    if (!touchActive) {
        // A new touch starts with the anchor on the character itself.
        touchActive = true;
        // Keeps the depth in z. The deltas below change only x and y, so PhysicsStep converts the
        // point back at the depth where the touch began.
        touchScreenPoint = mainCamera->WorldToScreen(GetTransform().Position());
    }
    const Vec3 delta = platform::ScreenDelta(fingers_);
    // A finger move of 10 pixels shifts the anchor by 17. The anchor accumulates, so it may run
    // ahead of the character, which then follows at its capped side speed.
    touchScreenPoint += Vec3{delta.x * PlayerController::kTouchDeltaFactor,
                             delta.y * PlayerController::kTouchDeltaFactor, 0.0f};
}

void PlayerController::PlayerCollide(std::int32_t amount) {
    if (isDead)
        return;
    if (haptics_ != nullptr)
        haptics_->Play(platform::HapticType::LightImpact);
    if (TopBarController* topBar = TopBar())
        topBar->CollideEnemy(1);
    if (healthLbl) {
        healthLbl->color = platform::Color::Green();
        healthLbl->fontSize = bigFontSize;
    }
    // Widened before the addition, so a sum beyond the int32 range reaches the clamp in
    // ApplyHealth instead of overflowing.
    ApplyHealth(static_cast<std::int64_t>(health) + amount);
    // Starts from the size now on screen, so a hit during a running animation continues without a
    // jump.
    scaleFrom = GetTransform().LocalScale();
    // Health 55 gets the size of health 40, while the label still shows 55.
    scaleTo = SizeFor(static_cast<float>(std::min(health, kMaxGrowthHealth)));
    // Restarting the timer is also what gets the new number onto the label, because AnimateGrowth
    // writes the text.
    growTimer = 0.0f;
}

void PlayerController::PlayerDamage(std::int32_t amount) {
    if (haptics_ != nullptr)
        haptics_->Play(platform::HapticType::LightImpact);
    if (TopBarController* topBar = TopBar())
        topBar->CollideEnemy(-1);
    if (healthLbl) {
        healthLbl->color = platform::Color::Red();
        healthLbl->fontSize = bigFontSize;
    }
    ApplyHealth(static_cast<std::int64_t>(health) - amount);
    scaleFrom = GetTransform().LocalScale();
    growTimer = 0.0f;
    // Tested after ApplyHealth, so it sees the new value. Only a survivor gets a new target size.
    if (health > 0) {
        scaleTo = SizeFor(static_cast<float>(std::min(health, kMaxGrowthHealth)));
        return;
    }
    // Dead: the size stays where it was heading; the death plays once.
    if (isDead)
        return;
    SetActive(model, false);
    if (deadParticles)
        deadParticles->Restart();
    SetActive(deadSplat, true);
    // Set before the event and the routine, so that further losses stop at the check above and
    // cannot start a second death.
    isDead = true;
    if (events_ != nullptr)
        events_->RunEnded("death");
    platform::StartRoutine(*this, LoseAfterDelay());
}

// The single path for gains and losses: it stores the clamped value first, so the camera rig and
// the listeners both receive the number that is kept.
void PlayerController::ApplyHealth(std::int64_t newHealth) {
    health = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(newHealth, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()));
    if (CameraUpToHealth* rig = CameraUpToHealth::Instance())
        rig->ChangeUpPosition(health);
    if (events_ != nullptr)
        events_->HealthChanged(health);
}

platform::Routine PlayerController::LoseAfterDelay() {
    co_await platform::WaitSeconds(kLosePopupDelaySeconds);
    // Looked up after the wait, so popups that have gone in the meantime are simply skipped.
    if (LevelPopupsControllerScript* popups = Popups())
        popups->ShowLosePopup();
}

void PlayerController::AnimateGrowth(float deltaSeconds) {
    // Done before the early return, so the label keeps its first orientation on every running
    // frame, even though PhysicsStep turns the body.
    if (healthLbl)
        healthLbl->GetTransform().SetRotation(labelRotation);
    if (growTimer > addDuration)
        return;
    // Uses the timer before this frame's step, so the first frame after a hit shows the full
    // enlarged font.
    if (healthLbl) {
        healthLbl->text = NumberFormat::FormatCompact(health);
        healthLbl->fontSize =
            platform::LerpFloat(bigFontSize, baseFontSize, growTimer / addDuration);
    }
    // The scale uses the timer after this frame's step, so it lands on scaleTo exactly.
    growTimer += deltaSeconds;
    // addDuration is a divisor here and has to be above 0. With 0.3 s and a frame of 0.1 s, the
    // first frame covers a third of the growth.
    GetTransform().SetLocalScale(platform::Lerp(scaleFrom, scaleTo, growTimer / addDuration));
}

void PlayerController::TickMagnet(float deltaSeconds) {
    // An idle magnet stays at or below 0, so the switch-off at the end happens once per
    // activation.
    if (magnetTimer <= 0.0f)
        return;
    magnetTimer -= deltaSeconds;
    TopBarController* topBar = TopBar();
    if (topBar != nullptr && topBar->timerTxt) {
        // Cuts towards zero: 4.98 s shows as 4, and a timer that has just slipped to -0.01 shows 0
        // rather than -1.
        topBar->timerTxt->text =
            platform::NumberText::Integer(static_cast<std::int64_t>(std::trunc(magnetTimer)));
    }
    if (magnetTimer > 0.0f)
        return;
    if (boosterCollider)
        boosterCollider->Object().SetActive(false);
    if (topBar != nullptr)
        SetActive(topBar->timerContainer, false);
}

void PlayerController::EnableMagnetBooster() {
    // Replaces the remaining time instead of adding to it: with 2 s left and a duration of 5, the
    // magnet runs for 5 s more, not 7.
    magnetTimer = magnetDuration;
    if (boosterCollider)
        boosterCollider->Object().SetActive(true);
    if (TopBarController* topBar = TopBar())
        SetActive(topBar->timerContainer, true);
}

void PlayerController::EnterFinish() {
    if (healthLbl)
        healthLbl->enabled = false;
    // Stops ProbeGround from entering again, makes TrackTouch drop the finger and puts PhysicsStep
    // on the finish speed, all while the slide is still running.
    isFinishing = true;
    tweens_->NewSequence()
        .SetId("cameraCloseMove")
        .Append(tweens_->LocalMoveX(Object(), centerX, kCentreMoveSeconds))
        .AppendCallback([this] { OnCentered(); });
}

void PlayerController::OnCentered() {
    // From now on PhysicsStep pins x to centerX at every step, which must wait until the slide is
    // over or it would cut the slide short.
    isCentered = true;
}

void PlayerController::EnterDance() {
    // Built as a sequence of its own so that its delay can be joined to the camera move instead of
    // following it.
    platform::SequenceHandle win =
        tweens_->NewSequence().AppendInterval(kDanceWinDelaySeconds).AppendCallback([this] {
            DanceWin();
        });
    platform::SequenceHandle dance =
        tweens_->NewSequence().SetId("cameraCloseMove").SetLink(Object());
    if (mainCamera) {
        // The rig still has this frame's run to follow; from where it stood before that, the
        // camera would jump back when the move begins.
        if (CameraFollow* follow = CameraFollow::Instance())
            follow->Follow();
        platform::GameObject& camera = mainCamera->Object();
        // 3 units down and 2 forward.
        const Vec3 closer = camera.GetTransform().Position() - Vec3{0.0f, 3.0f, -2.0f};
        dance.Append(tweens_->WorldMove(camera, closer, kDanceCameraSeconds));
    }
    dance.Join(win);

    // Halts the body from the next physics step and keeps ProbeGround from starting a second
    // dance.
    isDancing = true;
    SetAnimatorBool("isDance", true);
    SetAnimatorBool("isRun", false);
    if (events_ != nullptr)
        events_->RunEnded("dance");
}

void PlayerController::DanceWin() {
    RestartConfetti();
    // Set before the popup opens, so anything that reads the multiplier from then on gets 11.
    Multiplier = static_cast<float>(kDanceMultiplier);
    if (LevelPopupsControllerScript* popups = Popups())
        popups->ShowWinPopup();
}

void PlayerController::PlayerStuck() {
    if (haptics_ != nullptr)
        haptics_->Play(platform::HapticType::LightImpact);
    isStuck = true;
    // Stops the body at once, vertical movement included; isStuck then keeps PhysicsStep from
    // speeding it up again.
    if (body)
        body->SetVelocity(Vec3::Zero());
    SetAnimatorBool("isWallStuck", true);

    const Vec3 knockedBack = GetTransform().LocalPosition() - Vec3{0.0f, 0.0f, kStuckKnockBack};
    // The steps run one after another, so a change to one duration shifts everything after it: 0.3
    // + 1.2 puts the dance at 1.5 s, and 3.5 more the popup at 5.0 s.
    tweens_->NewSequence()
        .SetId("wallStuckSequence")
        .Append(tweens_->LocalMove(Object(), knockedBack, kStuckKnockBackSeconds))
        .AppendInterval(kStuckDanceDelaySeconds)
        .AppendCallback([this] { StuckDance(); })
        .AppendInterval(kStuckPopupDelaySeconds)
        .AppendCallback([] {
            if (LevelPopupsControllerScript* popups = Popups())
                popups->ShowWinPopup();
        });
    if (events_ != nullptr)
        events_->RunEnded("stuck");
}

// Leaves Multiplier as it is, unlike DanceWin, which sets its own.
void PlayerController::StuckDance() {
    SetAnimatorBool("isDance", true);
    RestartConfetti();
}

void PlayerController::RestartConfetti() {
    for (const auto& confetti : confettiParticles) {
        if (confetti)
            confetti->Restart();
    }
}

Vec3 PlayerController::SizeFor(float healthValue) const {
    const GameControllerScript* game = GameControllerScript::Instance();
    // Without a game controller the growth per health is 0 and the size stays 1. With scalePerOne
    // at 0.05, health 40 gives 0.05 × 40 + 1 = 3.
    const float perOne = game != nullptr ? game->scalePerOne : 0.0f;
    return Vec3::Uniform(perOne * healthValue + 1.0f);
}

void PlayerController::SetAnimatorBool(const char* name, bool value) {
    if (animatorController)
        animatorController->SetBool(name, value);
}
