/*
 * Vector arithmetic with the scalar clamp and interpolation helpers that go with it. Operators
 * return new values except the compound ones, which change the vector in place. Whatever needs a
 * length goes through std::sqrt and so is not constexpr, unlike the rest.
 */
#pragma once

#include <cmath>

namespace platform {

// A 3-component float vector in world or local units. y is up, z is forward.
struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float xValue, float yValue, float zValue) : x(xValue), y(yValue), z(zValue) {}

    static constexpr Vec3 Zero() { return {0.0f, 0.0f, 0.0f}; }
    static constexpr Vec3 One() { return {1.0f, 1.0f, 1.0f}; }
    static constexpr Vec3 Up() { return {0.0f, 1.0f, 0.0f}; }
    static constexpr Vec3 Down() { return {0.0f, -1.0f, 0.0f}; }
    static constexpr Vec3 Forward() { return {0.0f, 0.0f, 1.0f}; }
    static constexpr Vec3 Right() { return {1.0f, 0.0f, 0.0f}; }
    static constexpr Vec3 Uniform(float value) { return {value, value, value}; }

    constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3& operator+=(const Vec3& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr Vec3& operator-=(const Vec3& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr Vec3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    // Compares components exactly, with no tolerance: 0 equals -0, and a vector holding a NaN does
    // not even equal itself.
    constexpr bool operator==(const Vec3& o) const = default;

    constexpr float Dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
    // Order matters: Right().Cross(Up()) is Forward(), and swapping the two flips the sign.
    // Parallel vectors give zero.
    constexpr Vec3 Cross(const Vec3& o) const {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    constexpr Vec3 Scaled(const Vec3& o) const { return {x * o.x, y * o.y, z * o.z}; }
    float Length() const { return std::sqrt(Dot(*this)); }
    // Avoids the square root; compare it with a squared threshold.
    constexpr float LengthSquared() const { return Dot(*this); }
    Vec3 Normalized() const {
        const float length = Length();
        // A vector too short to have a reliable direction gives zero rather than a huge or NaN
        // result, so callers that need a unit vector must check for it. A NaN length fails the
        // test and gives zero too.
        return length > 1e-12f ? *this / length : Zero();
    }
};

constexpr Vec3 operator*(float s, const Vec3& v) {
    return v * s;
}

inline float Distance(const Vec3& a, const Vec3& b) {
    return (a - b).Length();
}

// Linear interpolation; t is clamped to [0, 1].
constexpr Vec3 Lerp(const Vec3& a, const Vec3& b, float t) {
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    // At t = 1 this is a + (b - a), which rounding can leave slightly off b.
    return a + (b - a) * t;
}

// Linear interpolation without clamping t.
constexpr Vec3 LerpUnclamped(const Vec3& a, const Vec3& b, float t) {
    // Extrapolates beyond the ends: from 0 to 10, t = 1.5 gives 15.
    return a + (b - a) * t;
}

// Expects low <= high. A NaN value fails both comparisons and is returned unchanged.
constexpr float Clamp(float value, float low, float high) {
    return value < low ? low : (value > high ? high : value);
}
constexpr float Clamp01(float value) {
    return Clamp(value, 0.0f, 1.0f);
}
constexpr float LerpFloat(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}

}  // namespace platform
