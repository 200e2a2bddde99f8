// Input sampling costs: the UI hit test a finger-down pays (a walk of the active tree), and a
// steady frame with fingers moving (no hit tests), read through a finger filter.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/input/FingerFilter.h"
#include "platform/input/InputSystem.h"
#include "platform/loop/Clock.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"

namespace {

// `canvases` canvases of 100 rects each, plus as many plain world objects as UI objects.
void BuildScene(platform::Scene& scene, int canvases) {
    for (int c = 0; c < canvases; ++c) {
        platform::GameObject& canvas = scene.CreateObject("Canvas");
        canvas.AddComponent<platform::Canvas>();
        for (int i = 0; i < 100; ++i) {
            platform::GameObject& element = scene.CreateObject("e", &canvas.GetTransform());
            auto& rect = element.AddComponent<platform::UiRect>();
            rect.x = static_cast<float>((i % 10) * 100);
            rect.y = static_cast<float>((i / 10) * 100);
            rect.width = 90;
            rect.height = 90;
            element.AddComponent<platform::Image>();
        }
    }
    for (int i = 0; i < canvases * 100; ++i)
        scene.CreateObject("world");
}

void BM_UiHitTest(benchmark::State& state) {
    platform::Scene scene;
    BuildScene(scene, static_cast<int>(state.range(0)));
    float x = 0.0f;
    for (auto _ : state) {
        x = x > 1000.0f ? 0.0f : x + 37.0f;
        benchmark::DoNotOptimize(platform::UiSystem::HitTest(scene, x, 450.0f));
    }
    state.counters["ui_objects"] = static_cast<double>(state.range(0) * 100);
}
BENCHMARK(BM_UiHitTest)->Arg(1)->Arg(10);

// Two fingers held down and moving every frame.
class MovingFingers : public platform::FingerSource {
  public:
    void Poll(std::vector<platform::FingerEvent>& events) override {
        using Kind = platform::FingerEvent::Kind;
        if (frame_++ == 0) {
            events.push_back({Kind::kDown, 0, 100, 1500, 0});
            events.push_back({Kind::kDown, 1, 300, 1500, 0});
            return;
        }
        const auto offset = static_cast<float>(frame_ % 200);
        events.push_back({Kind::kMove, 0, 100 + offset, 1500, 0});
        events.push_back({Kind::kMove, 1, 300 + offset, 1500, 0});
    }

  private:
    long frame_ = 0;
};

void BM_InputFrameWithTwoMovingFingers(benchmark::State& state) {
    platform::Scene scene;
    BuildScene(scene, 1);
    MovingFingers source;
    platform::InputSystem input(scene, &source);
    platform::Clock clock;
    platform::FingerFilter filter;
    std::vector<platform::Finger> fingers;
    for (auto _ : state) {
        input.Update(clock);
        filter.GetFingers(input, fingers);
        benchmark::DoNotOptimize(platform::ScreenDelta(fingers));
    }
}
BENCHMARK(BM_InputFrameWithTwoMovingFingers);

}  // namespace

BENCHMARK_MAIN();
