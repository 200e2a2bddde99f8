#pragma once

// Conversions between the engine's math types and Bullet's (float build). Private to the
// physics module: no public header includes Bullet.

#include <cstdint>

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

#include "platform/compat/BitCast.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"

namespace platform::detail {

inline btVector3 ToBullet(const Vec3& v) {
    return {v.x, v.y, v.z};
}
inline btQuaternion ToBullet(const Quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline Vec3 FromBullet(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline Quat FromBullet(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}

inline btTransform MakeTransform(const Vec3& position, const Quat& rotation) {
    return btTransform(ToBullet(rotation), ToBullet(position));
}

// Whether the two placements are the same to the bit (the basis and the origin; not the unused
// fourth lane of Bullet's vectors).
inline bool SameBits(const btTransform& a, const btTransform& b) {
    auto same = [](const btVector3& u, const btVector3& v) {
        return BitCast<std::uint32_t>(u.x()) == BitCast<std::uint32_t>(v.x()) &&
               BitCast<std::uint32_t>(u.y()) == BitCast<std::uint32_t>(v.y()) &&
               BitCast<std::uint32_t>(u.z()) == BitCast<std::uint32_t>(v.z());
    };
    return same(a.getOrigin(), b.getOrigin()) && same(a.getBasis()[0], b.getBasis()[0]) &&
           same(a.getBasis()[1], b.getBasis()[1]) && same(a.getBasis()[2], b.getBasis()[2]);
}

// True when the two placements differ by at most `tolerance` in every origin coordinate and
// basis entry; used to skip rebuilding a compound over rounding noise. NaN is never near.
inline bool NearlyEqual(const btTransform& a, const btTransform& b, btScalar tolerance = 1e-6f) {
    auto near = [tolerance](const btVector3& u, const btVector3& v) {
        const btVector3 d = (u - v).absolute();
        return d.x() <= tolerance && d.y() <= tolerance && d.z() <= tolerance;
    };
    return near(a.getOrigin(), b.getOrigin()) && near(a.getBasis()[0], b.getBasis()[0]) &&
           near(a.getBasis()[1], b.getBasis()[1]) && near(a.getBasis()[2], b.getBasis()[2]);
}

}  // namespace platform::detail
