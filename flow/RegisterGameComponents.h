#pragma once

namespace platform {
class ComponentRegistry;
}

// Registers the game's component types, each under its class name (the name asset files use),
// into a registry that already holds the engine's own types: an Engine's Registry(), or one
// filled by platform::RegisterPlatformComponents. This is the one place a game type is added:
// one Register line in the source.
void RegisterGameComponents(platform::ComponentRegistry& registry);
