/*
 * Feeds the state of a running game into one hasher in a fixed order: clock, object tree, tweens,
 * random generator, stored settings. The tree is walked depth first from the roots, each object
 * adding its own values before its children. The order is part of the result, so adding or moving
 * a value changes the hashes and makes them incomparable with earlier ones.
 */
#include "app/runner/WorldHash.h"

#include "platform/engine/Engine.h"
#include "platform/loop/Random.h"
#include "platform/loop/Runtime.h"
#include "platform/loop/StateHasher.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/store/SettingsStore.h"
#include "platform/tween/TweenEngine.h"

namespace {

void AddVec(platform::StateHasher& hasher, const platform::Vec3& value) {
    hasher.Add(value.x);
    hasher.Add(value.y);
    hasher.Add(value.z);
}

// Uses the local transform; a parent's movement shows in the parent's own values.
void AddObject(platform::StateHasher& hasher, const platform::Transform& transform) {
    const platform::GameObject& object = transform.Owner();
    hasher.Add(object.Name());
    hasher.Add(object.Tag());
    hasher.Add(static_cast<std::int32_t>(object.Layer()));
    hasher.Add(object.ActiveSelf());
    hasher.Add(object.IsBeingDestroyed());
    AddVec(hasher, transform.LocalPosition());
    const platform::Quat& rotation = transform.LocalRotation();
    hasher.Add(rotation.x);
    hasher.Add(rotation.y);
    hasher.Add(rotation.z);
    hasher.Add(rotation.w);
    AddVec(hasher, transform.LocalScale());
    hasher.Add(static_cast<std::uint64_t>(object.Components().size()));
    for (const auto& component : object.Components()) {
        // Rigid bodies add their motion state; other components count only towards the number
        // above.
        if (const auto* body = dynamic_cast<const platform::RigidBody*>(component.get())) {
            AddVec(hasher, body->Velocity());
            AddVec(hasher, body->AngularVelocity());
            hasher.Add(body->Mass());
            hasher.Add(body->IsKinematic());
        }
    }
    // The child count keeps different trees apart. Without it, A with children B and C would feed
    // the same values as A holding B holding C; with it the counts are 2, 0, 0 against 1, 1, 0.
    hasher.Add(static_cast<std::uint64_t>(transform.ChildCount()));
    for (const platform::Transform* child : transform.Children())
        AddObject(hasher, *child);
}

}  // namespace

std::uint64_t WorldHash(platform::Engine& engine) {
    platform::StateHasher hasher;
    hasher.Add(engine.GetRuntime().GetClock().TimeNanoseconds());
    const platform::Scene& scene = engine.GetScene();
    hasher.Add(static_cast<std::uint64_t>(scene.Roots().size()));
    for (const platform::Transform* root : scene.Roots())
        AddObject(hasher, *root);
    engine.Tweens().HashState(hasher);
    // The generator's state, read from a copy so that the game's draws stay as they are.
    platform::Random random = engine.GetRandom();
    // Two draws from the copy stand for the generator's state.
    hasher.Add(random.Next());
    hasher.Add(random.Next());
    // Entries are hashed in the order the store gives them, the type along with the value.
    for (const platform::SettingsStore::Entry& entry : engine.Store().Entries()) {
        hasher.Add(entry.key);
        hasher.Add(static_cast<std::uint32_t>(entry.type));
        hasher.Add(entry.value);
    }
    return hasher.Value();
}
