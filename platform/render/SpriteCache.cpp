/*
 * Loads sprite textures on demand and remembers each outcome, good or bad, under the sprite's
 * name. Get looks in the map first; on a miss it resolves the name against the root folder,
 * decodes the file and uploads it. The cache owns the textures, so the returned pointers are valid
 * only while it lives.
 */
#include "platform/render/SpriteCache.h"

#include <stb_image.h>

#include <system_error>

#include "platform/assets/AssetPath.h"
#include "platform/log/Log.h"

namespace platform::render {

SpriteCache::SpriteCache(const std::filesystem::path& assetsRoot) {
    std::error_code error;
    // The error_code overload reports a missing folder without throwing; the root is then cleared,
    // and Get treats it like one never given.
    if (!assetsRoot.empty())
        root_ = std::filesystem::canonical(assetsRoot, error);
    if (error)
        root_.clear();
}

const GlTexture* SpriteCache::Get(const std::string& sprite) {
    const auto found = textures_.find(sprite);
    if (found != textures_.end())
        return found->second.get();
    // The null entry is inserted before loading, so each early return below leaves it behind as
    // the record of failure. Later calls find it and neither touch the disk nor log again.
    std::unique_ptr<GlTexture>& slot = textures_[sprite];
    if (root_.empty()) {
        Log::Error("sprite {}: no assets folder to load it from; drawn as a plain rectangle",
                   sprite);
        return nullptr;
    }
    const AssetPath path = AssetPath::Resolve(root_, sprite);
    if (!path.Ok()) {
        Log::Error("sprite {}: {}; drawn as a plain rectangle", sprite, path.message);
        return nullptr;
    }
    int width = 0, height = 0, channels = 0;
    // The final 4 makes stb expand whatever the file holds to RGBA, matching the kRgba8 upload;
    // `channels` still receives the file's own count.
    stbi_uc* pixels = stbi_load(path.file.string().c_str(), &width, &height, &channels, 4);
    if (pixels == nullptr) {
        Log::Error("sprite {}: not a picture stb_image reads ({}); drawn as a plain rectangle",
                   sprite, stbi_failure_reason());
        return nullptr;
    }
    slot = std::make_unique<GlTexture>();
    slot->Upload(GlTexture::Format::kRgba8, width, height, pixels);
    stbi_image_free(pixels);
    return slot.get();
}

}  // namespace platform::render
