#pragma once

namespace platform {

// A width and a height, in pixels or points as the function returning it says.
struct WindowExtent {
    int width = 0;
    int height = 0;
};

}  // namespace platform
