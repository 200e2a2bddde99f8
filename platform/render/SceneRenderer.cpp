/*
 * Draws a scene in two stages: Walk first goes through the object tree and gathers mesh instances,
 * world labels and canvas elements, then Draw sends them to GL. Meshes go first with the camera's
 * projection, then labels and canvas UI share one quad batch painted on top. The per-frame fields
 * of State carry the camera setup and the gathered lists between these steps, and Draw resets them
 * at its start. Immediate drawing has its own quad batch, flushed separately by FlushImmediate.
 */
#include "platform/render/SceneRenderer.h"

#include "platform/render/GlApi.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <string_view>
#include <vector>

#include "platform/log/Log.h"
#include "platform/render/FontAtlas.h"
#include "platform/render/GlTexture.h"
#include "platform/render/MeshBatch.h"
#include "platform/render/ParticleBurst.h"
#include "platform/render/QuadBatch.h"
#include "platform/render/RenderMath.h"
#include "platform/render/SpriteCache.h"
#include "platform/render/TextBatch.h"
#include "platform/render/UiPass.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/MeshRenderer.h"
#include "platform/ui/ParticleSystem.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"

namespace platform {

using render::Mat4;
using render::MeshInstance;

namespace {

// Canvas values of zero and above are indices from ui.AddCanvas; the negative ones mark places
// where Walk adds no UI element.
constexpr int kOutsideCanvases = -1;
constexpr int kHiddenCanvas = -2;  // below a disabled canvas: its UI is not drawn
// A dim colour for a material that sets none: the lit colour darkened.
constexpr float kDefaultDimFactor = 0.62f;
// World labels are fontSize / 100 world units tall.
constexpr float kLabelWorldUnitsPerFontPixel = 0.01f;
// The shadow under a world label: its offset as a share of the text height, and its opacity.
constexpr float kLabelShadowOffset = 0.07f;
constexpr float kLabelShadowAlpha = 0.45f;
constexpr Color kParticleColor{1.0f, 0.86f, 0.35f, 1.0f};

// A label ready to paint: x and y are pixels from the top left, depth is the distance along the
// camera's forward axis. The Text is borrowed from the scene, so an entry is meaningful only
// during the Draw that made it.
struct WorldLabel {
    const Text* text;
    float x, y, pixelHeight, depth;
};

// Alpha is left alone: (1, 0.5, 0, 1) becomes (0.62, 0.31, 0, 1).
Color Darker(const Color& c) {
    return {c.r * kDefaultDimFactor, c.g * kDefaultDimFactor, c.b * kDefaultDimFactor, c.a};
}

// Absolute values, so that a mirrored (negative) scale still gives a positive bounding radius.
float MaxAbs(const Vec3& v) {
    return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
}

}  // namespace

// Members are initialised in the order declared, and some are built from others: `font` and
// `fontTexture` must stay above `text`, `text` and `sprites` above `ui`, and `immediateQuads`
// above `immediate`.
struct SceneRenderer::State {
    explicit State(const SceneRendererOptions& options)
        : sprites(options.assetsRoot),
          text(font, fontTexture),
          ui(text, sprites),
          immediate(text, immediateQuads),
          towardLight(options.towardLight.Normalized()) {}

    render::MeshBatch meshes;
    render::FontAtlas font;
    render::GlTexture fontTexture;
    render::QuadBatch sceneQuads;
    render::QuadBatch immediateQuads;
    render::SpriteCache sprites;
    render::TextBatch text;
    render::UiPass ui;
    Immediate2D immediate;
    // Empty when the font loaded; otherwise the reason why texts are not drawn.
    std::string fontError;
    Vec3 towardLight;

    // Per frame.
    const Camera* camera = nullptr;
    Mat4 view;
    float focal = 1.0f;  // 1 / tan(fov / 2)
    float tanX = 1.0f;   // the view's half-width and half-height at depth 1
    float tanY = 1.0f;
    float nearPlane = 0.3f;
    float farPlane = 1000.0f;
    float width = 1.0f;
    float height = 1.0f;
    RenderStats stats;
    std::vector<WorldLabel> labels;
    // Scratch list, refilled by ParticleBurst::Compute for each playing effect.
    std::vector<render::ParticleBurst::Particle> particles;

    // Tests a bounding sphere against the view. It may keep a sphere that lies just outside a
    // corner, but does not drop one that reaches into the view.
    bool Visible(const Vec3& worldCenter, float radius) const {
        float w = 0.0f;
        const Vec3 p = view.TransformPoint(worldCenter, w);
        if (p.z + radius < nearPlane || p.z - radius > farPlane)
            return false;
        // Distance outside each side plane through the eye: |x| <= z * tanX, likewise y.
        const float sideX = (std::fabs(p.x) - p.z * tanX) / std::sqrt(1.0f + tanX * tanX);
        const float sideY = (std::fabs(p.y) - p.z * tanY) / std::sqrt(1.0f + tanY * tanY);
        return sideX <= radius && sideY <= radius;
    }

    void AddMesh(const MeshRenderer& renderer, const Transform& transform) {
        const MeshKind kind = renderer.Kind();
        const Vec3 position = transform.Position();
        const Vec3 scale = transform.LossyScale();
        // The largest axis of the scale is applied to the whole radius, so the sphere still covers
        // a mesh that is stretched along one axis.
        if (!Visible(position, meshes.BoundingRadius(kind) * MaxAbs(scale))) {
            ++stats.culled;
            return;
        }
        MeshInstance instance;
        instance.model = render::ModelMatrix(position, transform.Rotation(), scale);
        instance.color = renderer.color;
        bool hasDim = false, hasSteps = false, hasCurve = false;
        instance.rim = {0.0f, 0.0f, 0.0f, 0.0f};
        for (const auto& [name, value] : renderer.ExtraColors()) {
            const std::string_view key = name;
            if (key == "_ColorDim") {
                instance.dim = value;
                hasDim = true;
            } else if (key == "_ColorDimSteps") {
                instance.dimSteps = value;
                hasSteps = true;
            } else if (key == "_ColorDimCurve") {
                instance.dimCurve = value;
                hasCurve = true;
            } else if (key == "_FlatRimColor") {
                instance.rim = value;
            }
        }
        // The defaults wait until the loop is over because the colours may come in any order. The
        // steps and curve colours fall back to the dim colour, so a material that sets just
        // _ColorDim gets that colour for all three.
        if (!hasDim)
            instance.dim = Darker(renderer.color);
        if (!hasSteps)
            instance.dimSteps = instance.dim;
        if (!hasCurve)
            instance.dimCurve = instance.dim;
        meshes.Add(kind, instance);
    }

    void AddParticles(const ParticleSystem& system) {
        const Vec3 origin = system.WorldPosition();
        // The object's index serves as the seed, so effects with different indices that start
        // together do not throw identical bursts.
        render::ParticleBurst::Compute(system.ElapsedSeconds(), system.Id().index, particles);
        for (const auto& particle : particles) {
            const Vec3 position = origin + particle.offset;
            // The size is a sufficient radius, as a unit cube's corners lie about 0.87 from its
            // centre. Particles skipped here are not added to stats.culled.
            if (!(particle.size > 0.0f) || !Visible(position, particle.size))
                continue;
            MeshInstance instance;
            instance.model =
                render::ModelMatrix(position, Quat::Identity(), Vec3::Uniform(particle.size));
            instance.color = kParticleColor;
            // All shades are the same colour and the rim is zero, so no darker shade is set for
            // particles.
            instance.dim = instance.dimSteps = instance.dimCurve = kParticleColor;
            instance.rim = {0.0f, 0.0f, 0.0f, 0.0f};
            meshes.Add(MeshKind::kCube, instance);
            ++stats.particles;
        }
    }

    void AddLabel(const Text& label, const Transform& transform) {
        float w = 0.0f;
        const Vec3 p = view.TransformPoint(transform.Position(), w);
        // Rejecting points at or before the near plane also keeps the divisions by p.z below away
        // from zero, since nearPlane is at least 1e-4.
        if (p.z <= nearPlane || p.z > farPlane)
            return;
        const float worldHeight =
            label.fontSize * kLabelWorldUnitsPerFontPixel * std::fabs(transform.LossyScale().y);
        // Half the screen height covers 1 / focal world units at depth 1. Font size 100 at scale 1
        // is 1 unit tall; at depth 10 with a 60 degree view (focal 1.73) on 1000 pixels, that
        // gives about 87 pixels.
        const float pixelHeight = worldHeight * focal / p.z * height * 0.5f;
        // Text under one pixel tall is dropped, and the negated test drops NaN as well.
        if (!(pixelHeight >= 1.0f))
            return;
        const float x = (p.x / (p.z * tanX) + 1.0f) * 0.5f * width;
        const float y = (1.0f - p.y / (p.z * tanY)) * 0.5f * height;
        // Far off the screen (a generous margin: a long text centred outside may reach in).
        if (x < -width || x > 2.0f * width || y < -pixelHeight || y > height + pixelHeight)
            return;
        labels.push_back({&label, x, y, pixelHeight, p.z});
    }

    // Visits an object and then its children; an inactive object ends the walk for its whole
    // subtree. `canvas` is passed by value, so a canvas found here applies to this object and
    // those below it, but not to its siblings.
    void Walk(const Transform& transform, int canvas) {
        const GameObject& object = transform.Owner();
        if (!object.ActiveInHierarchy())
            return;
        const auto& components = object.Components();
        // Canvases are looked for in a pass of their own, so the components that follow see the
        // right value whatever their order on the object. A nested canvas replaces the outer one,
        // even if the outer one is disabled.
        for (const auto& component : components) {
            if (const auto* found = dynamic_cast<const Canvas*>(component.get()))
                canvas = found->enabled ? ui.AddCanvas(*found) : kHiddenCanvas;
        }
        bool isElement = false;
        for (const auto& component : components) {
            const Component* c = component.get();
            if (const auto* mesh = dynamic_cast<const MeshRenderer*>(c)) {
                if (mesh->enabled && camera != nullptr)
                    AddMesh(*mesh, transform);
            } else if (const auto* label = dynamic_cast<const Text*>(c)) {
                // Text below a canvas, shown or hidden, does not become a world label.
                if (canvas == kOutsideCanvases && label->enabled && !label->text.empty() &&
                    camera != nullptr) {
                    AddLabel(*label, transform);
                }
            } else if (const auto* effect = dynamic_cast<const ParticleSystem*>(c)) {
                if (effect->IsPlaying() && camera != nullptr)
                    AddParticles(*effect);
            } else if (dynamic_cast<const UiRect*>(c) != nullptr) {
                isElement = true;
            }
        }
        // The element is added before the children are visited, so parents reach the UI pass ahead
        // of their children.
        if (isElement && canvas >= 0)
            ui.AddElement(canvas, object);
        for (const Transform* child : transform.Children())
            Walk(*child, canvas);
    }

    // Derives the view values that culling and label placement use. Width and height must already
    // be set for this frame.
    void SetUpCamera(const Camera& main) {
        const Transform& t = main.GetTransform();
        view = render::ViewMatrix(t.Position(), t.Rotation());
        // The clamp keeps the tangent finite and above zero, as a field of view of 0 or 180
        // degrees would not.
        const float fov = std::clamp(main.fieldOfView, 0.01f, 179.0f);
        focal = 1.0f / std::tan(fov * std::numbers::pi_v<float> / 360.0f);
        tanY = 1.0f / focal;
        // At 60 degrees on 1600 x 800 pixels, tanY is about 0.58 and tanX about 1.15.
        tanX = tanY * width / height;
        nearPlane = std::max(main.nearClipPlane, 1e-4f);
        // The far plane is kept beyond the near one, because PerspectiveMatrix divides by their
        // difference.
        farPlane = std::max(main.farClipPlane, nearPlane * 1.001f);
    }
};

SceneRenderer::SceneRenderer(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defined here, where State is a complete type, because destroying the unique_ptr needs its full
// definition.
SceneRenderer::~SceneRenderer() = default;

// A batch that fails to initialise ends creation with an error and no renderer. A font problem
// does not: the renderer is still made and the reason is kept in fontError.
SceneRenderer::CreateResult SceneRenderer::Create(const SceneRendererOptions& options) {
    CreateResult result;
    auto state = std::make_unique<State>(options);
    // All three batches are initialised before the loop starts; the first error in this order is
    // the one reported.
    for (const std::string& error :
         {state->meshes.Init(options.gles), state->sceneQuads.Init(options.gles),
          state->immediateQuads.Init(options.gles)}) {
        if (!error.empty()) {
            result.error = "renderer: " + error;
            return result;
        }
    }
    std::string fontPath = options.fontPath;
    if (fontPath.empty()) {
        std::string searched;
        fontPath = render::FontAtlas::FindDefaultFont(&searched);
        if (fontPath.empty()) {
            state->fontError = "renderer: no font for texts: looked for " + searched +
                               " (install the fonts-dejavu-core package); texts are not drawn";
        }
    }
    if (!fontPath.empty()) {
        const std::string error = state->font.Load(fontPath);
        if (!error.empty())
            state->fontError = "renderer: " + error + "; texts are not drawn";
    }
    if (state->fontError.empty()) {
        state->fontTexture.Upload(render::GlTexture::Format::kAlpha8, state->font.Width(),
                                  state->font.Height(), state->font.Pixels().data());
    } else {
        Log::Error("{}", state->fontError);
        // Solid rectangles still sample a covered texel.
        const std::uint8_t covered = 255;
        state->fontTexture.Upload(render::GlTexture::Format::kAlpha8, 1, 1, &covered);
    }
    result.renderer.reset(new SceneRenderer(std::move(state)));
    return result;
}

RenderStats SceneRenderer::Draw(const Scene& scene, int pixelWidth, int pixelHeight) {
    const auto start = std::chrono::steady_clock::now();
    State& s = *state_;
    s.stats = RenderStats{};
    // At least 1, so that the aspect ratio and the projections to pixels do not divide by zero
    // when the window is minimised.
    s.width = static_cast<float>(std::max(pixelWidth, 1));
    s.height = static_cast<float>(std::max(pixelHeight, 1));
    // Without a camera, the background is black and meshes, particles and labels are skipped, but
    // canvases are still drawn.
    s.camera = Camera::Main(scene);
    s.labels.clear();
    s.ui.Clear();
    s.meshes.Clear();
    if (s.camera != nullptr)
        s.SetUpCamera(*s.camera);

    glViewport(0, 0, pixelWidth, pixelHeight);
    // glClear obeys both the scissor box and the depth mask, so earlier GL state could otherwise
    // leave part of the last frame or its depth values in place.
    glDisable(GL_SCISSOR_TEST);
    const Color background = s.camera != nullptr ? s.camera->backgroundColor : Color::Black();
    glClearColor(background.r, background.g, background.b, 1.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    for (const Transform* root : scene.Roots())
        s.Walk(*root, kOutsideCanvases);

    s.stats.instances = static_cast<int>(s.meshes.InstanceCount());
    std::chrono::steady_clock::duration inGl{};
    if (s.camera != nullptr) {
        // The field of view is clamped exactly as in SetUpCamera, so that what is culled and what
        // is projected agree.
        const Mat4 projection =
            render::PerspectiveMatrix(std::clamp(s.camera->fieldOfView, 0.01f, 179.0f),
                                      s.width / s.height, s.nearPlane, s.farPlane);
        const Vec3 eye = s.camera->GetTransform().Position();
        const auto glStart = std::chrono::steady_clock::now();
        s.stats.drawCalls += s.meshes.Draw(projection * s.view, {s.towardLight, eye});
        inGl += std::chrono::steady_clock::now() - glStart;
    }

    // Far labels first, so nearer ones are painted over them.
    std::stable_sort(s.labels.begin(), s.labels.end(),
                     [](const WorldLabel& a, const WorldLabel& b) { return a.depth > b.depth; });
    // Each label over a soft dark copy a little down and right, so that light text stays
    // readable over light ground and dark text over a dark sky alike.
    for (const WorldLabel& label : s.labels) {
        const Color& color = label.text->color;
        // At least one pixel, so small text keeps a visible shadow: 50 pixels tall gives 3.5, 10
        // pixels tall gives 1.
        const float offset = std::max(1.0f, label.pixelHeight * kLabelShadowOffset);
        const Color shadow{0.0f, 0.0f, 0.0f, color.a * kLabelShadowAlpha};
        s.text.AddText(s.sceneQuads, label.text->text, label.x + offset, label.y + offset,
                       label.pixelHeight, shadow, render::TextAlign::kCenter);
        s.text.AddText(s.sceneQuads, label.text->text, label.x, label.y, label.pixelHeight, color,
                       render::TextAlign::kCenter);
    }
    s.stats.labels = static_cast<int>(s.labels.size());
    // Canvas UI goes into the same batch after the labels, and the batch keeps its order, so the
    // UI covers them.
    s.stats.uiElements = s.ui.Draw(s.sceneQuads, s.width, s.height);
    const auto flushStart = std::chrono::steady_clock::now();
    s.stats.drawCalls += s.sceneQuads.Flush(pixelWidth, pixelHeight);
    inGl += std::chrono::steady_clock::now() - flushStart;
    // Covers the mesh draw and the quad flush; the clear and the gathering of quads count only
    // towards cpuMicroseconds.
    s.stats.glMicroseconds = std::chrono::duration_cast<std::chrono::microseconds>(inGl).count();

    s.stats.cpuMicroseconds = std::chrono::duration_cast<std::chrono::microseconds>(
                                  std::chrono::steady_clock::now() - start)
                                  .count();
    return s.stats;
}

Immediate2D& SceneRenderer::Immediate() {
    return state_->immediate;
}

// Draws what has collected in the immediate batch over the current picture, without clearing it.
// These draw calls are returned here and are not part of RenderStats.
int SceneRenderer::FlushImmediate(int pixelWidth, int pixelHeight) {
    glViewport(0, 0, pixelWidth, pixelHeight);
    return state_->immediateQuads.Flush(pixelWidth, pixelHeight);
}

const std::string& SceneRenderer::FontError() const {
    return state_->fontError;
}

}  // namespace platform
