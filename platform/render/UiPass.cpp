/*
 * Collects a frame's canvases and their elements, then paints them in sorting order into a
 * QuadBatch. The calls go Clear, then AddCanvas and AddElement during the scene walk, then Draw.
 * Only pointers are kept, so the scene objects must stay alive and in place until Draw returns.
 * Images become triangles through FillTriangles, whether they carry a sprite or a plain colour,
 * while labels go to TextBatch. Both kinds share one batch, so paint order is the order of the
 * calls.
 */
#include "platform/render/UiPass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/render/FontAtlas.h"
#include "platform/render/GlTexture.h"
#include "platform/render/QuadBatch.h"
#include "platform/render/SpriteCache.h"
#include "platform/render/TextBatch.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiRect.h"

namespace platform::render {
namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
// Fan steps in a full circle; a partial fill uses the share of them below its end angle.
constexpr int kRadialSegments = 64;

}  // namespace

void UiPass::Clear() {
    // Keep the element lists' storage for the next frame.
    for (CanvasEntry& entry : canvases_)
        entry.elements.clear();
    canvases_.clear();
}

int UiPass::AddCanvas(const Canvas& canvas) {
    const int index = static_cast<int>(canvases_.size());
    canvases_.push_back({&canvas, index, {}});
    return index;
}

// The index must come from an AddCanvas since the last Clear; it is not range-checked.
void UiPass::AddElement(int canvasIndex, const GameObject& element) {
    canvases_[static_cast<std::size_t>(canvasIndex)].elements.push_back(&element);
}

void UiPass::FillTriangles(const ScreenRect& rect, float amount, const char* method,
                           std::vector<FillPoint>& out) {
    // Also stops NaN, and keeps the divisions by width and height in `point` away from zero.
    if (!(amount > 0.0f) || !(rect.width > 0.0f) || !(rect.height > 0.0f))
        return;
    amount = std::min(amount, 1.0f);
    // Texture coordinates are relative to the whole rect, not the filled part, so a partial fill
    // crops the picture instead of squeezing it.
    auto point = [&](float x, float y) {
        return FillPoint{x, y, (x - rect.x) / rect.width, (y - rect.y) / rect.height};
    };
    auto quad = [&](float x0, float y0, float x1, float y1) {
        out.insert(out.end(), {point(x0, y0), point(x0, y1), point(x1, y1), point(x0, y0),
                               point(x1, y1), point(x1, y0)});
    };
    const float right = rect.x + rect.width;
    const float bottom = rect.y + rect.height;
    if (std::strcmp(method, "vertical") == 0) {
        // Grows upward from the bottom edge: with y 10, height 100 and amount 0.25 it covers y 85
        // to 110.
        quad(rect.x, bottom - rect.height * amount, right, bottom);
        return;
    }
    // A full radial fill covers the entire rect, so it takes this branch as well and needs two
    // triangles instead of a fan.
    if (std::strcmp(method, "radial") != 0 || amount >= 1.0f) {
        quad(rect.x, rect.y, rect.x + rect.width * amount, bottom);
        return;
    }
    // Clockwise from the top, as a fan round the centre out to the rect's edge. The corners'
    // angles are among the fan's, so the filled part keeps its square corners.
    const float halfWidth = rect.width * 0.5f;
    const float halfHeight = rect.height * 0.5f;
    const float centerX = rect.x + halfWidth;
    const float centerY = rect.y + halfHeight;
    const float end = amount * kTwoPi;
    // Angle from straight up to the top-right corner, which is why the width comes first. A square
    // gives pi/4; a 200 x 100 rect gives atan2(100, 50), about 63 degrees. The other three corners
    // follow by symmetry.
    const float corner = std::atan2(halfWidth, halfHeight);
    std::vector<float> angles;
    for (int i = 0; i <= kRadialSegments; ++i) {
        const float angle = kTwoPi * static_cast<float>(i) / kRadialSegments;
        // Stops short of `end`, which is added once below so that the fill finishes exactly there
        // and not at the nearest step.
        if (angle >= end)
            break;
        angles.push_back(angle);
    }
    for (const float c : {corner, std::numbers::pi_v<float> - corner,
                          std::numbers::pi_v<float> + corner, kTwoPi - corner}) {
        if (c < end)
            angles.push_back(c);
    }
    angles.push_back(end);
    // Corners were appended after the regular steps, and the fan needs neighbouring angles side by
    // side.
    std::sort(angles.begin(), angles.end());
    auto edge = [&](float angle) {
        // Screen y grows downwards: the top is -y.
        const float dx = std::sin(angle);
        const float dy = -std::cos(angle);
        // Distance along the ray to the vertical and the horizontal sides; the nearer one is where
        // it leaves the rect. A ray almost parallel to a side gets a huge distance, so the other
        // side wins and nothing is divided by zero.
        const float tx = std::fabs(dx) > 1e-6f ? halfWidth / std::fabs(dx) : 1e30f;
        const float ty = std::fabs(dy) > 1e-6f ? halfHeight / std::fabs(dy) : 1e30f;
        const float t = std::min(tx, ty);
        return point(centerX + dx * t, centerY + dy * t);
    };
    const FillPoint center = point(centerX, centerY);
    for (std::size_t i = 0; i + 1 < angles.size(); ++i) {
        // A corner can coincide with a regular step, giving a triangle without area. On a square
        // filled to 0.25, the corner at pi/4 equals step 8, so 17 intervals leave 16 triangles.
        if (angles[i + 1] - angles[i] < 1e-6f)
            continue;
        out.insert(out.end(), {center, edge(angles[i]), edge(angles[i + 1])});
    }
}

// The fill is worked out before the sprite is looked up, so an image filled to zero does not
// trigger a load.
void UiPass::DrawImage(QuadBatch& batch, const Image& image, const ScreenRect& rect) {
    fill_.clear();
    FillTriangles(rect, image.FillAmount(), image.fillMethod.c_str(), fill_);
    if (fill_.empty())
        return;
    const GlTexture* texture = image.sprite.empty() ? nullptr : sprites_.Get(image.sprite);
    if (texture != nullptr) {
        batch.SetTexture(*texture, false);
        for (std::size_t i = 0; i + 2 < fill_.size(); i += 3) {
            const FillPoint& a = fill_[i];
            const FillPoint& b = fill_[i + 1];
            const FillPoint& c = fill_[i + 2];
            batch.AddTriangle({a.x, a.y, a.u, a.v}, {b.x, b.y, b.u, b.v}, {c.x, c.y, c.u, c.v},
                              image.color);
        }
        return;
    }
    // A plain rectangle: every point samples the atlas's covered block.
    text_.SelectAtlas(batch);
    const auto [u, v] = text_.SolidTexel();
    for (std::size_t i = 0; i + 2 < fill_.size(); i += 3) {
        batch.AddTriangle({fill_[i].x, fill_[i].y, u, v}, {fill_[i + 1].x, fill_[i + 1].y, u, v},
                          {fill_[i + 2].x, fill_[i + 2].y, u, v}, image.color);
    }
}

int UiPass::Draw(QuadBatch& batch, float width, float height) {
    order_.clear();
    for (const CanvasEntry& entry : canvases_)
        order_.push_back(&entry);
    // Stable, so equal sorting orders keep the order of the walk. Pointers are sorted rather than
    // the entries, which leaves the indices given out by AddCanvas valid.
    std::stable_sort(order_.begin(), order_.end(), [](const CanvasEntry* a, const CanvasEntry* b) {
        return a->canvas->sortingOrder < b->canvas->sortingOrder;
    });
    int drawn = 0;
    for (const CanvasEntry* entry : order_) {
        for (const GameObject* element : entry->elements) {
            const UiRect* rect = element->GetComponent<UiRect>();
            if (rect == nullptr)
                continue;
            const ScreenRect placed = UiLayout::Place(*rect, width, height);
            if (const Image* image = element->GetComponent<Image>(); image && image->enabled) {
                DrawImage(batch, *image, placed);
                ++drawn;
            }
            if (const Text* label = element->GetComponent<Text>();
                label && label->enabled && !label->text.empty()) {
                // The font size is scaled for the screen just as the rect was, and the rect's
                // centre serves as anchor because AddText centres across and, by default, down.
                const float scale = UiLayout::Scale(*rect, width, height);
                text_.AddText(batch, label->text, placed.x + placed.width * 0.5f,
                              placed.y + placed.height * 0.5f, label->fontSize * scale,
                              label->color, TextAlign::kCenter);
                ++drawn;
            }
        }
    }
    return drawn;
}

}  // namespace platform::render
