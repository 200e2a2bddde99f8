/*
 * Draws an ImGui panel over the game's frame and decides which input events the panel keeps for
 * itself. The constructor brings up the ImGui context and both backends, or records a problem and
 * leaves available_ false, which turns event handling, drawing and the destructor into near
 * no-ops. HandleEvent toggles visibility and feeds ImGui; Draw then builds one window, whose
 * sections read the scene, the profile history and the store, and write the clock controls. The
 * selection made in the scene tree is kept in selected_ and read by the details pane drawn right
 * after it.
 */
#include "platform/render/DevOverlay.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <typeinfo>

#include "platform/assets/ComponentRegistry.h"
#include "platform/assets/FieldCodec.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace platform {
namespace {

// The settings store is read straight from its file for the listing; twice a second is plenty.
constexpr int kFramesPerStoreRead = 30;

// Also used for field names in DrawSelected, so they stand back from their values.
const ImVec4 kInactiveColor{0.55f, 0.55f, 0.55f, 1.0f};

// Getter that PlotLines calls once per point. `data` must be the pair built in DrawProfile, and
// `index` runs from 0 to Size() - 1, the last being the frame shown in the graph's caption.
float PhaseValue(void* data, int index) {
    const auto* plot =
        static_cast<const std::pair<const FrameProfileHistory*, const FramePhase*>*>(data);
    return plot->first->Milliseconds(static_cast<std::size_t>(index), *plot->second);
}

// Falls back to the C++ type name both without a registry and for a component whose type the
// registry does not know, so a label is still produced.
std::string ComponentName(const ComponentRegistry* registry, const Component& component) {
    if (registry != nullptr) {
        if (const ComponentType* type = registry->TypeOf(component))
            return type->name;
    }
    return ReadableTypeName(typeid(component));
}

}  // namespace

DevOverlay::DevOverlay(SDL_Window* window, void* glContext, const std::string& glslVersion)
    : history_(300) {
    // The checks that need no ImGui run first, so a refusal here leaves no context to destroy. The
    // version line decides about ES: "#version 300 es" contains " es", "#version 330 core" does
    // not.
    if (window == nullptr || glContext == nullptr) {
        problem_ = "developer overlay: no window or GL context";
    } else if (glslVersion.find(" es") != std::string::npos) {
        problem_ = "developer overlay: needs desktop OpenGL; this context is OpenGL ES";
    }
    if (!problem_.empty()) {
        Log::Warning("{}", problem_);
        return;
    }
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini beside the game
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    // The backends start in order, and a failure undoes just what already started: if the OpenGL
    // part fails, the SDL part is shut down here and the context is destroyed below. The
    // destructor skips its cleanup while available_ is false, so nothing is torn down twice.
    if (!ImGui_ImplSDL2_InitForOpenGL(window, glContext)) {
        problem_ = "developer overlay: ImGui's SDL2 backend did not start";
    } else if (!ImGui_ImplOpenGL3_Init(glslVersion.c_str())) {
        ImGui_ImplSDL2_Shutdown();
        problem_ = "developer overlay: ImGui's OpenGL 3 backend did not start";
    }
    if (!problem_.empty()) {
        Log::Warning("{}", problem_);
        ImGui::DestroyContext();
        return;
    }
    available_ = true;
}

DevOverlay::~DevOverlay() {
    if (!available_)
        return;
    // Reverse order of construction: both backends keep their state in the ImGui context, so the
    // context goes last.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

bool DevOverlay::HandleEvent(const SDL_Event& event) {
    if (!available_)
        return false;
    // Handled before the visibility test, since a hidden overlay must still react to its own key.
    // Repeats are taken as well but do not toggle; otherwise holding F3 would make the overlay
    // flicker, and the game would see the repeats.
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F3) {
        if (event.key.repeat == 0)
            visible_ = !visible_;
        return true;
    }
    if (!visible_)
        return false;
    // ImGui sees the event even when the game gets it too. The Want flags read below were worked
    // out by ImGui's last NewFrame, so they describe the windows as last drawn.
    ImGui_ImplSDL2_ProcessEvent(&event);
    const ImGuiIO& io = ImGui::GetIO();
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEWHEEL:
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
            return io.WantCaptureMouse;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return io.WantCaptureKeyboard;
        case SDL_TEXTINPUT:
            return io.WantTextInput;
        default:
            return false;
    }
}

void DevOverlay::Draw(const Scene& scene, const FrameProfile& profile, const SettingsStore& store,
                      DevControls& controls) {
    // Recorded before the early return, so hidden frames enter the history as well.
    history_.Add(profile);
    if (!available_ || !visible_) {
        // Re-read the store as soon as the overlay opens again.
        framesSinceEntries_ = kFramesPerStoreRead;
        return;
    }
    // Both backends must start their frame before ImGui::NewFrame, which relies on the display
    // size and input that the SDL backend fills in.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();

    // One window of collapsing sections, so nothing of the overlay hides another part of it.
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // FirstUseEver applies the placement once, after which the user's moves and resizes hold. With
    // no ini file, that happens anew in each run. The width leaves 8 pixels on either side of a
    // narrow display: 300 wide gives 284, while 1280 gives the full 380.
    ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(std::min(380.0f, display.x - 16), display.y * 0.8f),
                             ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.85f);
    if (ImGui::Begin("Developer (F3)")) {
        DrawClock(controls);
        if (ImGui::CollapsingHeader("Frame profile", ImGuiTreeNodeFlags_DefaultOpen))
            DrawProfile();
        if (ImGui::CollapsingHeader("Scene", ImGuiTreeNodeFlags_DefaultOpen)) {
            DrawSceneTree(scene);
            DrawSelected();
        }
        if (ImGui::CollapsingHeader("Saved keys"))
            DrawStore(store);
    }
    // End is required even when Begin returned false for a collapsed window.
    ImGui::End();

    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void DevOverlay::DrawClock(DevControls& controls) {
    ImGui::Checkbox("Paused", &controls.paused);
    ImGui::SameLine();
    // Stepping makes sense only while paused, so the button is greyed out otherwise. This code
    // only ever sets stepOne; clearing it is left to whoever consumes the controls.
    ImGui::BeginDisabled(!controls.paused);
    if (ImGui::Button("Step one frame"))
        controls.stepOne = true;
    ImGui::EndDisabled();
    // The slider edits a copy and writes it back only on a change, so merely showing the overlay
    // leaves slowMotion untouched. AlwaysClamp also holds values typed in with Ctrl+click to the
    // range.
    float slowMotion = controls.EffectiveSlowMotion();
    if (ImGui::SliderFloat("Speed", &slowMotion, DevControls::kMinSlowMotion, 1.0f, "%.2fx",
                           ImGuiSliderFlags_AlwaysClamp))
        controls.slowMotion = slowMotion;
}

void DevOverlay::DrawProfile() {
    if (history_.Size() == 0) {
        ImGui::TextUnformatted("No profiled frame yet (the runtime's profiling is off).");
        return;
    }
    const FrameProfile& newest = history_.Newest();
    const int count = static_cast<int>(history_.Size());
    for (const FramePhase& phase : kFramePhases) {
        // The pair lives on the stack, which is enough because PlotLines calls the getter before
        // it returns. FLT_MAX as the upper bound lets ImGui scale each graph to its own peak, with
        // the lower edge fixed at 0.
        std::pair<const FrameProfileHistory*, const FramePhase*> plot{&history_, &phase};
        char overlay[64];
        std::snprintf(overlay, sizeof overlay, "%.2f ms (max %.2f)",
                      static_cast<double>(history_.Milliseconds(history_.Size() - 1, phase)),
                      static_cast<double>(history_.MaxMilliseconds(phase)));
        ImGui::PlotLines(phase.name, &PhaseValue, &plot, count, 0, overlay, 0.0f, FLT_MAX,
                         ImVec2(0, 28));
    }
    const FrameCounters& c = newest.counters;
    ImGui::Text("frame %lld, %d physics steps", static_cast<long long>(newest.frame),
                newest.physicsSteps);
    ImGui::Text("objects %lld  bodies %lld  colliders %lld", static_cast<long long>(c.objects),
                static_cast<long long>(c.bodies), static_cast<long long>(c.colliders));
    ImGui::Text("tweens %lld  routines %lld  ray casts %lld", static_cast<long long>(c.tweens),
                static_cast<long long>(c.routines), static_cast<long long>(c.rayCasts));
}

void DevOverlay::DrawStore(const SettingsStore& store) {
    // Counts only frames in which this section is open. Draw sets the counter to 30 while hidden,
    // so the first call after opening reaches 31 and reads at once; after that, each read is 30
    // calls apart.
    if (++framesSinceEntries_ >= kFramesPerStoreRead) {
        entries_ = store.Entries();
        framesSinceEntries_ = 0;
    }
    if (entries_.empty()) {
        ImGui::TextUnformatted("(no saved keys)");
        return;
    }
    // Unlike a window or child, a table must be ended only if BeginTable returned true.
    if (!ImGui::BeginTable("keys", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV))
        return;
    for (const SettingsStore::Entry& entry : entries_) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(entry.key.c_str());
        ImGui::TableNextColumn();
        // The quotes tell a text entry such as "5" apart from a 5 of another type.
        if (entry.type == 't') {
            ImGui::Text("\"%s\"", entry.value.c_str());
        } else {
            ImGui::TextUnformatted(entry.value.c_str());
        }
    }
    ImGui::EndTable();
}

void DevOverlay::DrawSceneTree(const Scene& scene) {
    // EndChild must be called even when BeginChild reports that nothing is visible.
    if (!ImGui::BeginChild("tree", ImVec2(0, 180), true))
        return ImGui::EndChild();
    for (Transform* root : scene.Roots())
        DrawObjectNode(root->Owner());
    ImGui::EndChild();
}

void DevOverlay::DrawObjectNode(GameObject& object) {
    // Collapsed nodes are not walked, so a large scene costs only what is open.
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    const auto children = object.GetTransform().Children();
    if (children.empty())
        flags |= ImGuiTreeNodeFlags_Leaf;
    if (selected_.Get() == &object)
        flags |= ImGuiTreeNodeFlags_Selected;
    const bool inactive = !object.ActiveInHierarchy();
    if (inactive)
        ImGui::PushStyleColor(ImGuiCol_Text, kInactiveColor);
    // The object's address is the node's ID, so siblings with the same name open and close
    // independently. The grey colour is popped before the children are drawn, because each child
    // decides its own.
    const bool open = ImGui::TreeNodeEx(&object, flags, "%s", object.Name().c_str());
    if (inactive)
        ImGui::PopStyleColor();
    // Refers to the last item submitted, so it must stay ahead of the recursion. A click on the
    // arrow only opens or closes the node; a click on the label selects.
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen())
        selected_ = &object;
    if (!open)
        return;
    for (Transform* child : children)
        DrawObjectNode(child->Owner());
    // Matches the TreeNodeEx that returned true. Leaves count as open too and come here with no
    // children drawn.
    ImGui::TreePop();
}

void DevOverlay::DrawSelected() {
    GameObject* object = selected_.Get();
    if (object == nullptr) {
        ImGui::TextUnformatted("Select an object in the tree.");
        return;
    }
    if (!ImGui::BeginChild("selected", ImVec2(0, 220), true))
        return ImGui::EndChild();
    const Vec3 position = object->GetTransform().Position();
    ImGui::Text("%s  (%s, tag %s, layer %d)", object->Name().c_str(),
                object->ActiveInHierarchy() ? "active" : "inactive", object->Tag().c_str(),
                object->Layer());
    ImGui::Text("position %.3f, %.3f, %.3f", static_cast<double>(position.x),
                static_cast<double>(position.y), static_cast<double>(position.z));
    for (const auto& component : object->Components()) {
        const std::string name = ComponentName(registry_, *component);
        // Two components of the same type share a label; the pointer keeps their IDs apart. PopID
        // stands outside the `if` because the ID is pushed whether or not the node is open.
        ImGui::PushID(component.get());
        if (ImGui::TreeNodeEx(name.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
            if (registry_ != nullptr) {
                for (const auto& field : registry_->FieldsAsText(*component)) {
                    ImGui::TextColored(kInactiveColor, "%s", field.name.c_str());
                    ImGui::SameLine();
                    ImGui::TextWrapped("%s", field.value.c_str());
                }
            }
            ImGui::TreePop();
        }
        ImGui::PopID();
    }
    ImGui::EndChild();
}

}  // namespace platform
