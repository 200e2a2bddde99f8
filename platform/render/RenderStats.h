#pragma once

#include <cstdint>

namespace platform {

// What one SceneRenderer::Draw did, for the overlay and the benchmarks.
struct RenderStats {
    int drawCalls = 0;
    int instances = 0;                 // meshes and particles drawn (after culling)
    int culled = 0;                    // meshes outside the camera's view, not sent to GL
    int labels = 0;                    // world texts
    int uiElements = 0;                // images and texts of canvases
    int particles = 0;                 // of the instances, particles of playing effects
    std::int64_t cpuMicroseconds = 0;  // wall time spent inside Draw
    // Of that, the time inside the GL calls that draw (with a software GL driver this includes
    // its vertex processing); the rest is the scene walk and the batching.
    std::int64_t glMicroseconds = 0;
};

}  // namespace platform
