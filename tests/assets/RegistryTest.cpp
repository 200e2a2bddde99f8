/*
 * Checks the registry as a source of information about component types: their fields, the kinds of
 * those fields, their handlers and their inheritance. The first two tests read type descriptions
 * without any live component, while the last two create components in a scene, call handlers by
 * name and print current field values. Each test fills its own registry before asking it anything.
 * Several checks compare whole lists, so a change to the fields of a shared test component, or to
 * their order, has to be repeated in the expected values here.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "AssetsTestSupport.h"
#include "platform/assets/ComponentRegistry.h"
#include "platform/scene/Scene.h"

namespace platform::assets_test {
namespace {

// Pairs each field name with the registry's text for its schema, in the order the type holds its
// fields. Comparing the whole list catches missing, extra and reordered fields at once.
std::vector<std::pair<std::string, std::string>> FieldsOf(const ComponentRegistry& registry,
                                                          const ComponentType& type) {
    std::vector<std::pair<std::string, std::string>> fields;
    for (const FieldInfo& field : type.fields.fields) {
        fields.emplace_back(field.name, registry.DescribeSchema(field.schema));
    }
    return fields;
}

TEST(AssetsRegistry, DescribesFieldsKindsAndHandlersForTools) {
    ComponentRegistry registry;
    RegisterTestComponents(registry);

    std::vector<std::string> names;
    for (const auto& type : registry.Types())
        names.push_back(type->name);
    // The order counts in this comparison, not just the set of names.
    EXPECT_EQ(names, (std::vector<std::string>{"Label", "FancyLabel", "Image", "Enemy", "Popups",
                                               "Follower"}));

    const auto enemy = registry.Find("Enemy");
    ASSERT_TRUE(enemy);
    using Fields = std::vector<std::pair<std::string, std::string>>;
    // Lists and references are described by what they hold, so "labels" reads as a list of
    // references to Label, and a record is shown under its own name.
    EXPECT_EQ(FieldsOf(registry, *enemy), (Fields{{"health", "int"},
                                                  {"speed", "float"},
                                                  {"boss", "bool"},
                                                  {"title", "string"},
                                                  {"offset", "Vec3"},
                                                  {"turn", "Quat"},
                                                  {"tint", "Color"},
                                                  {"home", "object reference"},
                                                  {"label", "reference to Label"},
                                                  {"drop", "asset"},
                                                  {"onDefeat", "handler binding"},
                                                  {"stats", "record Stats"},
                                                  {"waypoints", "list of Vec3"},
                                                  {"labels", "list of reference to Label"},
                                                  {"phases", "list of record Stats"},
                                                  {"flags", "list of bool"}}));
    ASSERT_EQ(enemy->handlers.size(), 1u);
    EXPECT_EQ(enemy->handlers[0].name, "Hit");

    // A derived type that starts its Describe with the base's takes the base's fields.
    EXPECT_EQ(FieldsOf(registry, *registry.Find("FancyLabel")),
              (Fields{{"text", "string"}, {"color", "Color"}, {"glow", "float"}}));
    // A registered type without fields is found and has an empty list, whereas an unknown name
    // gives null.
    EXPECT_TRUE(registry.Find("Image")->fields.fields.empty());
    EXPECT_EQ(registry.Find("Nope"), nullptr);

    // One record description, shared by every field that holds the record.
    const auto& stats = enemy->fields.fields[static_cast<std::size_t>(enemy->fields.Find("stats"))];
    // Find gives a position in the field list, hence the cast before it is used as an index. Both
    // names were confirmed by the list comparison above.
    const auto& phases =
        enemy->fields.fields[static_cast<std::size_t>(enemy->fields.Find("phases"))];
    // "stats" holds the record directly, but "phases" is a list, so its record sits one step down
    // in the schema of the element.
    EXPECT_EQ(stats.schema.record, phases.schema.element->record);
}

// Takes the schema of a real reference field and asks which types may fill it: Label and the
// derived FancyLabel may, the unrelated Image may not.
TEST(AssetsRegistry, ReferenceChecksFollowInheritance) {
    ComponentRegistry registry;
    RegisterTestComponents(registry);
    const auto enemy = registry.Find("Enemy");
    const FieldSchema& labelRef = enemy->FindField("label")->schema;
    EXPECT_TRUE(registry.Find("Label")->IsA(labelRef));
    EXPECT_TRUE(registry.Find("FancyLabel")->IsA(labelRef));
    EXPECT_FALSE(registry.Find("Image")->IsA(labelRef));
    // Owning the field does not make Enemy a valid target for it.
    EXPECT_FALSE(enemy->IsA(labelRef));
}

// The return value tells whether a handler ran, and the reloads counter confirms it from the
// component's side.
TEST(AssetsRegistry, InvokeHandlerRunsTheNamedHandlerOnly) {
    ComponentRegistry registry;
    RegisterTestComponents(registry);
    Scene scene;
    GameObject& object = scene.CreateObject("ui");
    auto& popups = object.AddComponent<Popups>();
    auto& image = object.AddComponent<Image>();

    EXPECT_TRUE(registry.InvokeHandler(popups, "ReloadBtnClick"));
    EXPECT_EQ(popups.reloads, 1);
    // The name must match in full; "Reload" is just the beginning of the registered
    // "ReloadBtnClick".
    EXPECT_FALSE(registry.InvokeHandler(popups, "Reload"));
    EXPECT_FALSE(registry.InvokeHandler(image, "ReloadBtnClick"));

    // A component type the registry was never told about must give false as well.
    class Unregistered : public Component {};
    auto& unregistered = object.AddComponent<Unregistered>();
    EXPECT_FALSE(registry.InvokeHandler(unregistered, "ReloadBtnClick"));
    // Still 1, so none of the refused calls reached the handler on popups.
    EXPECT_EQ(popups.reloads, 1);
}

// Sets most fields to values whose text form has something to prove, such as shortening or
// references, and leaves boss, turn, drop and phases at their defaults.
TEST(AssetsRegistry, FieldsAsTextShowALiveComponentsCurrentValues) {
    ComponentRegistry registry;
    RegisterTestComponents(registry);
    Scene scene;
    GameObject& object = scene.CreateObject("Enemy3");
    auto& enemy = object.AddComponent<Enemy>();
    auto& label = scene.CreateObject("Label").AddComponent<Label>();
    enemy.health = -7;
    enemy.speed = 0.1f;
    // Longer than the text form allows: 80 characters are kept, followed by "..." inside the
    // quotes.
    enemy.title = std::string(100, 'x');
    enemy.offset = {1.5f, 0.0f, -2.0f};
    enemy.tint = {1.0f, 0.0f, 0.25f, 1.0f};
    // home refers to an object and prints just its name, while label refers to a component and
    // prints the object's name followed by the component type.
    enemy.home = label.Object();
    enemy.label = &label;
    // A binding prints as object, component type and handler, which gives "Enemy3" Enemy.Hit.
    enemy.onDefeat.target = &enemy;
    enemy.onDefeat.handler = "Hit";
    enemy.stats = {3, 2.5f};
    // With ten entries the text shows the first eight and then "... 10 in all".
    enemy.waypoints.assign(10, Vec3{});
    enemy.labels = {&label, nullptr};
    enemy.flags = {true, false};

    std::vector<std::pair<std::string, std::string>> fields;
    for (const auto& field : registry.FieldsAsText(enemy))
        fields.emplace_back(field.name, field.value);
    const std::string zero = "[0, 0, 0]";
    using Fields = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(
        fields,
        (Fields{{"health", "-7"},
                {"speed", "0.1"},
                {"boss", "false"},
                {"title", "\"" + std::string(80, 'x') + "...\""},
                {"offset", "[1.5, 0, -2]"},
                {"turn", "[0, 0, 0, 1]"},
                {"tint", "[1, 0, 0.25, 1]"},
                {"home", "\"Label\""},
                {"label", "\"Label\" Label"},
                {"drop", "null"},
                {"onDefeat", "\"Enemy3\" Enemy.Hit"},
                {"stats", "{hp: 3, speed: 2.5}"},
                {"waypoints", "[" + zero + ", " + zero + ", " + zero + ", " + zero + ", " + zero +
                                  ", " + zero + ", " + zero + ", " + zero + ", ... 10 in all]"},
                {"labels", "[\"Label\" Label, null]"},
                {"phases", "[]"},
                {"flags", "[true, false]"}}));

    // A reference to something destroyed reads as empty; an unregistered type has no fields.
    scene.Destroy(label.Object());
    // From here on the label variable refers to a component whose object has been destroyed, so it
    // must not be used again.
    scene.FlushDestroyed();
    // Index 7 is home, counting from health at 0. The enemy itself is still alive, and its
    // reference has to notice that the target is gone.
    EXPECT_EQ(registry.FieldsAsText(enemy)[7].value, "null");
    class Unregistered : public Component {};
    EXPECT_TRUE(registry.FieldsAsText(object.AddComponent<Unregistered>()).empty());
}

}  // namespace
}  // namespace platform::assets_test
