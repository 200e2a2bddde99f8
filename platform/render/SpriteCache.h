#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/render/GlTexture.h"

namespace platform::render {

// Pictures of Image sprites, loaded with stb_image from the assets folder on first use and
// kept. A sprite that cannot be loaded (missing, outside the folder, not a picture) is logged
// once and reads as null from then on, so the image draws as a plain rectangle.
class SpriteCache {
  public:
    // An empty or missing folder makes every sprite fail (once each, with a message).
    explicit SpriteCache(const std::filesystem::path& assetsRoot);

    // The texture of the asset path `sprite` (e.g. "Sprites/Coin.png"), or null.
    const GlTexture* Get(const std::string& sprite);
    std::size_t Size() const { return textures_.size(); }

  private:
    std::filesystem::path root_;  // canonical, or empty when unusable
    std::unordered_map<std::string, std::unique_ptr<GlTexture>> textures_;  // null: failed
};

}  // namespace platform::render
