#pragma once

// Conversions between the engine's math types and Bullet's (float build). Private to the
// physics module: no public header includes Bullet.

#include <cstring>

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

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

// Whether the two vectors are the same to the bit (not the unused fourth lane of Bullet's
// vectors), and so for bases and placements.
inline bool SameBits(const btVector3& a, const btVector3& b) {
    return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(btScalar)) == 0;
}

inline bool SameBits(const btMatrix3x3& a, const btMatrix3x3& b) {
    return SameBits(a[0], b[0]) && SameBits(a[1], b[1]) && SameBits(a[2], b[2]);
}

inline bool SameBits(const btTransform& a, const btTransform& b) {
    return SameBits(a.getOrigin(), b.getOrigin()) && SameBits(a.getBasis(), b.getBasis());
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
