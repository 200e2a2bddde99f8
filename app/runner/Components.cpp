#include "app/runner/Components.h"

#include "platform/assets/ComponentRegistry.h"

void RegisterAllComponents(platform::ComponentRegistry& registry) {
    // No game component types exist yet; modules add theirs like this:
    //   registry.Register<game::EnemyController>("EnemyController");
    (void)registry;
}
