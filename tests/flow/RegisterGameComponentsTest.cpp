#include <gtest/gtest.h>

#include "flow/RegisterGameComponents.h"
#include "platform/assets/ComponentRegistry.h"
#include "platform/assets/FieldCodec.h"
#include "platform/engine/Engine.h"

namespace {

// Files name a type by its class name, so a registration under any other name (a typo, a
// copied line) would make that type unreachable from every asset file.
TEST(RegisterGameComponents, EveryTypeGoesUnderItsClassNameBesideTheEngineTypes) {
    platform::ComponentRegistry registry;
    platform::RegisterPlatformComponents(registry);
    const std::size_t engineTypes = registry.Types().size();
    RegisterGameComponents(registry);
    EXPECT_GT(registry.Types().size(), engineTypes);
    for (const auto& type : registry.Types())
        EXPECT_EQ(type->name, platform::ReadableTypeName(*type->cppType));
    EXPECT_NE(registry.Find("PlayerController"), nullptr);
    EXPECT_NE(registry.Find("Canvas"), nullptr);
}

}  // namespace
