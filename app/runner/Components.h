#pragma once

namespace platform {
class ComponentRegistry;
}

// Registers every component type that the game's asset files may name, under the names the
// files use. Each game module adds its types here as it is written.
void RegisterAllComponents(platform::ComponentRegistry& registry);
