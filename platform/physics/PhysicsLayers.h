#pragma once

#include <cstdint>

namespace platform {

// Objects carry a layer 0..31 (GameObject::Layer); ray casts take a mask with one bit per layer.

// Layer of objects that ray casts with the default mask pass through.
inline constexpr int kIgnoreRaycastLayer = 2;

// The bit of one layer in a layer mask; `layer` must be 0..31.
constexpr std::uint32_t LayerBit(int layer) {
    return std::uint32_t{1} << layer;
}

inline constexpr std::uint32_t kAllLayersMask = 0xFFFF'FFFFu;
// Every layer except kIgnoreRaycastLayer.
inline constexpr std::uint32_t kDefaultRaycastMask = ~LayerBit(kIgnoreRaycastLayer);

}  // namespace platform
