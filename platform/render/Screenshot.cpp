/*
 * Copies the bound framebuffer into a top-down RGBA picture and writes pictures out as PNG files.
 * ReadFramebuffer reports a bad size as an empty picture, which WritePng turns into an error text,
 * so Save can chain the two without a check between them. Reading happens at the moment of the
 * call, so it has to come after the frame is drawn.
 */
#include "platform/render/Screenshot.h"

#include <fmt/format.h>
#include <stb_image_write.h>
#include "platform/render/GlApi.h"

#include <cstring>

namespace platform {

PixelImage::Pixel PixelImage::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return {};
    // Four bytes per pixel, row by row: in a picture 4 wide, (1, 2) starts at byte (2 * 4 + 1) * 4
    // = 36.
    const std::size_t offset = (static_cast<std::size_t>(y) * width + x) * 4;
    return {rgba[offset], rgba[offset + 1], rgba[offset + 2], rgba[offset + 3]};
}

PixelImage Screenshot::ReadFramebuffer(int width, int height) {
    PixelImage image;
    if (width <= 0 || height <= 0)
        return image;
    image.width = width;
    image.height = height;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> bottomUp(rowBytes * height);
    // Rows must be packed without gaps, because the copy below steps by exactly rowBytes. An
    // alignment of 8 left by other code would pad a 3-pixel row from 12 to 16 bytes and overrun
    // the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    image.rgba.resize(bottomUp.size());
    // GL's rows start at the bottom of the screen; pictures start at the top.
    for (int row = 0; row < height; ++row)
        std::memcpy(image.rgba.data() + row * rowBytes,
                    bottomUp.data() + (height - 1 - row) * rowBytes, rowBytes);
    return image;
}

std::string Screenshot::WritePng(const PixelImage& image, const std::string& path) {
    if (image.Empty())
        return fmt::format("screenshot {}: the picture is empty", path);
    // stb gets a bare pointer and trusts the sizes, so a buffer shorter than they claim would be
    // read past its end.
    if (image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        return fmt::format("screenshot {}: {} bytes do not make a {} x {} RGBA picture", path,
                           image.rgba.size(), image.width, image.height);
    const int ok = stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(),
                                  image.width * 4);
    if (ok == 0)
        return fmt::format("screenshot {}: the file could not be written", path);
    return {};
}

std::string Screenshot::Save(int width, int height, const std::string& path) {
    return WritePng(ReadFramebuffer(width, height), path);
}

}  // namespace platform
