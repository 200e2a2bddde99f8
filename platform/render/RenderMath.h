#pragma once

#include <cmath>
#include <numbers>

#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"

namespace platform::render {

// A 4 x 4 float matrix, column-major as GL takes it: m[column * 4 + row].
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    Mat4 operator*(const Mat4& o) const {
        Mat4 r;
        for (int column = 0; column < 4; ++column) {
            for (int row = 0; row < 4; ++row) {
                float sum = 0.0f;
                for (int k = 0; k < 4; ++k)
                    sum += m[k * 4 + row] * o.m[column * 4 + k];
                r.m[column * 4 + row] = sum;
            }
        }
        return r;
    }
    // (x, y, z, 1) through the matrix; `w` receives the fourth component.
    Vec3 TransformPoint(const Vec3& p, float& w) const {
        w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
        return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
    }
};

// Translation * rotation * scale, the placement of an object in the world.
inline Mat4 ModelMatrix(const Vec3& position, const Quat& rotation, const Vec3& scale) {
    const Vec3 right = rotation.Rotate(Vec3::Right()) * scale.x;
    const Vec3 up = rotation.Rotate(Vec3::Up()) * scale.y;
    const Vec3 forward = rotation.Rotate(Vec3::Forward()) * scale.z;
    Mat4 r;
    r.m[0] = right.x, r.m[1] = right.y, r.m[2] = right.z, r.m[3] = 0;
    r.m[4] = up.x, r.m[5] = up.y, r.m[6] = up.z, r.m[7] = 0;
    r.m[8] = forward.x, r.m[9] = forward.y, r.m[10] = forward.z, r.m[11] = 0;
    r.m[12] = position.x, r.m[13] = position.y, r.m[14] = position.z, r.m[15] = 1;
    return r;
}

// World to the camera's space: +x right, +y up, +z forward (the view direction).
inline Mat4 ViewMatrix(const Vec3& cameraPosition, const Quat& cameraRotation) {
    const Vec3 right = cameraRotation.Rotate(Vec3::Right());
    const Vec3 up = cameraRotation.Rotate(Vec3::Up());
    const Vec3 forward = cameraRotation.Rotate(Vec3::Forward());
    Mat4 r;
    r.m[0] = right.x, r.m[4] = right.y, r.m[8] = right.z;
    r.m[1] = up.x, r.m[5] = up.y, r.m[9] = up.z;
    r.m[2] = forward.x, r.m[6] = forward.y, r.m[10] = forward.z;
    r.m[3] = 0, r.m[7] = 0, r.m[11] = 0;
    r.m[12] = -right.Dot(cameraPosition);
    r.m[13] = -up.Dot(cameraPosition);
    r.m[14] = -forward.Dot(cameraPosition);
    r.m[15] = 1;
    return r;
}

// Camera space (looking along +z) to GL clip space; depth maps near -> -1, far -> +1.
inline Mat4 PerspectiveMatrix(float verticalFovDegrees, float aspect, float nearPlane,
                              float farPlane) {
    const float f = 1.0f / std::tan(verticalFovDegrees * std::numbers::pi_v<float> / 360.0f);
    Mat4 r;
    r.m[0] = f / aspect;
    r.m[5] = f;
    r.m[10] = (farPlane + nearPlane) / (farPlane - nearPlane);
    r.m[11] = 1.0f;
    r.m[14] = -2.0f * farPlane * nearPlane / (farPlane - nearPlane);
    r.m[15] = 0.0f;
    return r;
}

}  // namespace platform::render
