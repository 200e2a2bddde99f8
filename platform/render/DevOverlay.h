#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/loop/DevControls.h"
#include "platform/loop/FrameProfile.h"
#include "platform/loop/FrameProfileHistory.h"
#include "platform/scene/Ref.h"
#include "platform/store/SettingsStore.h"

struct SDL_Window;
union SDL_Event;

namespace platform {

class ComponentRegistry;
class GameObject;
class Scene;

// The developer overlay of the windowed game, drawn with Dear ImGui over the frame: the frame
// profile of the last few seconds as a graph per phase, the scene tree with the selected
// object's components and their fields (read through the component registry), the settings
// store's keys and values, and the clock controls (pause, one frame, slow motion) that the
// window loop reads back from DevControls. Off until F3 shows it; F3 hides it again.
//
// The window loop, each frame:
//     for each SDL event: if (!overlay.HandleEvent(event)) { ...the game's input... }
//     if (controls.TakeFrame()) { ...step one game frame... }
//     ...draw the scene...
//     overlay.Draw(scene, runtime.LastProfile(), store, controls);
//     window.Swap();
// Draw keeps the profile even while the overlay is hidden, so the graph has the last few
// seconds at once when it opens; turn the runtime's profiling on for it (Runtime::SetProfiling).
//
// Dear ImGui keeps one global context: one overlay at a time, on the main thread, while its
// window and GL context live. Drawing needs desktop OpenGL 3.x (an OpenGL ES context, "#version
// 300 es", leaves the overlay unavailable: F3 then does nothing and Available() says why).
class DevOverlay {
  public:
    // `glContext` is the window's SDL_GLContext, current on this thread; `glslVersion` the
    // shaders' version line ("#version 330 core").
    DevOverlay(SDL_Window* window, void* glContext, const std::string& glslVersion);
    ~DevOverlay();
    DevOverlay(const DevOverlay&) = delete;
    DevOverlay& operator=(const DevOverlay&) = delete;

    // Whether the overlay can draw at all; when not, Problem() says why.
    bool Available() const { return available_; }
    const std::string& Problem() const { return problem_; }

    // Feeds one SDL event. F3 (pressed, not repeated) toggles the overlay and is taken. While
    // the overlay is shown, returns true when ImGui wants the event (a press or a wheel over one
    // of its windows, keys while one has focus), so that a click on the overlay does not steer;
    // false otherwise, and always false while it is hidden (except for F3).
    bool HandleEvent(const SDL_Event& event);

    bool Visible() const { return visible_; }
    void SetVisible(bool visible) { visible_ = visible && available_; }

    // Where the field values of the selected object's components come from; without one only
    // the components' type names are shown. The registry must outlive the overlay.
    void SetRegistry(const ComponentRegistry* registry) { registry_ = registry; }

    // Records `profile` and, while shown, draws the overlay into the current framebuffer (after
    // the scene, before the swap). The controls it shows are read from and written to
    // `controls`.
    void Draw(const Scene& scene, const FrameProfile& profile, const SettingsStore& store,
              DevControls& controls);

    // The object selected in the scene tree; empty when none or destroyed.
    GameObject* Selected() const { return selected_.Get(); }
    void Select(GameObject* object) { selected_ = object; }

    const FrameProfileHistory& History() const { return history_; }

  private:
    void DrawProfile();
    void DrawSceneTree(const Scene& scene);
    void DrawObjectNode(GameObject& object);
    void DrawSelected();
    void DrawStore(const SettingsStore& store);
    void DrawClock(DevControls& controls);

    bool available_ = false;
    bool visible_ = false;
    std::string problem_;
    const ComponentRegistry* registry_ = nullptr;
    FrameProfileHistory history_;
    ObjectRef selected_;
    std::vector<SettingsStore::Entry> entries_;
    int framesSinceEntries_ = 0;
};

}  // namespace platform
