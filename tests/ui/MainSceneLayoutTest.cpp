// The main scene's UI on phone screens other than the 1080 x 1920 it is laid out for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/RegisterGameComponents.h"
#include "platform/assets/AssetLoader.h"
#include "platform/engine/Engine.h"
#include "platform/input/ScriptedInput.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiRect.h"

namespace {

using platform::ScreenRect;

// Whole pixels, as Camera::SetScreenSize is given them; tests that hand a size straight to
// UiLayout::Place cast it to float first.
struct Screen {
    int width;
    int height;
};

// The first two have the 9:16 shape of the 1080 x 1920 layout, so there the layout should only
// shrink. 1080 x 1500 is wider for its height and leaves room at the sides, and 1080 x 2400 is
// taller and leaves room above or below, which is where anchors and stretching begin to matter.
const std::vector<Screen> kScreens = {{540, 960}, {720, 1280}, {1080, 1500}, {1080, 2400}};

// A small tolerance for float placement; far below a pixel.
constexpr float kSlack = 1e-3f;

// True when the two share more than kSlack on both axes, so neighbours that merely touch do not
// count: with a spanning 0 to 100 and b starting at 100, 100 > 100.001 fails. The order of the
// arguments makes no difference.
bool Overlap(const ScreenRect& a, const ScreenRect& b) {
    return a.x + a.width > b.x + kSlack && b.x + b.width > a.x + kSlack &&
           a.y + a.height > b.y + kSlack && b.y + b.height > a.y + kSlack;
}

// Loads the real main scene into a new engine for each test and gathers its UiRects, so that
// changes one test makes to the camera or the shop don't reach another.
class MainSceneLayout : public ::testing::Test {
  protected:
    MainSceneLayout() : engine_(Options()) {
        // Must come before the load, because the scene file names its components by type and the
        // loader looks those names up in the registry.
        RegisterGameComponents(engine_.Registry());
        const platform::AssetResult scene = engine_.Assets().LoadBlocking("Scenes/Main.json");
        EXPECT_TRUE(scene.Ok()) << scene.ErrorText();
        // A constructor can't use gtest's ASSERT macros, so a failed load is reported above and
        // the prefab is simply not touched. The tests then meet an empty scene.
        if (scene.Ok())
            engine_.GetScene().Instantiate(*scene.prefab);
        for (platform::Transform* root : engine_.GetScene().Roots())
            Collect(root->Owner(), root->Owner().Name());
    }

    // Static because it runs in the constructor's initializer list, before engine_ exists.
    static platform::EngineOptions Options() {
        platform::EngineOptions options;
        options.assetsFolder = RUNNER_ASSETS_DIR;
        options.storePath = ":memory:";
        return options;
    }

    // Every rect of the scene, shown or not: a hidden popup or shop is shown later.
    void Collect(platform::GameObject& object, const std::string& path) {
        if (const auto* rect = object.GetComponent<platform::UiRect>())
            rects_.push_back({path, rect});
        // Goes on below objects that have no UiRect too, since a plain grouping object can hold
        // elements deeper down.
        for (platform::Transform* child : object.GetTransform().Children())
            Collect(child->Owner(), path + "/" + child->Owner().Name());
    }

    platform::Camera& MainCamera() {
        platform::Camera* camera = platform::Camera::Main(engine_.GetScene());
        EXPECT_NE(camera, nullptr);
        return *camera;
    }

    // The rect belongs to its object in engine_'s scene, so the pointer holds only while that
    // object lives. The path serves the failure messages.
    struct Element {
        std::string path;
        const platform::UiRect* rect;
    };
    platform::Engine engine_;
    std::vector<Element> rects_;
};

// Overlaps on the reference screen are taken as intended, such as a label on its button. What must
// not appear on another screen is an overlap between two rects that were apart there.
TEST_F(MainSceneLayout, NothingLeavesTheScreenOrMeetsWhatItDidNotMeetOnTheReference) {
    // Keeps the loops below from passing with nothing to check, for instance after a failed load.
    ASSERT_GT(rects_.size(), 50u);
    std::vector<ScreenRect> reference;
    for (const Element& element : rects_) {
        reference.push_back(platform::UiLayout::Place(*element.rect, 1080, 1920));
        const ScreenRect& r = reference.back();
        ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= 1080 && r.y + r.height <= 1920)
            << element.path << " is off the reference screen";
    }
    for (const Screen& screen : kScreens) {
        const auto width = static_cast<float>(screen.width);
        const auto height = static_cast<float>(screen.height);
        std::vector<ScreenRect> placed;
        for (const Element& element : rects_)
            placed.push_back(platform::UiLayout::Place(*element.rect, width, height));
        for (std::size_t i = 0; i < placed.size(); ++i) {
            const ScreenRect& r = placed[i];
            EXPECT_TRUE(r.x >= -kSlack && r.y >= -kSlack && r.x + r.width <= width + kSlack &&
                        r.y + r.height <= height + kSlack)
                << rects_[i].path << " leaves the " << screen.width << "x" << screen.height
                << " screen: " << r.x << ", " << r.y << ", " << r.width << " x " << r.height;
            // Starts after i so each pair is compared once. The same index means the same element
            // in rects_, reference and placed, as both lists are filled in the order of rects_.
            for (std::size_t j = i + 1; j < placed.size(); ++j) {
                if (Overlap(reference[i], reference[j]))
                    continue;
                EXPECT_FALSE(Overlap(placed[i], placed[j]))
                    << rects_[i].path << " meets " << rects_[j].path << " on " << screen.width
                    << "x" << screen.height;
            }
        }
    }
}

TEST_F(MainSceneLayout, FullScreenAreasCoverEveryScreen) {
    for (const char* path : {"Main/UI/JoystickCanvas/Joystick", "Main/UI/PopupCanvas/Popup"}) {
        const auto* rect = engine_.GetScene().FindByPath(path)->GetComponent<platform::UiRect>();
        for (const Screen& screen : kScreens) {
            const ScreenRect r = platform::UiLayout::Place(*rect, static_cast<float>(screen.width),
                                                           static_cast<float>(screen.height));
            EXPECT_NEAR(r.x, 0, kSlack) << path;
            EXPECT_NEAR(r.y, 0, kSlack) << path;
            EXPECT_NEAR(r.width, screen.width, kSlack) << path;
            EXPECT_NEAR(r.height, screen.height, kSlack) << path;
        }
    }
}

// A tap on the menu's shop button where it is drawn opens the shop, and a tap on the shop's
// close button closes it, on every screen.
TEST_F(MainSceneLayout, TapsOnButtonsWhereTheyAreDrawnClickThem) {
    platform::Scene& scene = engine_.GetScene();
    platform::GameObject* shop = scene.FindByPath("Main/UI/Shop");
    ASSERT_NE(shop, nullptr);
    const auto* shopButton =
        scene.FindByPath("Main/UI/Canvas/MainMenu/ShopBtn")->GetComponent<platform::UiRect>();
    const auto* closeButton =
        scene.FindByPath("Main/UI/Shop/CloseBtn")->GetComponent<platform::UiRect>();
    engine_.StepFrame();
    engine_.StepFrame();
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        // Comes before the placing below, because Place without a size takes the screen from the
        // main camera.
        MainCamera().SetScreenSize(screen.width, screen.height);
        const ScreenRect open = platform::UiLayout::Place(*shopButton);
        ASSERT_FALSE(shop->ActiveSelf());
        // The press goes into one scripted frame and the release into the next, so two engine
        // steps are needed to play the whole tap.
        engine_.Script().Down(open.CenterX(), open.CenterY());
        engine_.Script().NextFrame();
        engine_.Script().Up();
        engine_.StepFrame();
        engine_.StepFrame();
        ASSERT_TRUE(shop->ActiveSelf());

        const ScreenRect close = platform::UiLayout::Place(*closeButton);
        engine_.Script().Down(close.CenterX(), close.CenterY());
        engine_.Script().NextFrame();
        engine_.Script().Up();
        engine_.StepFrame();
        engine_.StepFrame();
        // Fatal on failure, because the next screen's round relies on starting with the shop
        // closed.
        ASSERT_FALSE(shop->ActiveSelf());
    }
}

}  // namespace
