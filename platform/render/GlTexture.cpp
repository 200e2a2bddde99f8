/*
 * Manages one 2D texture name through upload, move and deletion. Upload creates the name on first
 * use and later refills the same one, so its id stays stable, while moves hand the name over and
 * leave zero behind.
 */
#include "platform/render/GlTexture.h"

#include "platform/render/GlApi.h"

#include <utility>

namespace platform::render {

GlTexture::~GlTexture() {
    Release();
}

GlTexture::GlTexture(GlTexture&& other) noexcept
    : texture_(std::exchange(other.texture_, 0)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)) {}

GlTexture& GlTexture::operator=(GlTexture&& other) noexcept {
    // Without this test, moving a texture onto itself would delete the name it is about to keep.
    if (this != &other) {
        Release();
        texture_ = std::exchange(other.texture_, 0);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
    }
    return *this;
}

void GlTexture::Release() {
    if (texture_ != 0)
        glDeleteTextures(1, &texture_);
    texture_ = 0;
}

void GlTexture::Upload(Format format, int width, int height, const std::uint8_t* pixels) {
    if (texture_ == 0)
        glGenTextures(1, &texture_);
    width_ = width;
    height_ = height;
    glBindTexture(GL_TEXTURE_2D, texture_);
    // GL expects rows padded to 4 bytes by default; a one-channel picture 5 pixels wide would then
    // be read 8 bytes per row and come out skewed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (format == Format::kAlpha8)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace platform::render
