#pragma once

namespace platform {

// How a collider's surface meets another's: friction slows sliding along the contact,
// restitution is the share of the approach speed that bounces back. Where two colliders touch,
// the contact uses the product of their frictions and the product of their restitutions, so a
// surface with friction 0 slides on anything.
//
// A body's contacts use the material of its first solid collider (in the order the colliders
// joined the world); the materials of its other parts are not used.
//
// Out-of-range values have a safe reading: a friction below 0 or NaN reads as 0; a
// restitution reads clamped to [0, 1], NaN as 0.
struct PhysicsMaterial {
    float friction = 0.5f;
    float restitution = 0.0f;

    bool operator==(const PhysicsMaterial&) const = default;

    template <class D>
    static void Describe(D& d) {
        d.Field("friction", &PhysicsMaterial::friction);
        d.Field("restitution", &PhysicsMaterial::restitution);
    }
};

}  // namespace platform
