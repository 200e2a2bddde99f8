/*
 * Checks the UI components by themselves or in small scenes built in code: what an image, a mesh
 * renderer, an animator and a particle system report after their fields and setters are used. Only
 * the particle test needs a Runtime, which moves time on in fixed steps. The hit tests at the end
 * build canvases and rects under one HUD and ask UiSystem what lies under a point. They flip flags
 * on the same objects as they go, so the order of the steps within a test matters.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <type_traits>

#include "platform/loop/Runtime.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/MeshRenderer.h"
#include "platform/ui/ParticleSystem.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"

namespace platform {
namespace {

// NaN compares false with both bounds, so an ordinary clamp would let it through; it needs the
// case of its own that is checked here.
TEST(UiImage, FillAmountIsClampedAndNanBecomesZero) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const struct {
        float in;
        float out;
    } cases[] = {{0.25f, 0.25f}, {-0.5f, 0.0f}, {1.7f, 1.0f},
                 {kInf, 1.0f},   {-kInf, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    Scene scene;
    Image& image = scene.CreateObject("bar").AddComponent<Image>();
    for (const auto& c : cases) {
        image.SetFillAmount(c.in);
        EXPECT_EQ(image.FillAmount(), c.out) << "input " << c.in;
    }
}

// The asset loader writes fields before Created, straight through the member pointer.
struct FieldWriter {
    // Plays the loader's part: Image::Describe calls Field for the fields it describes, and the
    // value goes into those that are floats, past SetFillAmount and its clamp.
    float value;
    template <class T>
    void Field(const char*, T Image::*member) {
        // Has to be constexpr, as the branch is compiled for each field type and a float can't be
        // assigned to every one of them.
        if constexpr (std::is_same_v<T, float>)
            image->*member = value;
    }
    Image* image;
};

// Builds by hand the prefab a loader would make: the first function creates the component and the
// second fills in its fields. The 3.0 gets in unclamped, so the 1.0 read at the end shows that
// creation corrects it.
TEST(UiImage, LoadedFillAmountIsClampedOnCreation) {
    Prefab prefab;
    PrefabObject object;
    object.name = "bar";
    object.components.push_back({"Image", [] { return std::make_unique<Image>(); },
                                 [](Component& component, const InstanceMap&) {
                                     FieldWriter writer{3.0f, static_cast<Image*>(&component)};
                                     Image::Describe(writer);
                                 }});
    prefab.objects.push_back(object);
    Scene scene;
    GameObject& bar = scene.Instantiate(prefab);
    EXPECT_EQ(bar.GetComponent<Image>()->FillAmount(), 1.0f);
}

// The color field and "_Color" are one value seen two ways: a write to either shows in the other.
// Other names are kept per renderer, so setting a's emission leaves b without one.
TEST(UiMeshRenderer, EachRendererHasItsOwnMaterial) {
    Scene scene;
    MeshRenderer& a = scene.CreateObject("a").AddComponent<MeshRenderer>();
    MeshRenderer& b = scene.CreateObject("b").AddComponent<MeshRenderer>();
    a.color = Color::Green();  // the designer's initial "_Color"
    EXPECT_EQ(a.GetColor("_Color"), Color::Green());

    a.SetColor("_Color", Color::Red());
    a.SetColor("_EmissionColor", Color::Black());
    EXPECT_EQ(a.color, Color::Red());
    EXPECT_EQ(a.GetColor("_EmissionColor"), Color::Black());
    EXPECT_EQ(b.GetColor("_Color"), Color::White());
    EXPECT_FALSE(b.HasColor("_EmissionColor"));
    EXPECT_EQ(b.GetColor("_EmissionColor"), Color::White());  // unset reads white
}

// An unknown name is still drawable as a cube, so code that cares about a misspelt mesh has to ask
// HasKnownMesh rather than look at Kind.
TEST(UiMeshRenderer, MeshNamesAndFallback) {
    MeshRenderer renderer;
    renderer.mesh = "capsule";
    EXPECT_EQ(renderer.Kind(), MeshKind::kCapsule);
    renderer.mesh = "cone";
    EXPECT_EQ(renderer.Kind(), MeshKind::kCone);
    renderer.mesh = "Teapot";
    EXPECT_FALSE(renderer.HasKnownMesh());
    EXPECT_EQ(renderer.Kind(), MeshKind::kCube);
}

TEST(UiAnimator, BoolsReadFalseUntilSetAndStateFallsBackToDefault) {
    Animator animator;
    animator.defaultState = "Idle";
    EXPECT_FALSE(animator.GetBool("isRun"));
    animator.SetBool("isRun", true);
    animator.SetBool("isFall", false);
    animator.SetBool("isRun", true);
    EXPECT_TRUE(animator.GetBool("isRun"));
    EXPECT_FALSE(animator.GetBool("isFall"));
    // Still the default although isRun is true: setting a bool does not move the animator to
    // another state, while Play does.
    EXPECT_EQ(animator.CurrentState(), "Idle");
    animator.Play("Dance");
    EXPECT_EQ(animator.CurrentState(), "Dance");
}

TEST(UiParticleSystem, PlayStopRestartAndOneShotDuration) {
    Scene scene;
    // One frame is 0.1 s, so StepSeconds(0.3) runs three frames and the times below are sums of
    // whole frames.
    Runtime runtime(scene, {.headlessFrameSeconds = 0.1});
    GameObject& object = scene.CreateObject("fx");
    ParticleSystem& looping = object.AddComponent<ParticleSystem>();  // plays on awake
    EXPECT_TRUE(looping.IsPlaying());
    EXPECT_EQ(looping.PlayCount(), 1);

    runtime.StepSeconds(0.3);
    looping.Play();  // already playing: counted, not restarted
    EXPECT_EQ(looping.PlayCount(), 2);
    EXPECT_NEAR(looping.ElapsedSeconds(), 0.3f, 1e-4f);
    looping.Restart();
    EXPECT_EQ(looping.PlayCount(), 3);
    EXPECT_EQ(looping.ElapsedSeconds(), 0.0f);
    looping.Stop();
    EXPECT_FALSE(looping.IsPlaying());
    // A frame passes while stopped, and the time stays at the 0 that Restart left.
    runtime.StepFrame();
    EXPECT_EQ(looping.ElapsedSeconds(), 0.0f);
    looping.Play();  // a stopped system counts its time again
    runtime.StepSeconds(0.2);
    EXPECT_NEAR(looping.ElapsedSeconds(), 0.2f, 1e-4f);
    looping.Stop();

    GameObject& burstObject = scene.CreateObject("burst");
    auto& burst = burstObject.AddComponent<ParticleSystem>();
    EXPECT_EQ(burst.PlayCount(), 1);
    // Set after AddComponent has already started the system, so both fields must be read while it
    // plays and not only when it starts.
    burst.loop = false;
    burst.duration = 0.45f;
    runtime.StepSeconds(0.4);
    EXPECT_TRUE(burst.IsPlaying());
    // The fifth frame brings the time from 0.4 to 0.5 s, past the 0.45 s duration, and the
    // one-shot ends by itself.
    runtime.StepFrame();
    EXPECT_FALSE(burst.IsPlaying());
    EXPECT_FALSE(looping.IsPlaying());
}

// The UI under a screen point: rects, canvases, active flags and raycast flags.
class UiHitTest : public ::testing::Test {
  protected:
    // Leaves raycastTarget at its default, which lets the element be hit. The parent has to be a
    // canvas or lie under one for the element to be shown.
    GameObject& Element(const char* name, GameObject& parent, float x, float y, float w, float h) {
        GameObject& object = scene.CreateObject(name, &parent.GetTransform());
        UiRect& rect = object.AddComponent<UiRect>();
        rect.x = x;
        rect.y = y;
        rect.width = w;
        rect.height = h;
        return object;
    }
    // Declared first because the members below are initialised from it in this order. There is no
    // camera, so the reference screen applies and the rects' fields can be read as screen pixels.
    Scene scene;
    UiSystem ui{scene};
    GameObject& hudObject = scene.CreateObject("Hud");
    Canvas& hud = hudObject.AddComponent<Canvas>();
};

TEST_F(UiHitTest, OnlyShownRaycastTargetsAreHit) {
    GameObject& panel = Element("panel", hudObject, 0, 0, 100, 100);
    EXPECT_EQ(ui.HitTest(50, 50), &panel);
    EXPECT_EQ(ui.HitTest(100, 50), nullptr);  // right edge is outside
    EXPECT_EQ(ui.HitTest(0, 0), &panel);      // top-left corner inside

    // Each switch is turned off, checked and turned back on before the next, so every miss has a
    // single cause.
    hud.enabled = false;
    EXPECT_FALSE(ui.IsOverUi(50, 50));
    hud.enabled = true;
    hudObject.SetActive(false);
    EXPECT_FALSE(ui.IsOverUi(50, 50));
    hudObject.SetActive(true);

    panel.GetComponent<UiRect>()->raycastTarget = false;
    EXPECT_FALSE(ui.IsOverUi(50, 50));
    panel.GetComponent<UiRect>()->raycastTarget = true;
    // The rect was hit without an Image, so none is needed. Once there is one, its own
    // raycastTarget and enabled flags can each block the hit.
    Image& image = panel.AddComponent<Image>();
    image.raycastTarget = false;
    EXPECT_FALSE(ui.IsOverUi(50, 50));
    image.raycastTarget = true;
    image.enabled = false;
    EXPECT_FALSE(ui.IsOverUi(50, 50));
}

TEST_F(UiHitTest, TopmostIsByCanvasOrderThenTreeOrderAndButtonAtLooksUp) {
    GameObject& button = Element("button", hudObject, 0, 0, 200, 100);
    button.AddComponent<Button>();
    GameObject& label = Element("label", button, 10, 10, 50, 50);  // a child of the button
    EXPECT_EQ(ui.HitTest(20, 20), &label);
    // The label is what was hit; ButtonAt climbs from it to the button on its parent.
    EXPECT_EQ(ui.ButtonAt(20, 20), button.GetComponent<Button>());

    GameObject& popupObject = scene.CreateObject("Popup");
    Canvas& popup = popupObject.AddComponent<Canvas>();
    GameObject& blocker = Element("blocker", popupObject, 0, 0, 1080, 1920);
    EXPECT_EQ(ui.HitTest(20, 20), &blocker);  // later in tree order
    EXPECT_EQ(ui.ButtonAt(20, 20), nullptr);  // the popup's panel takes the tap

    // Canvas order outranks tree order: Popup still comes later in the tree, but below the HUD's
    // default order it loses at (20, 20). It is still hit at (500, 500), where the 200 x 100
    // button doesn't reach.
    popup.sortingOrder = -1;  // now under the HUD
    EXPECT_EQ(ui.HitTest(20, 20), &label);
    EXPECT_EQ(ui.HitTest(500, 500), &blocker);

    // A nested canvas of its own stays shown under a disabled one.
    hud.enabled = false;
    GameObject& nestedObject = scene.CreateObject("nested", &hudObject.GetTransform());
    nestedObject.AddComponent<Canvas>();
    GameObject& inner = Element("inner", nestedObject, 0, 0, 30, 30);
    // The blocker covers this point as well, but its canvas is still at order -1, below the nested
    // one.
    EXPECT_EQ(ui.HitTest(20, 20), &inner);
}

}  // namespace
}  // namespace platform
