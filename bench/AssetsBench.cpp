// Loading and instancing a generated level of 2,000 objects:
//   build/<preset>/bench/assets_bench
// Goals: a blocking load under 50 ms, instancing an already-loaded level under 8 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/assets/AssetLoader.h"
#include "platform/assets/ComponentRegistry.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Scene.h"

namespace {

using namespace platform;

// The small component: one string and one colour. Describe pairs each JSON field name with its
// member, and the names must match those WriteAssets writes.
class Label : public Component {
  public:
    std::string text;
    Color color;
    template <class D>
    static void Describe(D& d) {
        d.Field("text", &Label::text);
        d.Field("color", &Label::color);
    }
};

// Covers many field kinds in one component: numbers, a flag, vectors, a rotation, references to an
// object and to a component, and a list. A field added here is measured only if WriteAssets writes
// it too.
class Mover : public Component {
  public:
    int health = 0;
    float speed = 0.0f;
    bool boss = false;
    Vec3 offset;
    Quat turn;
    ObjectRef home;
    Ref<Label> label;
    std::vector<Vec3> waypoints;
    template <class D>
    static void Describe(D& d) {
        d.Field("health", &Mover::health);
        d.Field("speed", &Mover::speed);
        d.Field("boss", &Mover::boss);
        d.Field("offset", &Mover::offset);
        d.Field("turn", &Mover::turn);
        d.Field("home", &Mover::home);
        d.Field("label", &Mover::label);
        d.Field("waypoints", &Mover::waypoints);
    }
};

// 1 root + 20 sections + 790 movers with a child each + 133 three-object instances = 2,000.
constexpr int kSections = 20;
// 30 in the first section and 19 times 40 in the rest make 790 movers, or 1,580 objects with their
// children.
constexpr int kPlainPerSection = 40;  // the first section has 10 fewer
// Shared out over 20 sections: 133 / 20 is 6 with 13 left over, so the first 13 sections get 7 and
// the other 7 get 6, which is 91 + 42 = 133.
constexpr int kInstances = 133;

std::string Number(int value) {
    return std::to_string(value);
}

// A level of about 2,000 objects: sections of movers that reference their own label and the
// section, and instances of a three-object prefab with overrides.
std::filesystem::path WriteAssets() {
    // A fixed folder, so each run overwrites the files of the one before.
    const auto root = std::filesystem::temp_directory_path() / "assets_bench";
    std::filesystem::create_directories(root / "Levels");
    std::filesystem::create_directories(root / "Prefabs");
    // The unnamed stream closes at the end of the statement, so the file is complete before
    // anything loads it.
    std::ofstream(root / "Prefabs/Enemy.json") << R"({
      "name": "Enemy",
      "components": [{"type": "Mover", "fields": {"health": 5, "label": {"component": "Body"},
                      "home": {"object": "Weapon"}}}],
      "children": [
        {"name": "Body", "position": [0, 1, 0], "components": [{"type": "Label", "fields": {"text": "grunt"}}]},
        {"name": "Weapon", "position": [0.5, 1, 0]}
      ]})";
    std::string level = R"({"name": "Level", "children": [)";
    int instances = 0;
    for (int s = 0; s < kSections; ++s) {
        const std::string section = "Section" + Number(s);
        // JSON allows no trailing comma, so each section but the first writes its comma in front.
        level += std::string(s == 0 ? "" : ",") + R"({"name": ")" + section +
                 R"(", "position": [0, 0, )" + Number(s * 50) + R"(], "children": [)";
        const int plain = s == 0 ? kPlainPerSection - 10 : kPlainPerSection;
        for (int i = 0; i < plain; ++i) {
            // Names start again at Mover0 in each section, so the label reference below carries
            // the section's name too, as in Section3/Mover5/Tag.
            const std::string name = "Mover" + Number(i);
            // Values vary with i so that the objects differ: mover 10 stands at [3, 0, 10], turned
            // by [0, 30, 0], with health 10.
            level +=
                std::string(i == 0 ? "" : ",") + R"({"name": ")" + name + R"(", "position": [)" +
                Number(i % 7) + R"(, 0, )" + Number(i) + R"(], "rotation": [0, )" + Number(i * 3) +
                R"(, 0], "components": [{"type": "Mover", "fields": {)" + R"("health": )" +
                Number(i) + R"(, "speed": 2.5, "boss": false, "offset": [1, 2, 3], )" +
                R"("turn": [0, 90, 0], "home": {"object": ")" + section + R"("}, )" +
                R"("label": {"component": ")" + section + "/" + name + R"(/Tag"}, )" +
                R"("waypoints": [[0, 0, 1], [0, 0, 2], [0, 0, 3]]}}], )" +
                R"("children": [{"name": "Tag", "components": [{"type": "Label", "fields": {)" +
                R"("text": "mover )" + Number(i) + R"(", "color": "#FF8800"}}]}]})";
        }
        // The comparison adds 1 for the sections that take the remainder.
        for (int i = 0; i < kInstances / kSections + (s < kInstances % kSections);
             ++i, ++instances) {
            // The leading comma needs no test, as each section already holds at least 30 movers.
            // Overrides name a component of the prefab's root directly and a child's by path.
            level += R"(, {"prefab": "Prefabs/Enemy", "name": "Enemy)" + Number(i) +
                     R"(", "position": [0, 0, )" + Number(i) +
                     R"(], "overrides": {"Mover": {"health": )" + Number(i) +
                     R"(}, "Body/Label": {"text": "e"}}})";
        }
        level += "]}";
    }
    level += "]}";
    std::ofstream(root / "Levels/Generated.json") << level;
    return root;
}

// Members are built in the order they're declared: the registry, then the folder with its files
// written, then the loader that uses both. Moving the loader up would hand it members not yet
// built. The component types are registered before any load can begin.
struct Fixture {
    Fixture() : folder(WriteAssets()), loader(folder, registry) {
        registry.Register<Label>("Label");
        registry.Register<Mover>("Mover");
    }
    ComponentRegistry registry;
    std::filesystem::path folder;
    AssetLoader loader;
};

// Built at the first call and kept until the program ends, so the files are written once and the
// benchmarks share one loader and its cache.
Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

// Ends the program on a failed load, since timings without the level would mean nothing. It
// doesn't clear the cache; a caller that wants a cold load does so first.
PrefabPtr LoadLevel() {
    AssetResult result = Shared().loader.LoadBlocking("Levels/Generated.json");
    if (!result.Ok()) {
        std::fprintf(stderr, "%s", result.ErrorText().c_str());
        std::abort();
    }
    return result.prefab;
}

void BM_LoadBlocking2000Objects(benchmark::State& state) {
    std::size_t objects = 0;
    for (auto _ : state) {
        Shared().loader.ClearCache();  // a cold load: the level and its prefab are parsed again
        PrefabPtr prefab = LoadLevel();
        // Copied out because the prefab goes out of scope with each iteration, while the check and
        // counter come after the loop.
        objects = prefab->objects.size();
        benchmark::DoNotOptimize(prefab);
    }
    // Guards the sums behind the constants: a change to the generated level that alters its size
    // gives an error, not a figure that can't be compared.
    if (objects != 2000)
        state.SkipWithError("the generated level should hold 2,000 objects");
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["fileBytes"] =
        static_cast<double>(std::filesystem::file_size(Shared().folder / "Levels/Generated.json"));
}
BENCHMARK(BM_LoadBlocking2000Objects)->Unit(benchmark::kMillisecond);

// Shared by both instancing benchmarks. The scene is reused, but each copy is destroyed and
// flushed while the timer is paused, so every iteration starts without the last one's objects and
// removal isn't counted.
void Instantiate(benchmark::State& state, const Prefab& prefab) {
    Scene scene;
    for (auto _ : state) {
        GameObject& root = scene.Instantiate(prefab);
        benchmark::DoNotOptimize(&root);
        state.PauseTiming();
        scene.Destroy(root);
        scene.FlushDestroyed();
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(prefab.objects.size());
}

void BM_Instantiate2000Objects(benchmark::State& state) {
    // Loaded before the timed loop, and held here so that the prefab outlives it.
    const PrefabPtr prefab = LoadLevel();
    Instantiate(state, *prefab);
}
BENCHMARK(BM_Instantiate2000Objects)->Unit(benchmark::kMillisecond);

// The same tree with no field writes: the scene's own share of instancing.
void BM_Instantiate2000ObjectsWithoutFields(benchmark::State& state) {
    // A copy, so that clearing the configure functions leaves the loader's prefab whole for the
    // other benchmarks.
    Prefab bare = *LoadLevel();
    for (PrefabObject& object : bare.objects) {
        for (PrefabComponent& component : object.components)
            component.configure = nullptr;
    }
    // The gap between this figure and that of the full prefab is roughly the cost of writing the
    // fields.
    Instantiate(state, bare);
}
BENCHMARK(BM_Instantiate2000ObjectsWithoutFields)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
