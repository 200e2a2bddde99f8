#include <gtest/gtest.h>

#include <optional>

#include "app/runner/PlaySession.h"
#include "app/web/UiObjectRect.h"
#include "platform/engine/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiRect.h"

namespace {

// The main scene on a phone's screen, its first frame played: the main menu is shown, the
// popups are not.
class UiObjectRectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PlayOptions options;
        options.assets = RUNNER_ASSETS_DIR;
        options.store = ":memory:";
        options.seconds = 1.0;
        PlaySession::Environment environment;
        environment.screenWidth = kWidth;
        environment.screenHeight = kHeight;
        session_.emplace(options, environment);
        ASSERT_EQ(session_->Start(), 0);
        session_->Frame();
    }
    platform::Scene& Scene() { return session_->GetEngine().GetScene(); }

    static constexpr float kWidth = 1170.0f;
    static constexpr float kHeight = 2532.0f;
    std::optional<PlaySession> session_;
};

TEST_F(UiObjectRectTest, AShownObjectIsWhereTheLayoutPlacesIt) {
    const platform::GameObject* shop = Scene().FindByPath("Main/UI/Canvas/MainMenu/ShopBtn");
    ASSERT_NE(shop, nullptr);
    const platform::ScreenRect expected =
        platform::UiLayout::Place(*shop->GetComponent<platform::UiRect>(), kWidth, kHeight);
    for (const char* name : {"ShopBtn", "Main/UI/Canvas/MainMenu/ShopBtn"}) {
        const std::optional<platform::ScreenRect> rect =
            UiObjectRect(Scene(), name, kWidth, kHeight);
        ASSERT_TRUE(rect) << name;
        EXPECT_EQ(rect->x, expected.x) << name;
        EXPECT_EQ(rect->y, expected.y) << name;
        EXPECT_EQ(rect->width, expected.width) << name;
        EXPECT_EQ(rect->height, expected.height) << name;
        EXPECT_GT(rect->width, 0.0f) << name;
    }
}

TEST_F(UiObjectRectTest, WhatIsNotDrawnHasNoRect) {
    // The popup is inactive before a run ends; "Main/UI" holds no UiRect; no such objects.
    for (const char* name : {"OkBtn", "Main/UI/PopupCanvas/Popup/OkBtn", "Main/UI", "NoSuchThing",
                             "Main/UI/NoSuch", ""}) {
        EXPECT_FALSE(UiObjectRect(Scene(), name, kWidth, kHeight)) << name;
    }
    // A disabled canvas hides what it holds, though the objects stay active.
    ASSERT_TRUE(UiObjectRect(Scene(), "LevelTxt", kWidth, kHeight));
    Scene().FindByPath("Main/UI/Canvas")->GetComponent<platform::Canvas>()->enabled = false;
    EXPECT_FALSE(UiObjectRect(Scene(), "LevelTxt", kWidth, kHeight));
}

}  // namespace
