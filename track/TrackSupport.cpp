/*
 * Locates the player for distance checks and names track objects for contact reports. The player
 * is looked up anew at each call, so nothing here holds a pointer that could outlive it.
 */
#include "track/TrackSupport.h"

#include <limits>

#include "flow/GameEvents.h"
#include "flow/LevelDescriptionControllerScript.h"
#include "platform/loop/Runtime.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "player/PlayerController.h"

namespace track {

float DistanceToPlayer(const platform::Vec3& position) {
    const PlayerController* player = PlayerController::Instance();
    // Infinity exceeds any finite radius, so a check of the form distance > radius takes the
    // object as far away.
    if (player == nullptr)
        return std::numeric_limits<float>::infinity();
    return platform::Distance(player->GetTransform().Position(), position);
}

bool PlayerPosition(platform::Vec3& position) {
    const PlayerController* player = PlayerController::Instance();
    if (player == nullptr)
        return false;
    position = player->GetTransform().Position();
    return true;
}

void WatchPlayerDistance(platform::Component& component, const platform::Proximity::WatchDef& def) {
    platform::Proximity& proximity = component.GetScene().GetProximity();
    // Each call hands over the same function, so it doesn't matter which component registers
    // first.
    proximity.SetWatchedPoint(&PlayerPosition);
    proximity.Watch(component, def);
}

float DistanceToPlayer(const platform::Component& component) {
    // Through the scene's position cache: a level's track objects check their distance every
    // frame, and reading each object's transform is what that costs.
    return DistanceToPlayer(component.WorldPosition());
}

float FrameDeltaSeconds(platform::Scene& scene) {
    const platform::Runtime* runtime = scene.Services().Find<platform::Runtime>();
    return runtime != nullptr ? runtime->GetClock().DeltaTime() : 0.0f;
}

std::int32_t Negated(std::int32_t value) {
    // The minimum has no positive counterpart: 2147483648 is one above the maximum, and signed
    // overflow is undefined. Negating it twice therefore gives -2147483647, not the starting
    // value.
    return value == std::numeric_limits<std::int32_t>::min()
               ? std::numeric_limits<std::int32_t>::max()
               : -value;
}

std::string LevelPathOf(const platform::GameObject& object) {
    std::string path = object.Name();
    // Names are prepended on the way up and the level's own name is left out: Level/Walls/Wall
    // gives "Walls/Wall". The object itself is not tested, only its parents.
    for (const platform::Transform* t = object.GetTransform().Parent(); t != nullptr;
         t = t->Parent()) {
        if (t->Owner().GetComponent<LevelDescriptionControllerScript>() != nullptr)
            break;
        path = t->Owner().Name() + "/" + path;
    }
    return path;
}

void ReportContact(GameEvents* events, const char* kind, const platform::GameObject& object,
                   std::int32_t playerHealth) {
    if (events != nullptr)
        events->TrackContact(kind, LevelPathOf(object), playerHealth);
}

}  // namespace track
