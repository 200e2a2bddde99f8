#pragma once

#include <cstdint>
#include <string>

#include "platform/math/Vec3.h"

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
