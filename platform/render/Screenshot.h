#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// An 8-bit RGBA picture, rows top-down (row 0 is the top of the screen).
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

    bool Empty() const { return width <= 0 || height <= 0; }
    // The pixel at (x, y) from the top-left corner; {0, 0, 0, 0} outside the picture.
    struct Pixel {
        std::uint8_t r = 0, g = 0, b = 0, a = 0;
    };
    Pixel At(int x, int y) const;
};

// Reading back and saving what the current GL framebuffer shows.
class Screenshot {
  public:
    // The lower-left width x height pixels of the bound framebuffer, flipped to top-down rows.
    // Needs a current GL context; sizes below 1 give an empty picture.
    static PixelImage ReadFramebuffer(int width, int height);
    // Writes `image` as a PNG file. Returns an empty text on success, else what failed and where.
    static std::string WritePng(const PixelImage& image, const std::string& path);
    // ReadFramebuffer, then WritePng.
    static std::string Save(int width, int height, const std::string& path);
};

}  // namespace platform
