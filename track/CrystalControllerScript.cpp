/*
 * Takes a crystal from its first frame to its removal. The first frame measures the distance to
 * the player, which may hide the model and dust, and leaves a proximity watch that can show the
 * model later. A touch then raises the player's count, updates the label and hands the model to a
 * tween sequence, whose last callback destroys the model and the crystal.
 */
#include "track/CrystalControllerScript.h"

#include "flow/GameEvents.h"
#include "flow/TopBarController.h"
#include "platform/physics/Collider.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/text/NumberText.h"
#include "platform/tween/TweenEngine.h"
#include "platform/ui/ParticleSystem.h"
#include "platform/ui/Text.h"
#include "player/PlayerController.h"
#include "track/TrackSupport.h"

using platform::Vec3;

namespace {

constexpr double kFlySeconds = 0.5;
constexpr double kAfterFlySeconds = 0.5;

}  // namespace

void CrystalControllerScript::Created() {
    platform::ServiceRegistry& services = GetScene().Services();
    tweens_ = &services.Get<platform::TweenEngine>();
    events_ = services.Find<GameEvents>();
}

void CrystalControllerScript::FirstFrame() {
    // A crystal exactly at the radius counts as near: with 48, a distance of 48 stays shown and
    // 48.5 is hidden.
    if (track::DistanceToPlayer(*this) > static_cast<float>(disabledRadius)) {
        if (model)
            model->SetActive(false);
        // The dust of a crystal that starts far away stays off for good.
        if (magicDust)
            magicDust->SetActive(false);
    }
    // Near crystals are watched too; for them the callback finds the model already active and
    // changes nothing.
    platform::Proximity::WatchDef watch;
    watch.radius = static_cast<float>(disabledRadius);
    watch.changed = &PlayerDistanceChanged;
    track::WatchPlayerDistance(*this, watch);
}

void CrystalControllerScript::PlayerDistanceChanged(platform::Component& self, bool within) {
    if (!within)
        return;
    platform::GameObject* figure = static_cast<CrystalControllerScript&>(self).model.Get();
    if (figure != nullptr && !figure->ActiveSelf())
        figure->SetActive(true);
}

void CrystalControllerScript::TriggerEnter(platform::Collider& other) {
    if (isTriggered)
        return;
    const platform::GameObject& toucher = other.Object();
    if (!toucher.CompareTag("Player") && !toucher.CompareTag("BoosterCollider"))
        return;
    // The crystal lives on while its model flies, and both the player and the booster collider can
    // touch it, so the flag keeps it from being counted twice.
    isTriggered = true;

    PlayerController* player = PlayerController::Instance();
    if (player == nullptr)
        return;
    ++player->CrystalsCount;
    TopBarController* topBar = TopBarController::Instance();
    if (topBar != nullptr && topBar->crystalsTxt)
        topBar->crystalsTxt->text = platform::NumberText::Integer(player->CrystalsCount);

    // The burst stays in the level after the crystal is gone.
    if (platform::ParticleSystem* burst = pickEffectParticles.Get()) {
        burst->GetTransform().SetParent(GetTransform().Parent(), true);
        burst->Restart();
    }

    if (platform::GameObject* figure = model.Get()) {
        figure->GetTransform().SetParent(&player->GetTransform(), true);
        // The target is in the player's local space, which SetParent has just made the model's
        // own; without a flyCenter it is the player's origin.
        const Vec3 flyTo =
            player->flyCenter ? player->flyCenter->GetTransform().LocalPosition() : Vec3::Zero();
        const Vec3 halfScale = figure->GetTransform().LocalScale() * 0.5f;
        // Move and shrink run together for 0.5 s and a wait of 0.5 s follows, so the callback
        // comes at 1.0 s. It uses this object, to which the sequence is linked.
        tweens_->NewSequence()
            .SetLink(Object())
            .Append(tweens_->LocalMove(*figure, flyTo, kFlySeconds))
            .Join(tweens_->LocalScale(*figure, halfScale, kFlySeconds))
            .AppendInterval(kAfterFlySeconds)
            .AppendCallback([this] { DestroyCrystal(); });
    }
    track::ReportContact(events_, "crystal", Object(), player->health);
}

void CrystalControllerScript::DestroyCrystal() {
    platform::Scene& scene = GetScene();
    // The model is a child of the player by now, so destroying the crystal's object would not take
    // it along.
    if (platform::GameObject* figure = model.Get())
        scene.Destroy(*figure);
    scene.Destroy(Object());
}
