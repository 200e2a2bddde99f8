#pragma once

#include <cmath>
#include <numbers>

#include "platform/math/FloatMath.h"
#include "platform/math/Vec3.h"

namespace platform {

// A unit quaternion rotation. Angles are in degrees at the interface, as designers write them.
struct Quat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quat() = default;
    constexpr Quat(float xValue, float yValue, float zValue, float wValue)
        : x(xValue), y(yValue), z(zValue), w(wValue) {}

    static constexpr Quat Identity() { return {}; }

    static Quat AngleAxis(float degrees, const Vec3& axis) {
        const Vec3 n = axis.Normalized();
        const float half = degrees * std::numbers::pi_v<float> / 360.0f;
        const float s = Sin(half);
        return {n.x * s, n.y * s, n.z * s, Cos(half)};
    }

    // Rotation about z, then x, then y (yaw applied last), angles in degrees.
    static Quat Euler(float xDegrees, float yDegrees, float zDegrees) {
        return AngleAxis(yDegrees, Vec3::Up()) * AngleAxis(xDegrees, Vec3::Right()) *
               AngleAxis(zDegrees, Vec3::Forward());
    }

    // The rotation that turns +z towards `forward` with +y kept as close to `up` as possible.
    static Quat LookRotation(const Vec3& forward, const Vec3& up = Vec3::Up());

    constexpr Quat operator*(const Quat& o) const {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
                w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    constexpr bool operator==(const Quat& o) const = default;

    constexpr Quat Conjugate() const { return {-x, -y, -z, w}; }
    constexpr float Dot(const Quat& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }

    Quat Normalized() const {
        const float length = std::sqrt(Dot(*this));
        if (length < 1e-12f)
            return Identity();
        return {x / length, y / length, z / length, w / length};
    }

    constexpr Vec3 Rotate(const Vec3& v) const {
        const Vec3 u{x, y, z};
        const Vec3 t = u.Cross(v) * 2.0f;
        return v + t * w + u.Cross(t);
    }

    // Euler angles in degrees matching Euler(x, y, z).
    Vec3 EulerDegrees() const;
};

// Normalised linear interpolation along the shorter arc; t is clamped to [0, 1].
inline Quat Nlerp(const Quat& a, const Quat& b, float t) {
    t = Clamp01(t);
    const float sign = a.Dot(b) < 0.0f ? -1.0f : 1.0f;
    const Quat q{a.x + (b.x * sign - a.x) * t, a.y + (b.y * sign - a.y) * t,
                 a.z + (b.z * sign - a.z) * t, a.w + (b.w * sign - a.w) * t};
    return q.Normalized();
}

// Angle between two rotations in degrees.
inline float AngleBetween(const Quat& a, const Quat& b) {
    const float d = std::fabs(a.Dot(b));
    return 2.0f * std::acos(d > 1.0f ? 1.0f : d) * 180.0f / std::numbers::pi_v<float>;
}

inline Quat Quat::LookRotation(const Vec3& forward, const Vec3& up) {
    Vec3 f = forward.Normalized();
    if (f.LengthSquared() < 1e-12f)
        return Identity();
    Vec3 r = up.Cross(f);
    if (r.LengthSquared() < 1e-12f)
        r = Vec3::Right().Cross(f);
    r = r.Normalized();
    const Vec3 u = f.Cross(r);
    // Rotation matrix columns r, u, f to quaternion.
    const float trace = r.x + u.y + f.z;
    Quat q;
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(u.z - f.y) / s, (f.x - r.z) / s, (r.y - u.x) / s, 0.25f * s};
    } else if (r.x > u.y && r.x > f.z) {
        const float s = std::sqrt(1.0f + r.x - u.y - f.z) * 2.0f;
        q = {0.25f * s, (u.x + r.y) / s, (f.x + r.z) / s, (u.z - f.y) / s};
    } else if (u.y > f.z) {
        const float s = std::sqrt(1.0f + u.y - r.x - f.z) * 2.0f;
        q = {(u.x + r.y) / s, 0.25f * s, (f.y + u.z) / s, (f.x - r.z) / s};
    } else {
        const float s = std::sqrt(1.0f + f.z - r.x - u.y) * 2.0f;
        q = {(f.x + r.z) / s, (f.y + u.z) / s, 0.25f * s, (r.y - u.x) / s};
    }
    return q.Normalized();
}

inline Vec3 Quat::EulerDegrees() const {
    constexpr float kToDegrees = 180.0f / std::numbers::pi_v<float>;
    // Inverse of yaw(y) * pitch(x) * roll(z).
    const float sinPitch = Clamp(2.0f * (w * x - y * z), -1.0f, 1.0f);
    const float pitch = std::asin(sinPitch);
    const float yaw = std::atan2(2.0f * (w * y + x * z), 1.0f - 2.0f * (x * x + y * y));
    const float roll = std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (x * x + z * z));
    return {pitch * kToDegrees, yaw * kToDegrees, roll * kToDegrees};
}

}  // namespace platform
