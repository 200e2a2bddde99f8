#pragma once

#include <cstdint>

namespace platform {
class Engine;
}

// One number for the whole state of a running game, for telling two runs apart: every object in
// tree order (name, tag, layer, active flag, local position, rotation and scale, the number and
// types' order of its components), every rigid body (velocity, angular velocity, mass, kinematic
// flag), the tweens (TweenEngine::HashState), the engine's random generator, the game clock and
// every stored key and value. Two runs with the same inputs give the same hash on any build of
// the same source; a different hash says the runs went apart somewhere before.
std::uint64_t WorldHash(platform::Engine& engine);
