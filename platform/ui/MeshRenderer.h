#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/math/Color.h"
#include "platform/scene/Component.h"

namespace platform {

enum class MeshKind { kCube, kSphere, kCapsule, kCylinder, kPlane, kCone };

// Draws a primitive mesh at its object's transform with its own material instance: a set of
// named colour properties that belongs to this renderer alone, so changing it never changes
// another renderer, not even one instanced from the same prefab.
class MeshRenderer : public Component {
  public:
    // The main colour property, the one the `color` field holds.
    static constexpr std::string_view kMainColor = "_Color";

    // "cube", "sphere", "capsule", "cylinder", "cone" or "plane" (unit size, centred on the
    // object, round ones along y; the cone's tip is at +y; the plane is 1 x 1 unit in x and z,
    // facing +y). Other names draw as a cube: HasKnownMesh.
    std::string mesh = "cube";
    // The "_Color" property itself: SetColor("_Color", c) writes it, GetColor reads it.
    Color color = Color::White();
    bool enabled = true;

    template <class D>
    static void Describe(D& d) {
        d.Field("mesh", &MeshRenderer::mesh);
        d.Field("color", &MeshRenderer::color);
        d.Field("enabled", &MeshRenderer::enabled);
    }

    static std::optional<MeshKind> MeshKindFromName(std::string_view name);
    MeshKind Kind() const { return MeshKindFromName(mesh).value_or(MeshKind::kCube); }
    bool HasKnownMesh() const { return MeshKindFromName(mesh).has_value(); }

    void SetColor(std::string_view name, const Color& value);
    // A property that was never set reads white, the neutral tint.
    Color GetColor(std::string_view name) const;
    bool HasColor(std::string_view name) const;
    // The named properties other than "_Color", in the order they were first set.
    const std::vector<std::pair<std::string, Color>>& ExtraColors() const { return colors_; }

  private:
    std::vector<std::pair<std::string, Color>> colors_;
};

}  // namespace platform
