/*
 * Resolves mesh names and stores this renderer's colours by name. The main colour lives in its own
 * field and the others in a vector searched linearly, so each colour method tests for kMainColor
 * first and that name never enters the vector.
 */
#include "platform/ui/MeshRenderer.h"

#include <array>

namespace platform {

std::optional<MeshKind> MeshRenderer::MeshKindFromName(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, MeshKind>, 6> kNames{{
        {"cube", MeshKind::kCube},
        {"sphere", MeshKind::kSphere},
        {"capsule", MeshKind::kCapsule},
        {"cylinder", MeshKind::kCylinder},
        {"plane", MeshKind::kPlane},
        {"cone", MeshKind::kCone},
    }};
    // The match is exact and case-sensitive: "Cube" gives nullopt, which Kind() turns into a cube.
    for (const auto& [text, kind] : kNames) {
        if (text == name)
            return kind;
    }
    return std::nullopt;
}

void MeshRenderer::SetColor(std::string_view name, const Color& value) {
    if (name == kMainColor) {
        color = value;
        return;
    }
    // Overwriting in place keeps each name unique and at the position where it was first set.
    for (auto& [key, stored] : colors_) {
        if (key == name) {
            stored = value;
            return;
        }
    }
    colors_.emplace_back(std::string(name), value);
}

Color MeshRenderer::GetColor(std::string_view name) const {
    if (name == kMainColor)
        return color;
    for (const auto& [key, stored] : colors_) {
        if (key == name)
            return stored;
    }
    return Color::White();
}

bool MeshRenderer::HasColor(std::string_view name) const {
    if (name == kMainColor)
        return true;
    for (const auto& entry : colors_) {
        if (entry.first == name)
            return true;
    }
    return false;
}

}  // namespace platform
