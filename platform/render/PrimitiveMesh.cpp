#include "platform/render/PrimitiveMesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::render {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Round meshes: segments around y and rings per half sphere. Modest, since the software
// renderer pays for every vertex.
constexpr int kSegments = 12;
constexpr int kHalfRings = 3;
// The capsule's caps; its length end to end is 1.
constexpr float kCapsuleRadius = 0.35f;

class Builder {
  public:
    explicit Builder(PrimitiveMesh& mesh) : mesh_(mesh) {}

    std::uint16_t Vertex(const Vec3& position, const Vec3& normal) {
        mesh_.vertices.push_back({position, normal.Normalized()});
        return static_cast<std::uint16_t>(mesh_.vertices.size() - 1);
    }
    // A triangle of three vertices whose normals point outwards; the order is fixed here so
    // that every face is front-facing from outside. The camera space is left-handed (x right,
    // y up, z into the screen), so a counter-clockwise triangle on the screen has a geometric
    // cross product that points away from the viewer.
    void Triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c) {
        const Vec3& pa = mesh_.vertices[a].position;
        const Vec3& pb = mesh_.vertices[b].position;
        const Vec3& pc = mesh_.vertices[c].position;
        const Vec3 cross = (pb - pa).Cross(pc - pa);
        const Vec3 outward =
            mesh_.vertices[a].normal + mesh_.vertices[b].normal + mesh_.vertices[c].normal;
        if (cross.LengthSquared() < 1e-12f)
            return;  // a degenerate triangle (at a pole) draws nothing
        if (cross.Dot(outward) > 0.0f)
            std::swap(b, c);
        mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
    }
    void Quad(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }

  private:
    PrimitiveMesh& mesh_;
};

void BuildCube(Builder& b) {
    const Vec3 axes[3] = {Vec3::Right(), Vec3::Up(), Vec3::Forward()};
    for (int axis = 0; axis < 3; ++axis) {
        const Vec3 u = axes[(axis + 1) % 3] * 0.5f;
        const Vec3 v = axes[(axis + 2) % 3] * 0.5f;
        for (const float sign : {-1.0f, 1.0f}) {
            const Vec3 normal = axes[axis] * sign;
            const Vec3 center = normal * 0.5f;
            b.Quad(b.Vertex(center - u - v, normal), b.Vertex(center + u - v, normal),
                   b.Vertex(center + u + v, normal), b.Vertex(center - u + v, normal));
        }
    }
}

Vec3 Around(float angle, float radius, float y) {
    return {std::cos(angle) * radius, y, std::sin(angle) * radius};
}

// A surface of revolution round y: `rings` profile points (radius, y, normal in the profile
// plane as (outwards, up)), joined ring to ring.
struct ProfilePoint {
    float radius;
    float y;
    float normalOut;
    float normalUp;
};

void BuildRevolution(Builder& b, const std::vector<ProfilePoint>& profile) {
    std::vector<std::uint16_t> previous;
    for (const ProfilePoint& point : profile) {
        std::vector<std::uint16_t> ring;
        for (int s = 0; s <= kSegments; ++s) {
            const float angle = 2.0f * kPi * static_cast<float>(s) / kSegments;
            const Vec3 normal = Around(angle, point.normalOut, point.normalUp);
            ring.push_back(b.Vertex(Around(angle, point.radius, point.y), normal));
        }
        if (!previous.empty()) {
            for (int s = 0; s < kSegments; ++s)
                b.Quad(previous[s], previous[s + 1], ring[s + 1], ring[s]);
        }
        previous = std::move(ring);
    }
}

// A flat disc at height y facing up (+1) or down (-1).
void BuildDisc(Builder& b, float radius, float y, float facing) {
    const Vec3 normal{0.0f, facing, 0.0f};
    const std::uint16_t center = b.Vertex({0.0f, y, 0.0f}, normal);
    std::vector<std::uint16_t> rim;
    for (int s = 0; s <= kSegments; ++s)
        rim.push_back(b.Vertex(Around(2.0f * kPi * s / kSegments, radius, y), normal));
    for (int s = 0; s < kSegments; ++s)
        b.Triangle(center, rim[s], rim[s + 1]);
}

// Half a sphere of `radius` centred at height y, the upper (+1) or lower (-1) half.
void AppendHemisphere(std::vector<ProfilePoint>& profile, float radius, float y, float half) {
    for (int r = 0; r <= kHalfRings; ++r) {
        // From the equator to the pole, or pole to equator for the lower half.
        const int step = half > 0.0f ? r : kHalfRings - r;
        const float latitude = 0.5f * kPi * static_cast<float>(step) / kHalfRings;
        const float out = std::cos(latitude);
        const float up = std::sin(latitude) * half;
        profile.push_back({radius * out, y + radius * up, out, up});
    }
}

void BuildSphere(Builder& b) {
    std::vector<ProfilePoint> profile;
    AppendHemisphere(profile, 0.5f, 0.0f, -1.0f);
    profile.pop_back();  // the equator once
    AppendHemisphere(profile, 0.5f, 0.0f, 1.0f);
    BuildRevolution(b, profile);
}

void BuildCapsule(Builder& b) {
    const float middle = 0.5f - kCapsuleRadius;
    std::vector<ProfilePoint> profile;
    AppendHemisphere(profile, kCapsuleRadius, -middle, -1.0f);
    AppendHemisphere(profile, kCapsuleRadius, middle, 1.0f);
    BuildRevolution(b, profile);
}

void BuildCylinder(Builder& b) {
    BuildRevolution(b, {{0.5f, -0.5f, 1.0f, 0.0f}, {0.5f, 0.5f, 1.0f, 0.0f}});
    BuildDisc(b, 0.5f, 0.5f, 1.0f);
    BuildDisc(b, 0.5f, -0.5f, -1.0f);
}

void BuildCone(Builder& b) {
    // Side normals lean up by the slope: the side rises 1 over a radius of 0.5.
    const float out = 1.0f / std::sqrt(1.25f);
    const float up = 0.5f / std::sqrt(1.25f);
    BuildRevolution(b, {{0.5f, -0.5f, out, up}, {0.0f, 0.5f, out, up}});
    BuildDisc(b, 0.5f, -0.5f, -1.0f);
}

void BuildPlane(Builder& b) {
    const Vec3 up = Vec3::Up();
    b.Quad(b.Vertex({-0.5f, 0.0f, -0.5f}, up), b.Vertex({0.5f, 0.0f, -0.5f}, up),
           b.Vertex({0.5f, 0.0f, 0.5f}, up), b.Vertex({-0.5f, 0.0f, 0.5f}, up));
}

}  // namespace

float PrimitiveMesh::BoundingRadius() const {
    float radius = 0.0f;
    for (const MeshVertex& vertex : vertices)
        radius = std::max(radius, vertex.position.Length());
    return radius;
}

PrimitiveMesh PrimitiveMesh::Build(MeshKind kind) {
    PrimitiveMesh mesh;
    Builder builder(mesh);
    switch (kind) {
        case MeshKind::kCube:
            BuildCube(builder);
            break;
        case MeshKind::kSphere:
            BuildSphere(builder);
            break;
        case MeshKind::kCapsule:
            BuildCapsule(builder);
            break;
        case MeshKind::kCylinder:
            BuildCylinder(builder);
            break;
        case MeshKind::kCone:
            BuildCone(builder);
            break;
        case MeshKind::kPlane:
            BuildPlane(builder);
            break;
    }
    return mesh;
}

}  // namespace platform::render
