#include "track/EnemyController.h"

#include <cmath>
#include <cstdlib>

#include "flow/GameControllerScript.h"
#include "flow/GameEvents.h"
#include "platform/physics/Collider.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/tween/TweenEngine.h"
#include "platform/ui/Animator.h"
#include "platform/ui/MeshRenderer.h"
#include "platform/ui/ParticleSystem.h"
#include "platform/ui/Text.h"
#include "player/NumberFormat.h"
#include "player/PlayerController.h"
#include "track/TrackSupport.h"

using platform::Vec3;

namespace {

constexpr double kLookAtSeconds = 0.2;
constexpr double kFlySeconds = 0.5;
constexpr double kAfterFlySeconds = 0.5;

}  // namespace

void EnemyController::Created() {
    platform::ServiceRegistry& services = GetScene().Services();
    tweens_ = &services.Get<platform::TweenEngine>();
    events_ = services.Find<GameEvents>();
}

void EnemyController::FirstFrame() {
    if (track::DistanceToPlayer(*this) > static_cast<float>(disabledRadius)) {
        if (model)
            model->SetActive(false);
        isHidden = true;
        platform::Proximity::WatchDef watch;
        watch.radius = static_cast<float>(disabledRadius);
        watch.changed = &PlayerDistanceChanged;
        track::WatchPlayerDistance(*this, watch);
    }
    if (healthLbl)
        healthLbl->text = NumberFormat::FormatCompact(health);

    colorTime = ChangeSeconds();
    BeginColorChange();
    // Starts in its final colours and size, without a fade.
    fromColors = toColors;
    fromScale = toScale;
    StepColorChange();

    if (enemyAnimator)
        enemyAnimator->GetTransform().SetLocalRotation(platform::Quat::Identity());
    SetGreen();
}

void EnemyController::Tick(float) {
    // Once a change has ended a step only copies its target over its start, which it already
    // is after this one: the tick goes off until ReverseHealth or BoostUpHealth starts the next.
    const bool ended = colorTime > ChangeSeconds();
    StepColorChange();
    if (ended)
        SetTickEnabled(false);
}

void EnemyController::PlayerDistanceChanged(platform::Component& self, bool within) {
    auto& enemy = static_cast<EnemyController&>(self);
    if (!within || !enemy.isHidden)
        return;
    enemy.isHidden = false;
    if (enemy.model)
        enemy.model->SetActive(true);
    enemy.SetGreen();
    enemy.GetScene().GetProximity().Unwatch(enemy);
}

void EnemyController::TriggerEnter(platform::Collider& other) {
    if (isTriggered || !other.Object().CompareTag("Player"))
        return;
    isTriggered = true;

    PlayerController* player = other.Object().GetComponentInParent<PlayerController>();
    if (player == nullptr)
        return;

    // Health 0 is drawn green but counts as a damage hit of 0.
    if (health >= 1) {
        if (consumeParticles)
            consumeParticles->Restart();
        player->PlayerCollide(health);
    } else {
        if (consumeRedParticles)
            consumeRedParticles->Restart();
        player->PlayerDamage(track::Negated(health));
    }

    if (player->health > 0)
        Absorb(*player);

    if (healthLbl)
        healthLbl->enabled = false;
    track::ReportContact(events_, "enemy", Object(), player->health);
}

void EnemyController::Absorb(PlayerController& player) {
    isConsumed = true;
    if (enemyAnimator)
        enemyAnimator->SetBool("isConsume", true);
    platform::GameObject* figure = model.Get();
    if (figure == nullptr)
        return;
    figure->GetTransform().SetParent(&player.GetTransform(), true);

    // The figure turns towards the player's local position taken as a world point.
    tweens_->LookAt(*figure, player.GetTransform().LocalPosition(), kLookAtSeconds);
    const Vec3 flyTo =
        player.flyCenter ? player.flyCenter->GetTransform().LocalPosition() : Vec3::Zero();
    tweens_->NewSequence()
        .SetLink(Object())
        .Append(tweens_->LocalMove(*figure, flyTo, kFlySeconds))
        .Join(tweens_->LocalScale(*figure, Vec3::Zero(), kFlySeconds))
        .AppendInterval(kAfterFlySeconds)
        .AppendCallback([this] { DestroyEnemy(); });
}

void EnemyController::DestroyEnemy() {
    platform::Scene& scene = GetScene();
    scene.Destroy(Object());
    if (platform::GameObject* figure = model.Get())
        scene.Destroy(*figure);
}

void EnemyController::ReverseHealth() {
    if (isConsumed)
        return;
    health = track::Negated(health);
    colorTime = ChangeSeconds();
    BeginColorChange();
    StepColorChange();
    SetTickEnabled(true);
    SetGreen();
}

void EnemyController::BoostUpHealth(bool boost) {
    if (isConsumed)
        return;
    if (boost) {
        if (health >= 0)
            return;
        isBoosted = true;
    } else {
        if (!isBoosted)
            return;
        isBoosted = false;
    }
    health = track::Negated(health);
    colorTime = ChangeSeconds();
    BeginColorChange();
    StepColorChange();
    SetTickEnabled(true);
    SetGreen();
}

void EnemyController::BeginColorChange() {
    if (health == appliedHealth)
        return;
    if (colorTime < ChangeSeconds())
        return;
    appliedHealth = health;
    colorTime = 0.0f;
    // A new change starts from the previous target, not from what is shown now.
    fromScale = toScale;
    fromColors = toColors;
    toColors = health < 0 ? &redMaterial : &greenMaterial;
    const GameControllerScript* game = GameControllerScript::Instance();
    const float perOne = game != nullptr ? game->scalePerOne : 0.0f;
    const auto size = static_cast<float>(std::llabs(static_cast<long long>(health)));
    toScale = Vec3::Uniform(1.0f + perOne * size);
}

void EnemyController::StepColorChange() {
    const float length = ChangeSeconds();
    if (colorTime > length) {
        fromColors = toColors;
        fromScale = toScale;
        return;
    }
    // A change started before the first frame (a reversal of an enemy that has not run yet)
    // has no colours to start from: it starts from its target.
    const EnemyColorConfig* from = fromColors != nullptr ? fromColors : toColors;
    const EnemyColorConfig* to = toColors;
    const float t = length > 0.0f ? colorTime / length : 1.0f;
    if (from != nullptr && to != nullptr) {
        const platform::Color main = platform::LerpColor(from->MainColor, to->MainColor, t);
        const platform::Color shaded = platform::LerpColor(from->ShadedColor, to->ShadedColor, t);
        const platform::Color rim = platform::LerpColor(from->RimColor, to->RimColor, t);
        for (const auto& rendererRef : enemyMeshRenderer) {
            platform::MeshRenderer* renderer = rendererRef.Get();
            if (renderer == nullptr)
                continue;
            renderer->SetColor("_Color", main);
            renderer->SetColor("_ColorDim", shaded);
            renderer->SetColor("_ColorDimSteps", shaded);
            renderer->SetColor("_ColorDimCurve", shaded);
            renderer->SetColor("_FlatRimColor", rim);
        }
    }
    GetTransform().SetLocalScale(platform::Lerp(fromScale, toScale, t));
    // A step that would pass the end lands on it instead, so the next frame writes the final
    // colours (t = 1) before the change ends, whatever the frame lengths and float rounding.
    const float before = colorTime;
    colorTime += track::FrameDeltaSeconds(GetScene());
    if (before < length && colorTime > length)
        colorTime = length;
}

float EnemyController::ChangeSeconds() const {
    // 0 or less, or not a number: every change is a jump to its target.
    return changeColorDuration > 0.0f ? changeColorDuration : 0.0f;
}

void EnemyController::SetGreen() {
    if (enemyAnimator)
        enemyAnimator->SetBool("isGreen", health >= 0);
}
