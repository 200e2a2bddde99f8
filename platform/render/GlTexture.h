#pragma once

#include <cstdint>

namespace platform::render {

// A 2D GL texture owned by this object, linear filtered and clamped at the edges. Needs a
// current GL context for its life.
class GlTexture {
  public:
    enum class Format { kAlpha8, kRgba8 };  // kAlpha8 is one red channel (GL_R8)

    GlTexture() = default;
    ~GlTexture();
    GlTexture(const GlTexture&) = delete;
    GlTexture& operator=(const GlTexture&) = delete;
    GlTexture(GlTexture&& other) noexcept;
    GlTexture& operator=(GlTexture&& other) noexcept;

    // Uploads width x height pixels, rows top-down; replaces what was there.
    void Upload(Format format, int width, int height, const std::uint8_t* pixels);
    unsigned Id() const { return texture_; }
    bool Ok() const { return texture_ != 0; }
    int Width() const { return width_; }
    int Height() const { return height_; }

  private:
    void Release();
    unsigned texture_ = 0;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace platform::render
