/*
 * Writes prefab JSON into an assets folder, loads it, instantiates the result in a scene and
 * checks what arrives. The tests cover the conversion of field values, references between objects,
 * nested prefabs with overrides, and the loader's cache together with the errors given for a
 * broken file. Files have to be written before the load that needs them, because a loaded asset is
 * kept until the cache is cleared. Instances are then inspected through scene paths, which begin
 * with the name of the root object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "AssetsTestSupport.h"
#include "platform/assets/AssetLoader.h"
#include "platform/scene/Scene.h"

namespace platform::assets_test {
namespace {

// Compares axis by axis within 1e-4, so small rounding in the transform maths passes and a failure
// still tells which axis is off.
void ExpectNear(const Vec3& actual, const Vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// googletest builds a new fixture object for each test, so the registry and the loader with its
// cache start fresh every time.
class AssetsLoader : public ::testing::Test {
  protected:
    // This body runs after the members are initialised, so the loader is built before the test
    // types are registered and has to see types added to the registry later.
    AssetsLoader() { RegisterTestComponents(registry); }

    // For loads that should succeed; it also checks that Ok() agrees with an empty error list.
    // EXPECT does not stop a test, so callers use ASSERT_TRUE on the returned prefab before
    // reading it. A test that wants a failure calls loader.LoadBlocking directly.
    PrefabPtr Load(std::string_view path) {
        AssetResult result = loader.LoadBlocking(path);
        EXPECT_TRUE(result.Ok()) << result.ErrorText();
        EXPECT_EQ(result.Ok(), result.errors.empty());
        return result.prefab;
    }
    // The path includes the root's name, as in "Level/Hud/Title", while references inside the JSON
    // leave it out and say "Hud/Title".
    template <class T>
    T& Get(Scene& scene, std::string_view path) {
        GameObject* object = scene.FindByPath(path);
        EXPECT_NE(object, nullptr) << path;
        T* component = object != nullptr ? object->GetComponent<T>() : nullptr;
        EXPECT_NE(component, nullptr) << path;
        return *component;
    }

    // The loader is initialised from assets and registry, so it must stay declared after both.
    TempAssets assets;
    ComponentRegistry registry;
    AssetLoader loader{assets.Root(), registry};
};

// References count from the root object: "Track/Start" is Level/Track/Start in the scene, and "."
// is Level itself. Short forms stand for full values: scale 2 becomes (2, 2, 2), and a color of
// three numbers gets alpha 1.
constexpr const char* kLevel = R"({
  // Comments are allowed.
  "name": "Level", "tag": "Level", "layer": 3,
  "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": 2,
  "components": [{"type": "Enemy", "fields": {
    "health": 42, "speed": 2.5, "boss": true, "title": "Boss", "offset": [1, 0, -1],
    "turn": [0, 180, 0], "tint": "#FF000080",
    "home": {"object": "Track/Start"},
    "label": {"component": "Hud/Title"},
    "drop": "Prefabs/Coin",
    "onDefeat": {"component": ".", "handler": "Hit"},
    "stats": {"hp": 7},
    "waypoints": [[0, 0, 1], [0, 0, 2]],
    "labels": [{"component": "Hud/Title"}, {"component": "Hud/Plain", "type": "Label"}, null],
    "phases": [{"hp": 2, "speed": 3}, {}],
    "flags": [true, false, true]
  }}],
  "children": [
    {"name": "Track", "children": [{"name": "Start", "position": [0, 0, 5], "active": false}]},
    {"name": "Hud", "children": [
      {"name": "Title", "components": [
        {"type": "FancyLabel", "fields": {"text": "Go", "glow": 0.5, "color": [0, 1, 0]}}]},
      {"name": "Plain", "components": [{"type": "Label"}, {"type": "Image"}]}
    ]}
  ]
})";

TEST_F(AssetsLoader, EveryFieldKindReachesTheInstanceBeforeCreated) {
    assets.Write("Levels/Level.json", kLevel);
    // The level's "drop" field names this asset without ".json", so loading the level has to bring
    // in this file as well.
    assets.Write("Prefabs/Coin.json", R"({"name": "Coin", "components": [{"type": "Image"}]})");
    PrefabPtr prefab = Load("Levels/Level.json");
    ASSERT_TRUE(prefab);
    EXPECT_EQ(prefab->path, "Levels/Level.json");

    Scene scene;
    GameObject& root = scene.Instantiate(*prefab);
    EXPECT_EQ(root.Name(), "Level");
    EXPECT_EQ(root.Tag(), "Level");
    EXPECT_EQ(root.Layer(), 3);
    ExpectNear(root.GetTransform().Position(), {1, 2, 3});
    EXPECT_LT(AngleBetween(root.GetTransform().Rotation(), Quat::Euler(0, 90, 0)), 0.01f);
    ExpectNear(root.GetTransform().LocalScale(), {2, 2, 2});
    // Start is written with "active": false, and the path lookup must still find it.
    EXPECT_FALSE(scene.FindByPath("Level/Track/Start")->ActiveSelf());

    auto& enemy = Get<Enemy>(scene, "Level");
    EXPECT_EQ(enemy.healthAtCreated, 42);  // fields are in place when Created runs
    EXPECT_EQ(enemy.health, 42);
    EXPECT_FLOAT_EQ(enemy.speed, 2.5f);
    EXPECT_TRUE(enemy.boss);
    EXPECT_EQ(enemy.title, "Boss");
    ExpectNear(enemy.offset, {1, 0, -1});
    EXPECT_LT(AngleBetween(enemy.turn, Quat::Euler(0, 180, 0)), 0.01f);
    EXPECT_FLOAT_EQ(enemy.tint.r, 1.0f);
    EXPECT_FLOAT_EQ(enemy.tint.g, 0.0f);
    // The last two hex digits are alpha: 80 in hex is 128, so the value is 128/255, about 0.502.
    EXPECT_NEAR(enemy.tint.a, 128.0f / 255.0f, 1e-6f);
    ASSERT_TRUE(enemy.drop);
    EXPECT_EQ(enemy.drop->objects.at(0).name, "Coin");
    EXPECT_EQ(enemy.stats.hp, 7);
    EXPECT_FLOAT_EQ(enemy.stats.speed, 0.0f);  // not in the file: the type's default
    ASSERT_EQ(enemy.waypoints.size(), 2u);
    ExpectNear(enemy.waypoints[1], {0, 0, 2});
    ASSERT_EQ(enemy.phases.size(), 2u);
    EXPECT_EQ(enemy.phases[0].hp, 2);
    // The second phase is an empty record, so hp is the default 1 and not the 2 read for the entry
    // before it.
    EXPECT_EQ(enemy.phases[1].hp, 1);
    EXPECT_EQ(enemy.flags, (std::vector<bool>{true, false, true}));

    // References point at this instance's objects and components; a Ref<Label> takes a subclass.
    EXPECT_EQ(enemy.home.Get(), scene.FindByPath("Level/Track/Start"));
    auto& title = Get<FancyLabel>(scene, "Level/Hud/Title");
    EXPECT_EQ(enemy.label.Get(), &title);
    EXPECT_EQ(title.text, "Go");
    EXPECT_FLOAT_EQ(title.glow, 0.5f);
    EXPECT_EQ(title.color, (Color{0, 1, 0, 1}));
    // The null entry keeps its place as an empty reference, so the list has three elements and not
    // two.
    ASSERT_EQ(enemy.labels.size(), 3u);
    EXPECT_EQ(enemy.labels[0].Get(), &title);
    EXPECT_EQ(enemy.labels[1].Get(), &Get<Label>(scene, "Level/Hud/Plain"));
    EXPECT_FALSE(enemy.labels[2]);
    EXPECT_EQ(enemy.onDefeat.handler, "Hit");
    EXPECT_EQ(enemy.onDefeat.target.Get(), &enemy);
    EXPECT_TRUE(enemy.onDefeat.Invoke());
    EXPECT_EQ(enemy.hits, 1);

    // A second instance gets references to its own objects.
    GameObject& second = scene.Instantiate(*prefab);
    auto& secondEnemy = *second.GetComponent<Enemy>();
    // Both roots are now named "Level", so a scene path could not tell them apart. Walking down
    // from second (Track, then Start) reaches the object that belongs to this instance.
    EXPECT_EQ(secondEnemy.home.Get(), &second.GetTransform().Child(0).Child(0).Owner());
    EXPECT_NE(secondEnemy.label.Get(), &title);
    secondEnemy.onDefeat.Invoke();
    EXPECT_EQ(secondEnemy.hits, 1);
    // The first enemy stays at the one hit from its own Invoke above, which shows that the second
    // binding did not call into it.
    EXPECT_EQ(enemy.hits, 1);
}

// Three levels of nesting: Level holds Squad as Wave, and Squad holds Enemy as Left and Right. The
// checks follow what each layer may change and where its references end up.
TEST_F(AssetsLoader, NestedPrefabsExpandWithOverridesAndReferencesIntoThem) {
    // These references count from this prefab's own root, so "Body" and "." must lead to the
    // matching objects of whichever instance they are expanded into.
    assets.Write("Prefabs/Enemy.json", R"({
      "name": "Enemy",
      "components": [{"type": "Enemy", "fields": {
        "health": 5, "label": {"component": "Body"}, "home": {"object": "."}}}],
      "children": [{"name": "Body", "position": [0, 1, 0],
                    "components": [{"type": "Label", "fields": {"text": "grunt"}}]}]
    })");
    // An override key is a component type on the instance's root, or an object path followed by
    // the type: "Enemy" is on Right itself, "Body/Label" is on its child.
    assets.Write("Prefabs/Squad.json", R"({
      "name": "Squad",
      "children": [
        {"prefab": "Prefabs/Enemy", "name": "Left", "position": [-1, 0, 0]},
        {"prefab": "Prefabs/Enemy.json", "name": "Right", "position": [1, 0, 0],
         "overrides": {"Enemy": {"health": 9}, "Body/Label": {"text": "captain"}}}
      ]
    })");
    assets.Write("Levels/Level.json", R"({
      "name": "Level",
      "children": [
        {"prefab": "Prefabs/Squad", "name": "Wave", "position": [0, 0, 10]},
        {"prefab": "Prefabs/Enemy", "name": "Boss", "scale": 3,
         "overrides": {"Enemy": {"health": 50, "boss": true, "home": {"object": "Wave/Right"}}}},
        {"prefab": "Prefabs/Enemy"},
        {"name": "Watcher", "components": [{"type": "Enemy", "fields": {
          "label": {"component": "Wave/Left/Body"}, "home": {"object": "Boss"}}}]}
      ]
    })");
    PrefabPtr prefab = Load("Levels/Level");
    ASSERT_TRUE(prefab);
    Scene scene;
    scene.Instantiate(*prefab);
    // Level, Wave and Watcher are 3 objects, and the four Enemy instances (Left, Right, Boss and
    // the unnamed one) bring a Body each, 4 x 2 = 8, which makes 11.
    EXPECT_EQ(scene.ObjectCount(), 11u);

    auto& left = Get<Enemy>(scene, "Level/Wave/Left");
    // Left has no overrides, so the prefab's 5 stays although its sibling Right is set to 9.
    EXPECT_EQ(left.health, 5);
    EXPECT_EQ(left.home.Get(), scene.FindByPath("Level/Wave/Left"));
    EXPECT_EQ(left.label.Get(), &Get<Label>(scene, "Level/Wave/Left/Body"));
    EXPECT_EQ(left.label->text, "grunt");

    auto& right = Get<Enemy>(scene, "Level/Wave/Right");
    EXPECT_EQ(right.health, 9);
    EXPECT_EQ(right.label.Get(), &Get<Label>(scene, "Level/Wave/Right/Body"));
    EXPECT_EQ(right.label->text, "captain");
    // Parent positions add up: Wave (0, 0, 10), Right (1, 0, 0) and Body (0, 1, 0) give (1, 1,
    // 10).
    ExpectNear(scene.FindByPath("Level/Wave/Right/Body")->GetTransform().Position(), {1, 1, 10});

    auto& boss = Get<Enemy>(scene, "Level/Boss");
    EXPECT_EQ(boss.health, 50);
    EXPECT_TRUE(boss.boss);
    EXPECT_EQ(boss.home.Get(), scene.FindByPath("Level/Wave/Right"));  // counted from Level's root
    // The override leaves "label" alone, so the prefab's own reference still applies and leads to
    // Boss's Body.
    EXPECT_EQ(boss.label.Get(), &Get<Label>(scene, "Level/Boss/Body"));
    ExpectNear(scene.FindByPath("Level/Boss")->GetTransform().LocalScale(), {3, 3, 3});

    EXPECT_EQ(Get<Enemy>(scene, "Level/Enemy").health, 5);  // unnamed instance keeps its name

    auto& watcher = Get<Enemy>(scene, "Level/Watcher");
    // A reference written in Level can reach inside a nested prefab, here two prefabs deep.
    EXPECT_EQ(watcher.label.Get(), left.label.Get());
    EXPECT_EQ(watcher.home.Get(), scene.FindByPath("Level/Boss"));
}

TEST_F(AssetsLoader, LoadedAssetsAreCachedUntilClearCache) {
    assets.Write("Prefabs/Coin.json", R"({"components": [{"type": "Image"}]})");
    std::string level = R"({"name": "Level", "children": [)";
    for (int i = 0; i < 300; ++i) {
        // Each round adds two children, a Coin instance and an object whose drop field refers to
        // the same Coin, so the asset is used in two different ways.
        level +=
            std::string(i == 0 ? "" : ",") +
            R"({"prefab": "Prefabs/Coin"}, {"components": [{"type": "Enemy", "fields": {"drop": "Prefabs/Coin"}}]})";
    }
    assets.Write("Levels/Level.json", level + "]}");
    PrefabPtr prefab = Load("Levels/Level.json");
    ASSERT_TRUE(prefab);
    // One root plus 300 rounds of two objects.
    EXPECT_EQ(prefab->objects.size(), 601u);

    Scene scene;
    GameObject& root = scene.Instantiate(*prefab);
    // Coin is asked for separately, after the level, and must still equal the prefab that all the
    // drop fields hold.
    const PrefabPtr coin = Load("Prefabs/Coin");
    for (Enemy* enemy : root.GetComponentsInChildren<Enemy>())
        EXPECT_EQ(enemy->drop, coin);

    // Breaking the file on disk does not reach loads until the cache is cleared.
    assets.Write("Prefabs/Coin.json", "{ broken");
    EXPECT_TRUE(loader.LoadBlocking("Levels/Level.json").Ok());
    loader.ClearCache();
    // Load() would record a failure here because it expects success, so the loader is called
    // directly.
    const AssetResult broken = loader.LoadBlocking("Levels/Level.json");
    ASSERT_FALSE(broken.Ok());
    // Used 600 times, reported once, and named once where the level first uses it.
    ASSERT_EQ(broken.errors.size(), 2u) << broken.ErrorText();
    // The cause comes first, followed by the place that uses the broken asset.
    EXPECT_EQ(broken.errors[0].file, "Prefabs/Coin.json");
    // rfind with position 0 matches at the start only, so the rest of the parser's message may
    // vary.
    EXPECT_EQ(broken.errors[0].message.rfind("bad JSON at line 1", 0), 0u) << broken.ErrorText();
    // The entry gives no name and the broken file cannot supply one, yet the error still has
    // "Coin", which matches the asset's path.
    EXPECT_EQ(broken.errors[1].ToString(),
              "Levels/Level.json: object \"Coin\", field \"prefab\": asset \"Prefabs/Coin.json\" "
              "has errors");
}

}  // namespace
}  // namespace platform::assets_test
