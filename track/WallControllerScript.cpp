/*
 * Settles on the player's first contact whether the wall breaks or holds the player, and switches
 * its bricks and price label by distance. FirstFrame writes the label and hides distant bricks,
 * then registers a watch whose callback shows the bricks and turns the label on and off.
 * TriggerEnter sets isTriggered, which blocks further contacts and also keeps that callback from
 * turning the label on again. Both outcomes end in the same camera update and contact report.
 */
#include "track/WallControllerScript.h"

#include <string>
#include <utility>

#include "flow/GameEvents.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/text/NumberText.h"
#include "platform/ui/Text.h"
#include "player/CameraUpToHealth.h"
#include "player/PlayerController.h"
#include "track/TrackSupport.h"

using platform::Vec3;

namespace {

// Something this close ahead of the player's ray point stops it at the wall.
constexpr float kBlockedAheadDistance = 2.0f;
constexpr float kExplosionForce = 500.0f;
constexpr float kExplosionRadius = 5.0f;
constexpr float kExplosionUpwardsModifier = 2.0f;
const Vec3 kExplosionLift{0.0f, 1.0f, 0.0f};

}  // namespace

void WallControllerScript::Created() {
    platform::ServiceRegistry& services = GetScene().Services();
    physics_ = &services.Get<platform::PhysicsWorld>();
    events_ = services.Find<GameEvents>();
}

void WallControllerScript::FirstFrame() {
    if (priceLbl) {
        // Appended rather than "X" + text: g++ 12 at -O3 warns falsely (-Wrestrict) on that.
        std::string label = "X";
        label += platform::NumberText::Float(multiplier);
        priceLbl->text = std::move(label);
    }
    if (track::DistanceToPlayer(*this) > static_cast<float>(disabledRadius)) {
        for (const auto& brick : bricks) {
            if (brick)
                brick->Object().SetActive(false);
        }
    }
    platform::Proximity::WatchDef watch;
    watch.radius = static_cast<float>(disabledRadius);
    // Matches the strict > used for hiding above: at a distance of exactly 48 with a radius of 48
    // the bricks stay shown and the watch counts the player as within.
    watch.radiusIsWithin = true;
    // With no side assumed, the first test reports whichever side holds, so the label gets its
    // state without waiting for a crossing.
    watch.start = platform::Proximity::Side::Unknown;
    watch.changed = &PlayerDistanceChanged;
    track::WatchPlayerDistance(*this, watch);
}

void WallControllerScript::PlayerDistanceChanged(platform::Component& self, bool within) {
    auto& wall = static_cast<WallControllerScript&>(self);
    platform::Text* label = wall.priceLbl.Get();
    if (!within) {
        if (label != nullptr)
            label->enabled = false;
        return;
    }
    // Only the first brick is checked: the bricks are hidden and shown all together.
    const platform::RigidBody* first = wall.bricks.empty() ? nullptr : wall.bricks.front().Get();
    if (first != nullptr && !first->Object().ActiveSelf()) {
        for (const auto& brick : wall.bricks) {
            if (brick)
                brick->Object().SetActive(true);
        }
    }
    if (!wall.isTriggered && label != nullptr)
        label->enabled = true;
}

void WallControllerScript::TriggerEnter(platform::Collider& other) {
    if (isTriggered || !other.Object().CompareTag("Player"))
        return;
    isTriggered = true;
    if (priceLbl)
        priceLbl->enabled = false;

    // The wall takes the controller from the collider's own object only.
    PlayerController* player = other.Object().GetComponent<PlayerController>();
    if (player == nullptr)
        return;

    const Vec3 rayOrigin = player->heightRaycastHolder
                               ? player->heightRaycastHolder->GetTransform().Position()
                               : player->GetTransform().Position();
    // The ray runs along world +z whichever way the player faces, and a hit counts as blocked even
    // when the player has health enough to break the wall.
    const bool blocked =
        physics_->Raycast(rayOrigin, Vec3{0.0f, 0.0f, 1.0f}, kBlockedAheadDistance).has_value();

    // Equal health does not break the wall: against a wall of 10, a player with 10 gets stuck,
    // while one with 11 and a clear way breaks it and is charged 10.
    if (blocked || player->health <= health) {
        if (events_ != nullptr)
            events_->WallContact("stuck", track::LevelPathOf(Object()), multiplier);
        // Assigned before PlayerStuck so that the value is in place when that call runs; a wall
        // labelled X3 gives 2.
        player->Multiplier = multiplier - 1.0f;
        player->PlayerStuck();
    } else {
        if (events_ != nullptr)
            events_->WallContact("break", track::LevelPathOf(Object()), multiplier);
        // A kinematic body does not respond to forces, so every brick is released here before the
        // loop below pushes it.
        for (const auto& brick : bricks) {
            if (brick)
                brick->SetKinematic(false);
        }
        player->PlayerDamage(health);
        // The blast is centred one unit above the player's collider, not on the wall, so the
        // bricks are pushed from where the player hit.
        const Vec3 centre = other.GetTransform().Position() + kExplosionLift;
        for (const auto& brick : bricks) {
            if (brick) {
                brick->AddExplosionForce(kExplosionForce, centre, kExplosionRadius,
                                         kExplosionUpwardsModifier);
            }
        }
    }
    if (CameraUpToHealth* rig = CameraUpToHealth::Instance())
        rig->ChangeUpPosition(player->health);
    track::ReportContact(events_, "wall", Object(), player->health);
}
