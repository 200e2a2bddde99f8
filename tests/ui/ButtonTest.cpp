/*
 * Checks when a click on a button reaches its handler and what is reported when it does not.
 * PopupScene builds a small tree whose handler lives on a separate object. The first test changes
 * that scene in one way per case and clicks the object directly, and the second clicks by path and
 * then removes the handler's object.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiSystem.h"

namespace platform {
namespace {

class Popups : public Component {
  public:
    void ReloadBtnClick() { ++reloads; }
    int reloads = 0;
};

// Canvas/Popup/ReloadBtn bound to Popups::ReloadBtnClick, as the asset loader binds it.
struct PopupScene {
    PopupScene() {
        // The canvas must be enabled, or each click would be reported as hidden.
        canvas.enabled = true;
        button.onClick.target = &popups;
        button.onClick.handler = "ReloadBtnClick";
        // The cast is unchecked, so target and call have to be set as a pair: call may be given
        // nothing but a Popups.
        button.onClick.call = [](Component& c) { static_cast<Popups&>(c).ReloadBtnClick(); };
    }
    Scene scene;
    // The members below use the ones above them in their initialisers, so their order matters.
    GameObject& canvasObject = scene.CreateObject("Canvas");
    Canvas& canvas = canvasObject.AddComponent<Canvas>();
    GameObject& popup = scene.CreateObject("Popup", &canvasObject.GetTransform());
    GameObject& buttonObject = scene.CreateObject("ReloadBtn", &popup.GetTransform());
    Button& button = buttonObject.AddComponent<Button>();
    Popups& popups = scene.CreateObject("Popups").AddComponent<Popups>();
};

TEST(UiButtonClick, RunsTheHandlerOnlyWhenShownInteractableAndBound) {
    const struct {
        const char* name;
        std::function<void(PopupScene&)> setup;
        ClickStatus expected;
        const char* reason;
    } cases[] = {
        {"plain", [](PopupScene&) {}, ClickStatus::kClicked, "clicked"},
        {"parent inactive", [](PopupScene& s) { s.popup.SetActive(false); }, ClickStatus::kHidden,
         "hidden"},
        {"canvas disabled", [](PopupScene& s) { s.canvas.enabled = false; }, ClickStatus::kHidden,
         "hidden"},
        {"hidden is told before disabled",
         [](PopupScene& s) {
             s.buttonObject.SetActive(false);
             s.button.interactable = false;
         },
         ClickStatus::kHidden, "hidden"},
        {"not interactable", [](PopupScene& s) { s.button.interactable = false; },
         ClickStatus::kDisabled, "disabled"},
        {"unbound", [](PopupScene& s) { s.button.onClick = {}; }, ClickStatus::kNoHandler,
         "no handler"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case keeps the counters at zero and the changes apart.
        PopupScene s;
        c.setup(s);
        const ClickResult result = UiSystem::Click(s.buttonObject);
        EXPECT_EQ(result.status, c.expected);
        EXPECT_EQ(result.Reason(), c.reason);
        // A refused click must neither run the handler nor add to the button's own count.
        const int handled = c.expected == ClickStatus::kClicked ? 1 : 0;
        EXPECT_EQ(result.Handled(), handled == 1);
        EXPECT_EQ(s.popups.reloads, handled);
        EXPECT_EQ(s.button.ClickCount(), handled);
    }
}

TEST(UiButtonClick, GoneTargetMissingButtonAndUnknownPathAreReported) {
    PopupScene s;
    UiSystem ui(s.scene);
    EXPECT_EQ(ui.Click("Canvas/Popup/ReloadBtn").status, ClickStatus::kClicked);
    EXPECT_EQ(ui.Click("Canvas/Popup").status, ClickStatus::kNoButton);
    EXPECT_EQ(ui.Click("Canvas/Nope").Reason(), "not found");

    s.scene.Destroy(s.popups.Object());
    // Destroy leaves the object in place until the flush. After it, popups dangles and the button
    // has to notice that its target is gone.
    s.scene.FlushDestroyed();
    EXPECT_EQ(ui.Click("Canvas/Popup/ReloadBtn").status, ClickStatus::kNoHandler);
    // The one click counted is the first, made while the handler still existed.
    EXPECT_EQ(s.button.ClickCount(), 1);
}

}  // namespace
}  // namespace platform
