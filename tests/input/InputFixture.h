/*
 * Gives input tests a scene, runtime, UI and input system already joined together. Tests queue
 * events on script, and stepping runtime lets input sample them.
 */
#pragma once

#include <gtest/gtest.h>

#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInput.h"
#include "platform/loop/Runtime.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"

namespace platform {

// A headless scene sampled by a scripted source, with helpers to lay out UI rects.
class InputFixture : public ::testing::Test {
  protected:
    InputFixture() { runtime.SetInputSystem(&input); }

    // Pass false for a canvas that exists but is not shown.
    GameObject& CanvasObject(const char* name, bool enabled = true) {
        GameObject& object = scene.CreateObject(name);
        object.AddComponent<Canvas>().enabled = enabled;
        return object;
    }
    GameObject& Rect(const char* name, GameObject& parent, float x, float y, float w, float h) {
        GameObject& object = scene.CreateObject(name, &parent.GetTransform());
        UiRect& rect = object.AddComponent<UiRect>();
        rect.x = x;
        rect.y = y;
        rect.width = w;
        rect.height = h;
        return object;
    }

    // Order matters: the members below are built from scene, and input also takes the address of
    // script, so both must come first.
    Scene scene;
    Runtime runtime{scene};
    UiSystem ui{scene};
    ScriptedInput script{scene};
    InputSystem input{scene, &script};
};

}  // namespace platform
