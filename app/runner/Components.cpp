/*
 * Fills one registry with the platform's component types first, then the game's own.
 */
#include "app/runner/Components.h"

#include "flow/RegisterGameComponents.h"
#include "platform/assets/ComponentRegistry.h"
#include "platform/engine/Engine.h"

void RegisterAllComponents(platform::ComponentRegistry& registry) {
    platform::RegisterPlatformComponents(registry);
    RegisterGameComponents(registry);
}
