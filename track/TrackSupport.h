#pragma once

#include <cstdint>
#include <string>

#include "platform/math/Vec3.h"
#include "platform/scene/Proximity.h"

namespace platform {
class Collider;
class Component;
class GameObject;
class Scene;
}  // namespace platform
class GameEvents;
class PlayerController;

// Small helpers the track objects share.
namespace track {

// Straight-line distance between the world position of the player (PlayerController::Instance)
// and `position`, or that of the component's object. With no player in the scene everything
// counts as infinitely far.
float DistanceToPlayer(const platform::Vec3& position);
float DistanceToPlayer(const platform::Component& component);

// The player's world position; false with no player in the scene.
bool PlayerPosition(platform::Vec3& position);
// Watches the distance of the player to the component's object (or to `def.at`) through the
// scene's Proximity, with the player as its watched point: the same distance DistanceToPlayer
// gives, tested once a frame before the frame ticks.
void WatchPlayerDistance(platform::Component& component, const platform::Proximity::WatchDef& def);

// The frame's length in seconds (0 without a runtime), for work done outside a frame tick.
float FrameDeltaSeconds(platform::Scene& scene);

// Negation that saturates: -INT32_MIN gives INT32_MAX instead of overflowing.
std::int32_t Negated(std::int32_t value);

// Path of names of `object` inside its level (below the object that carries the level's
// LevelDescriptionControllerScript), or from the scene root when it is in no level.
std::string LevelPathOf(const platform::GameObject& object);

// Tells the watcher, when there is one, of a first contact of the player with a track object.
void ReportContact(GameEvents* events, const char* kind, const platform::GameObject& object,
                   std::int32_t playerHealth);

}  // namespace track
