#pragma once

#include <vector>

namespace platform {
class Canvas;
class GameObject;
class Image;
class UiRect;
struct ScreenRect;
}  // namespace platform

namespace platform::render {

class QuadBatch;
class SpriteCache;
class TextBatch;

// The screen-space UI of one frame: the scene walk hands over every shown canvas and, for each,
// its elements in tree order; Draw then paints the canvases by sortingOrder (equal orders in
// tree order, later above), each element's Image and then its Text, placed with UiLayout.
class UiPass {
  public:
    UiPass(TextBatch& text, SpriteCache& sprites) : text_(text), sprites_(sprites) {}

    void Clear();
    // Starts a canvas met in the walk; returns its index for AddElement.
    int AddCanvas(const Canvas& canvas);
    // An active object whose nearest canvas is the one `canvasIndex` names.
    void AddElement(int canvasIndex, const GameObject& element);

    // Paints into `batch` on a screen of width x height pixels; returns the number of images
    // and texts drawn.
    int Draw(QuadBatch& batch, float width, float height);

    // The triangles of an Image filled `amount` by `method` ("horizontal", "vertical",
    // "radial"; others as "horizontal") inside `rect`, with texture coordinates of the whole
    // rect mapped to [u0, u1] x [v0, v1]. Appended as (x, y, u, v) triples of points.
    struct FillPoint {
        float x, y, u, v;
    };
    static void FillTriangles(const ScreenRect& rect, float amount, const char* method,
                              std::vector<FillPoint>& out);

  private:
    struct CanvasEntry {
        const Canvas* canvas;
        int treeIndex;
        std::vector<const GameObject*> elements;
    };
    void DrawImage(QuadBatch& batch, const Image& image, const ScreenRect& rect);

    TextBatch& text_;
    SpriteCache& sprites_;
    std::vector<CanvasEntry> canvases_;
    std::vector<const CanvasEntry*> order_;
    std::vector<FillPoint> fill_;
};

}  // namespace platform::render
