/*
 * Feeds broken asset files to the loader and checks that a load fails without a prefab and with
 * errors that say where the mistake is. Small builders produce the JSON text, BrokenCases pairs
 * file sets with the message they must cause, and one parameterized test writes a case's files to
 * a fresh folder, loads and compares. The separate tests after it cover what a single message
 * can't show: how many errors come and in which order, limits on depth, values and error count, a
 * required field set by an override, and how asset paths resolve.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "AssetsTestSupport.h"
#include "platform/assets/AssetJsonReader.h"
#include "platform/assets/AssetLoader.h"
#include "platform/assets/AssetPath.h"

namespace platform::assets_test {
namespace {

// A level whose child "Track/Enemy3" carries an Enemy with the given fields, next to "Hud"
// (an Image only) and "Both" (a Label and a FancyLabel).
std::string LevelWithEnemy(const std::string& fields) {
    // The text goes between the braces unchecked, so a case can pass wrong values, unknown names
    // or several fields joined by commas. Object paths leave out the root, in messages and
    // references alike, so the Enemy is at "Track/Enemy3" and not "Level/Track/Enemy3".
    return R"({"name": "Level", "children": [
      {"name": "Track", "children": [
        {"name": "Enemy3", "components": [{"type": "Enemy", "fields": {)" +
           fields + R"(}}]}]},
      {"name": "Hud", "components": [{"type": "Image"}]},
      {"name": "Both", "components": [{"type": "Label"}, {"type": "FancyLabel"}]}
    ]})";
}

// `depth` objects "n", each the only child of the one before, around `leaf`.
std::string DeepLevel(int depth, const std::string& leaf = "{}") {
    // Depth 2 with the default leaf gives {"name": "n", "children": [{"name": "n", "children":
    // [{}]}]}: the outermost object is the root at level 0 and the leaf sits at level 2, so
    // `depth` is the leaf's distance from the root.
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += R"({"name": "n", "children": [)";
    text += leaf;
    for (int i = 0; i < depth; ++i)
        text += "]}";
    return text;
}

// Every field of a Follower set, except that `fields` replaces (or, given "", removes) some.
std::string FollowerFields(const std::map<std::string, std::string>& fields) {
    // These defaults are valid in a file that has the objects Track, Hud (with a Label) and Pop
    // (with Popups), and when Prefabs/Spark exists. The references count from the file's root.
    std::map<std::string, std::string> all = {
        {"target", R"({"object": "Track"})"},
        {"labels", R"([{"component": "Hud"}])"},
        {"route", R"([{"at": {"object": "Track"}}])"},
        {"onArrive", R"({"component": "Pop", "handler": "ReloadBtnClick"})"},
        {"spawn", R"("Prefabs/Spark")"},
        {"last", R"({"at": {"object": "Track"}})"},
    };
    for (const auto& [name, value] : fields)
        all[name] = value;
    std::string text;
    for (const auto& [name, value] : all) {
        // An empty value drops the key, whereas "null" writes an explicit null; the cases use
        // both, since a required field must refuse either. The comma depends on text and not on
        // the position in the map, so dropping the first entry leaves no stray comma.
        if (!value.empty())
            text += (text.empty() ? "\"" : ", \"") + name + "\": " + value;
    }
    return text;
}

// "Cam" follows with `fields`, next to "Track", "Hud" (a Label) and "Pop" (Popups).
std::string LevelWithFollower(const std::string& fields) {
    // With the default fields this level is valid once Prefabs/Spark exists, so a case that
    // changes one field gets its error from that change.
    return R"({"name": "Level", "children": [
      {"name": "Track"}, {"name": "Hud", "components": [{"type": "Label"}]},
      {"name": "Pop", "components": [{"type": "Popups"}]},
      {"name": "Cam", "components": [{"type": "Follower", "fields": {)" +
           fields + "}}]}]}";
}

// A set of files and one message that loading them must produce. The name becomes part of the
// test's name, so it has to be unique and made of letters, digits or underscores.
struct BrokenCase {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;  // a path ending in '/' is a folder
    // Passed to LoadBlocking as it is; it may leave out ".json", as "Prefabs/P0" does.
    std::string load;
    std::string expected;  // the start of one of the errors
};

// Shared start of the messages about the Enemy of LevelWithEnemy when that text is stored as
// Levels/L.json; a case adds the quoted field path and the problem. BadOverrideValue reuses it for
// a placed prefab renamed Enemy3, because a bad override is an error of the placing file.
const std::string kEnemyField = R"(Levels/L.json: object "Track/Enemy3", component Enemy, field )";

// Prefabs/P0 .. P<count-1>, each a variant of the next.
std::vector<std::pair<std::string, std::string>> PrefabChain(int count) {
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < count; ++i) {
        // Empty for the last file, which ends the chain with a plain {}. With count 40, P0 names
        // P1 and so on up to P39. The limit is 32 files, so P0 to P31 fit and the error comes from
        // P31, at the point where it names P32.
        const std::string next = i + 1 < count ? "Prefabs/P" + std::to_string(i + 1) : "";
        files.emplace_back("Prefabs/P" + std::to_string(i) + ".json",
                           next.empty() ? "{}" : R"({"prefab": ")" + next + "\"}");
    }
    return files;
}

// Prefabs/F0 .. F<count-1>: the last holds 11 objects, each other places ten of the next.
std::vector<std::pair<std::string, std::string>> FanOut(int count) {
    std::vector<std::pair<std::string, std::string>> files;
    // In FanOut(6), F5 has 11 objects. A placed prefab's root stands in for the child that places
    // it, so F4 has 1 + 10 * 11 = 111, and F1 has 111111, still under the limit of 200000. F0
    // passes the limit at its second child, with 1 + 2 * 111111 = 222223. Six short files are thus
    // enough to reach it.
    for (int i = 0; i < count; ++i) {
        std::string children;
        for (int k = 0; k < 10; ++k) {
            children += (k == 0 ? "" : ", ") +
                        (i + 1 < count ? R"({"prefab": "Prefabs/F)" + std::to_string(i + 1) + "\"}"
                                       : std::string("{}"));
        }
        files.emplace_back("Prefabs/F" + std::to_string(i) + ".json",
                           R"({"children": [)" + children + "]}");
    }
    return files;
}

// The trailing ", " lets the caller append one more key. ManyKeys(40) followed by "k7" makes an
// object of 41 entries whose last key repeats the eighth.
std::string ManyKeys(int count) {
    std::string keys;
    for (int i = 0; i < count; ++i)
        keys += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    return keys;
}
// The counterpart of kEnemyField for LevelWithFollower. Cam is a direct child of the root, so its
// path is a single name.
const std::string kFollowerField = R"(Levels/L.json: object "Cam", component Follower, field )";

// An expected text starts with the file that is held responsible: for a wrong value inside a
// placed prefab that is the prefab's file, for a bad override it is the placing file. A required
// reference that a prefab leaves open is charged to the level that places it without setting it,
// or to the prefab itself when that is loaded alone or named by an asset field.
std::vector<BrokenCase> BrokenCases() {
    const std::string level = "Levels/L.json";
    // A valid Enemy on the prefab's root, for the override cases. An override key names a
    // component of that root, such as "Enemy", or a child path and a component, such as
    // "Cam/Follower".
    const std::string prefabE = R"({"name": "E", "components": [{"type": "Enemy"}]})";
    // FollowerFields names Prefabs/Spark by default, so the cases that keep that value write this
    // file too; without it a missing asset would add an unrelated error. RequiredAssetNull
    // replaces spawn and does without.
    const std::pair<std::string, std::string> spark = {"Prefabs/Spark.json", "{}"};
    // A camera part that leaves its target to the file that places it.
    const std::pair<std::string, std::string> camPart = {
        "Prefabs/Cam.json", R"({"name": "Cam", "children": [{"name": "Track"},
          {"name": "Hud", "components": [{"type": "Label"}]},
          {"name": "Pop", "components": [{"type": "Popups"}]}],
          "components": [{"type": "Follower", "fields": {)" +
                                FollowerFields({{"target", ""}}) + "}}]}"};
    // Leaving a reference out and writing null give this same text, and so do a null list entry
    // and an unset record member.
    const std::string missing = "required reference is missing";
    return {
        {"RequiredReferenceLeftOut",
         {spark, {level, LevelWithFollower(FollowerFields({{"target", ""}}))}},
         level,
         kFollowerField + R"("target": )" + missing},
        {"RequiredReferenceNull",
         {spark, {level, LevelWithFollower(FollowerFields({{"target", "null"}}))}},
         level,
         kFollowerField + R"("target": )" + missing},
        {"RequiredHandlerNull",
         {spark, {level, LevelWithFollower(FollowerFields({{"onArrive", "null"}}))}},
         level,
         kFollowerField + R"("onArrive": )" + missing},
        {"RequiredAssetNull",
         {{level, LevelWithFollower(FollowerFields({{"spawn", "null"}}))}},
         level,
         kFollowerField + R"("spawn": )" + missing},
        {"RequiredListEntryNull",
         {spark,
          {level,
           LevelWithFollower(FollowerFields({{"labels", R"([{"component": "Hud"}, null])"}}))}},
         level,
         kFollowerField + R"("labels[1]": )" + missing},
        {"RequiredRecordMemberInList",
         {spark,
          {level, LevelWithFollower(FollowerFields(
                      {{"route", R"([{"at": {"object": "Track"}}, {"wait": 2}])"}}))}},
         level,
         kFollowerField + R"("route[1].at": )" + missing},
        {"RequiredRecordMemberOfRecordLeftOut",
         {spark, {level, LevelWithFollower(FollowerFields({{"last", ""}}))}},
         level,
         kFollowerField + R"("last.at": )" + missing},
        {"NonEmptyListEmpty",
         {spark, {level, LevelWithFollower(FollowerFields({{"route", "[]"}}))}},
         level,
         kFollowerField + R"("route": required list is empty)"},
        {"NonEmptyListLeftOut",
         {spark, {level, LevelWithFollower(FollowerFields({{"route", ""}}))}},
         level,
         kFollowerField + R"("route": required list is empty)"},
        {"RequiredReferenceOfInstanceNotOverridden",
         {spark, camPart, {level, R"({"name": "Level", "children": [{"prefab": "Prefabs/Cam"}]})"}},
         level,
         R"(Levels/L.json: object "Cam", component Follower, field "target": )" + missing},
        {"RequiredReferenceOverriddenWithNull",
         {spark,
          {"Prefabs/Cam.json", LevelWithFollower(FollowerFields({}))},
          {level, R"({"name": "Level", "children": [{"prefab": "Prefabs/Cam", "name": "C",
             "overrides": {"Cam/Follower": {"target": null}}}]})"}},
         level,
         R"(Levels/L.json: object "C/Cam", component Follower, field "target": )" + missing},
        {"PartThatLeavesAReferenceLoadedOnItsOwn",
         {spark, camPart},
         "Prefabs/Cam.json",
         R"(Prefabs/Cam.json: object "Cam", component Follower, field "target": )" + missing},
        {"AssetFieldNamesAPartThatLeavesAReference",
         {spark,
          camPart,
          {level, LevelWithFollower(FollowerFields({{"spawn", R"("Prefabs/Cam")"}}))}},
         level,
         R"(Prefabs/Cam.json: object "Cam", component Follower, field "target": )" + missing},
        {"AssetFieldNamesAnIncompleteAssetSaysWhere",
         {spark,
          camPart,
          {level, LevelWithFollower(FollowerFields({{"spawn", R"("Prefabs/Cam")"}}))}},
         level,
         kFollowerField + R"("spawn": asset "Prefabs/Cam.json" has errors)"},
        {"WrongValueType",
         {{level, LevelWithEnemy(R"("health": "five")")}},
         level,
         kEnemyField + R"("health": expected an integer, got "five")"},
        {"IntegerOutOfRange",
         {{level, LevelWithEnemy(R"("health": 3000000000)")}},
         level,
         kEnemyField + R"("health": integer 3000000000 is out of range)"},
        {"IntegerWithFraction",
         {{level, LevelWithEnemy(R"("health": 2.5)")}},
         level,
         kEnemyField + R"("health": expected an integer, got 2.5)"},
        {"BadColour",
         {{level, LevelWithEnemy(R"("tint": "#GG0000")")}},
         level,
         kEnemyField + R"("tint": expected a colour "#RRGGBB" or "#RRGGBBAA", got "#GG0000")"},
        {"BadVectorElement",
         {{level, LevelWithEnemy(R"("offset": [1, "x", 3])")}},
         level,
         kEnemyField + R"("offset[1]": expected a number, got "x")"},
        {"BadRecordInList",
         {{level, LevelWithEnemy(R"("phases": [{"hp": 1}, {"hp": true}])")}},
         level,
         kEnemyField + R"("phases[1].hp": expected an integer, got true)"},
        {"UnknownField",
         {{level, LevelWithEnemy(R"("helth": 3)")}},
         level,
         kEnemyField + R"("helth": unknown field "helth" (Enemy has: health, speed,)"},
        {"UnknownRecordField",
         {{level, LevelWithEnemy(R"("stats": {"mana": 3})")}},
         level,
         kEnemyField + R"("stats.mana": unknown field "mana" (Stats has: hp, speed))"},
        {"DanglingObjectReference",
         {{level, LevelWithEnemy(R"("home": {"object": "Track/Stat"})")}},
         level,
         kEnemyField + R"("home": reference to "Track/Stat": no such object in this file)"},
        {"MalformedReference",
         {{level, LevelWithEnemy(R"("home": "Track")")}},
         level,
         kEnemyField +
             R"("home": expected an object reference {"object": "Path/To/Object"} or null, got "Track")"},
        {"ReferenceNamesWrongType",
         {{level, LevelWithEnemy(R"("label": {"component": "Hud", "type": "Image"})")}},
         level,
         kEnemyField +
             R"("label": reference to the wrong component type: the field holds a Label, and Image is not one)"},
        {"ReferencedObjectLacksTheType",
         {{level, LevelWithEnemy(R"("label": {"component": "Hud"})")}},
         level,
         kEnemyField +
             R"("label": reference to the wrong component type: "Hud" has no Label component (it has Image))"},
        {"AmbiguousReference",
         {{level, LevelWithEnemy(R"("label": {"component": "Both"})")}},
         level,
         kEnemyField +
             R"("label": reference to "Both" is ambiguous: it has 2 components that are a Label)"},
        {"HandlerMissingOnTarget",
         {{level,
           LevelWithEnemy(
               R"("onDefeat": {"component": "Track/Enemy3", "type": "Enemy", "handler": "Explode"})")}},
         level,
         kEnemyField + R"("onDefeat": component Enemy has no handler "Explode" (it has Hit))"},
        {"UnknownComponentType",
         {{level, R"({"name": "Level", "components": [{"type": "Ghost", "fields": {"x": 1}}]})"}},
         level,
         R"(Levels/L.json: object "Level", component Ghost: unknown component type "Ghost")"},
        {"UnknownObjectKey",
         {{level, R"({"name": "Level", "children": [{"name": "Track", "postion": [0, 0, 0]}]})"}},
         level,
         R"(Levels/L.json: object "Track", field "postion": unknown key; an object takes name, tag,)"},
        {"LayerOutOfRange",
         {{level, R"({"name": "Level", "layer": 40})"}},
         level,
         R"(Levels/L.json: object "Level", field "layer": layer 40 is out of range 0..31)"},
        {"BadJson",
         {{level, "{\"name\": \"Level\",\n  \"children\": [\n}"}},
         level,
         "Levels/L.json: bad JSON at line 3, column 1:"},
        {"NumberOverflow",
         {{level, R"({"name": "Level", "layer": 1e999})"}},
         level,
         "Levels/L.json: bad JSON: number overflow parsing '1e999'"},
        {"DeeplyNestedJson",
         {{level, std::string(100000, '[') + std::string(100000, ']')}},
         level,
         "Levels/L.json: bad JSON: arrays and objects are nested deeper than 1000 levels"},
        {"DuplicateKeyInRoot",
         {{level, R"({"name": "Level", "layer": 1, "name": "Other"})"}},
         level,
         R"(Levels/L.json: bad JSON: the key "name" appears twice in the root object)"},
        {"DuplicateKeyInNestedObject",
         {{level,
           R"({"name": "Level", "children": [{}, {"position": [0, 0, 0], "position": [1, 1, 1]}]})"}},
         level,
         R"(Levels/L.json: bad JSON: the key "position" appears twice in the object at children[1])"},
        {"DuplicateKeyInLargeObject",
         {{level,
           R"({"components": [{"type": "Label", "fields": {)" + ManyKeys(40) + R"("k7": 0}}]})"}},
         level,
         R"(Levels/L.json: bad JSON: the key "k7" appears twice in the object at components[0].fields)"},
        {"PrefabsNestThroughTooManyFiles", PrefabChain(40), "Prefabs/P0",
         R"(Prefabs/P31.json: object "P32", field "prefab": assets nest through more than 32 files (Prefabs/P0.json -> ... -> Prefabs/P31.json -> Prefabs/P32.json))"},
        {"FileExpandsToTooManyObjects", FanOut(6), "Prefabs/F0",
         R"(Prefabs/F0.json: object "F1", field "prefab": the file expands to more than 200000 objects)"},
        {"NameTooLong",
         {{level, R"({"children": [{"name": ")" + std::string(257, 'a') + "\"}]}"}},
         level,
         R"(Levels/L.json: object "GameObject", field "name": object names are at most 256 characters long (this one has 257))"},
        {"RootIsNotAnObject",
         {{level, "[1, 2]"}},
         level,
         "Levels/L.json: the file must hold one JSON object (its root object), got an array of 2"},
        {"MissingFile", {}, "Levels/Nope", R"(Levels/Nope: asset "Levels/Nope" not found)"},
        {"UnreadableFile", {{"Levels/L.json/", ""}}, level, "Levels/L.json: cannot read the file"},
        {"MissingPrefab",
         {{level, R"({"name": "Level", "children": [{"prefab": "Prefabs/Ghost"}]})"}},
         level,
         R"(Levels/L.json: object "Ghost", field "prefab": asset "Prefabs/Ghost" not found)"},
        {"MissingAssetInField",
         {{level, LevelWithEnemy(R"("drop": "Prefabs/Coin")")}},
         level,
         kEnemyField + R"("drop": asset "Prefabs/Coin" not found)"},
        {"PrefabPathLeavesFolder",
         {{level, R"({"name": "Level", "children": [{"prefab": "../secret.json", "name": "S"}]})"}},
         level,
         R"(Levels/L.json: object "S", field "prefab": asset path "../secret.json" uses "..")"},
        {"AbsoluteAssetPath",
         {{level, LevelWithEnemy(R"("drop": "/etc/passwd")")}},
         level,
         kEnemyField + R"("drop": asset path "/etc/passwd" is absolute)"},
        {"PrefabCycle",
         {{"Prefabs/A.json", R"({"name": "A", "children": [{"prefab": "Prefabs/B"}]})"},
          {"Prefabs/B.json", R"({"name": "B", "children": [{"prefab": "Prefabs/A.json"}]})"}},
         "Prefabs/A.json",
         R"(Prefabs/B.json: object "A", field "prefab": prefab cycle: Prefabs/A.json -> Prefabs/B.json -> Prefabs/A.json)"},
        {"AssetFieldCycle",
         {{"Prefabs/Self.json",
           R"({"name": "Self", "components": [{"type": "Enemy", "fields": {"drop": "Prefabs/Self"}}]})"}},
         "Prefabs/Self.json",
         R"(Prefabs/Self.json: object "Self", component Enemy, field "drop": prefab cycle: Prefabs/Self.json -> Prefabs/Self.json)"},
        {"ErrorInsideNestedPrefab",
         {{"Prefabs/E.json",
           R"({"name": "E", "components": [{"type": "Enemy", "fields": {"speed": "fast"}}]})"},
          {level, R"({"name": "Level", "children": [{"prefab": "Prefabs/E"}]})"}},
         level,
         R"(Prefabs/E.json: object "E", component Enemy, field "speed": expected a number, got "fast")"},
        {"NestedPrefabNamedWhereUsed",
         {{"Prefabs/E.json", "{"},
          {level, R"({"name": "Level", "children": [{"prefab": "Prefabs/E"}]})"}},
         level,
         R"(Levels/L.json: object "E", field "prefab": asset "Prefabs/E.json" has errors)"},
        {"BadOverrideValue",
         {{"Prefabs/E.json", prefabE},
          {level, R"({"name": "Level", "children": [{"name": "Track", "children": [
                       {"prefab": "Prefabs/E", "name": "Enemy3", "overrides": {"Enemy": {"health": "five"}}}]}]})"}},
         level,
         kEnemyField + R"("health": expected an integer, got "five")"},
        {"OverrideOfAbsentComponent",
         {{"Prefabs/E.json", prefabE},
          {level,
           R"({"name": "Level", "children": [{"prefab": "Prefabs/E", "overrides": {"Label": {"text": "x"}}}]})"}},
         level,
         R"(Levels/L.json: object "E", component Label: the prefab's object has no Label component to override)"},
        {"OverrideOfUnknownTypeInAChild",
         {{"Prefabs/E.json", prefabE},
          {level, R"({"name": "Level", "children": [{"name": "Track", "children": [
                       {"prefab": "Prefabs/E", "name": "Enemy3", "overrides": {"Ghost": {}}}]}]})"}},
         level,
         R"(Levels/L.json: object "Track/Enemy3", component Ghost: unknown component type "Ghost" in overrides)"},
        {"TooDeep",
         {{level, DeepLevel(300)}},
         level,
         "Levels/L.json: object \"" +
             [] {
                 // The root isn't part of the path, so 256 names lead to the object at level 256,
                 // the deepest one allowed. The loop adds 255 names to the first. DeepLevel(300)
                 // goes on below that object, and the child at level 257 is reported as its
                 // children[0].
                 std::string path = "n";
                 for (int i = 1; i < 256; ++i)
                     path += "/n";
                 return path;
             }() +
             "\", field \"children[0]\": objects are nested deeper than 256 levels"},
    };
}

class AssetsBrokenFile : public ::testing::TestWithParam<BrokenCase> {};

// Builds the folder, registry and loader anew, so neither files nor cached prefabs carry over from
// one case to another.
TEST_P(AssetsBrokenFile, IsRefusedWithAnErrorThatSaysWhere) {
    const BrokenCase& test = GetParam();
    TempAssets assets;
    for (const auto& [path, text] : test.files) {
        // Makes a folder with the name of an asset. "Levels/L.json/" is then found but can't be
        // read as a file, which must give "cannot read the file" and not "not found".
        if (path.ends_with('/')) {
            std::filesystem::create_directories(assets.Root() / path);
        } else {
            assets.Write(path, text);
        }
    }
    ComponentRegistry registry;
    RegisterTestComponents(registry);
    // Declared after the folder and the registry it is built with, so it is destroyed before both.
    AssetLoader loader(assets.Root(), registry);

    const AssetResult result = loader.LoadBlocking(test.load);
    EXPECT_FALSE(result.Ok());
    // A failed load gives no partial prefab, even where the rest of the file is fine.
    EXPECT_EQ(result.prefab, nullptr);
    // One mistake can yield several errors, in the part and at the place that uses it, so one
    // match is enough. The match is at the start of the message, so the right text reported for
    // the wrong file or object doesn't pass.
    bool found = false;
    for (const AssetError& error : result.errors)
        found = found || error.ToString().starts_with(test.expected);
    EXPECT_TRUE(found) << "expected an error starting with\n  " << test.expected << "\ngot\n"
                       << result.ErrorText();
}

// The lambda makes test names end in the case's name, such as /BadJson, instead of an index.
// GoogleTest refuses repeated names.
INSTANTIATE_TEST_SUITE_P(Cases, AssetsBrokenFile, ::testing::ValuesIn(BrokenCases()),
                         [](const auto& testInfo) { return testInfo.param.name; });

TEST(AssetsBrokenFiles, EveryProblemOfAFileIsReportedInOneLoad) {
    TempAssets assets;
    // Four unrelated mistakes: a string for an integer, a list for a number, an unknown field name
    // and a reference to an object that doesn't exist.
    assets.Write(
        "Levels/L.json",
        LevelWithEnemy(R"("health": "x", "speed": [], "nope": 1, "home": {"object": "Gone"})"));
    ComponentRegistry registry;
    RegisterTestComponents(registry);
    AssetLoader loader(assets.Root(), registry);
    const AssetResult result = loader.LoadBlocking("Levels/L.json");
    std::vector<std::string> fields;
    for (const AssetError& error : result.errors)
        fields.push_back(error.field);
    // Comparing the whole list checks count and order as well: stopping at the first error or
    // reporting a field twice would fail. The order is that of the fields in the file.
    EXPECT_EQ(fields, (std::vector<std::string>{"health", "speed", "nope", "home"}))
        << result.ErrorText();
}

// Objects may nest 256 levels deep, counting on into placed prefabs and into assets that fields
// name, and the answer is the same whether the prefab was parsed before (elsewhere) or not.
TEST(AssetsLimits, DepthCountsThroughPrefabsAndAssetFieldsCachedOrNot) {
    TempAssets assets;
    assets.Write("Prefabs/D.json", DeepLevel(100));  // 100 levels below its root
    // The prefab's root takes the leaf's place at level `depth`, so D's deepest object is at depth
    // + 100: 156 gives 256, which is allowed, and 157 gives 257.
    const auto placedAt = [](int depth) { return DeepLevel(depth, R"({"prefab": "Prefabs/D"})"); };
    // Here the deepest object is at depth + 1 + 100, so 155 gives 256 and 156 gives 257.
    const auto namedAt = [](int depth) {
        return DeepLevel(depth,
                         R"({"components": [{"type": "Enemy", "fields": {"drop": "Prefabs/D"}}]})");
    };
    // Two pairs, each with one depth on either side of the limit, so a count that is off by one
    // fails. The bool says whether the load must succeed.
    const std::vector<std::tuple<std::string, std::string, bool>> cases = {
        {"placed at 156", placedAt(156), true},
        {"placed at 157", placedAt(157), false},
        {"named at 155", namedAt(155), true},  // the named root counts one below the namer
        {"named at 156", namedAt(156), false},
    };
    ComponentRegistry registry;
    RegisterTestComponents(registry);
    for (const bool cachedFirst : {false, true}) {
        for (const auto& [name, text, loads] : cases) {
            assets.Write("Levels/L.json", text);
            // A new loader for each case starts with an empty cache. A shared one would have D
            // cached after the first case, and the uncached path would go untested for the others.
            AssetLoader loader(assets.Root(), registry);
            if (cachedFirst) {
                // D alone is 100 levels deep and loads. This leaves its parsed form in the loader,
                // so the level below meets the limit without D being parsed again.
                ASSERT_TRUE(loader.LoadBlocking("Prefabs/D").Ok());
            }
            const AssetResult result = loader.LoadBlocking("Levels/L.json");
            EXPECT_EQ(result.Ok(), loads) << name << (cachedFirst ? ", D cached" : "") << "\n"
                                          << result.ErrorText();
            // Parsed here, the prefab's deepest object is named; parsed before, the prefab is.
            const std::string why =
                cachedFirst ? R"(asset "Prefabs/D.json" is 100 levels deep and would nest )"
                              "objects deeper than 256 levels here"
                            : "objects are nested deeper than 256 levels";
            // The wording differs between the two paths, so this also shows that the cached case
            // really used the cached prefab.
            if (!loads) {
                EXPECT_NE(result.ErrorText().find(why), std::string::npos) << result.ErrorText();
            }
        }
    }
}

TEST(AssetsLimits, JsonValuesAndNestingAreCounted) {
    // Small limits let short texts reach them. Arrays, objects and plain values count, keys don't:
    // {"a": 1, "b": {"a": 2}} has two objects and two numbers, 4 of the 5 allowed, and its three
    // keys would take it to 7.
    const AssetJsonLimits limits{.maxValues = 5, .maxDepth = 3};
    // Four numbers and their array make exactly 5 and pass, with the // comment accepted as well;
    // a fifth number makes 6. For depth, the array in {"a": {"b": [null]}} is at level 3, and an
    // array in place of the null adds a fourth level.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[1, 2, 3, 4] // four and the array", ""},
        {"[1, 2, 3, 4, 5]", "bad JSON: the file holds more than 5 values; split it into prefabs"},
        {R"({"a": {"b": [null]}})", ""},
        {R"({"a": {"b": [[]]}})", "bad JSON: arrays and objects are nested deeper than 3 levels"},
        {R"({"a": 1, "b": {"a": 2}})", ""},  // the same key in two objects is fine
    };
    for (const auto& [text, problem] : cases) {
        AssetDocument out;
        // An empty string means the text was parsed. The whole message is compared here, not just
        // its start.
        EXPECT_EQ(ParseAssetJson(text, out, limits), problem) << text;
    }
}

TEST(AssetsLimits, AThousandBadFieldsListAHundredAndSayMoreFollow) {
    TempAssets assets;
    std::string fields;
    // Label has no field named x0 to x999, so one small object holds 1000 separate errors.
    for (int i = 0; i < 1000; ++i)
        fields += (i == 0 ? "\"x" : ", \"x") + std::to_string(i) + "\": 1";
    assets.Write("Levels/L.json",
                 R"({"components": [{"type": "Label", "fields": {)" + fields + "}}]}");
    ComponentRegistry registry;
    RegisterTestComponents(registry);
    AssetLoader loader(assets.Root(), registry);
    const AssetResult result = loader.LoadBlocking("Levels/L.json");
    // The first 100 errors are kept and one closing entry is added, which makes 101.
    ASSERT_EQ(result.errors.size(), 101u);
    EXPECT_EQ(result.errors[0].field, "x0");
    // The closing entry carries the file name but no object, component or field.
    EXPECT_EQ(result.errors.back().ToString(),
              "Levels/L.json: more errors follow; fix these first");
}

TEST(AssetsRequiredFields, HoldOnWhatIsInstanced) {
    TempAssets assets;
    // Cam's spawn names this file by default; without it the part would have a second error and
    // the count of 1 below would fail.
    assets.Write("Prefabs/Spark.json", "{}");
    // The part leaves "target" to its users; one sets it through an override that counts from
    // the placing file's root, and the complete level loads.
    assets.Write("Prefabs/Cam.json", R"({"name": "Cam", "children": [{"name": "Track"},
        {"name": "Hud", "components": [{"type": "Label"}]},
        {"name": "Pop", "components": [{"type": "Popups"}]}],
        "components": [{"type": "Follower", "fields": {)" +
                                         FollowerFields({{"target", ""}}) + "}}]}");
    // The key "Follower" has no child path, so it addresses the component on Cam's own root. Goal
    // belongs to Level and not to Cam, so the reference can't be found if it is looked up from the
    // prefab's root.
    assets.Write("Levels/L.json", R"({"name": "Level", "children": [{"name": "Goal"},
        {"prefab": "Prefabs/Cam", "overrides": {"Follower": {"target": {"object": "Goal"}}}}]})");
    ComponentRegistry registry;
    RegisterTestComponents(registry);
    AssetLoader loader(assets.Root(), registry);

    // This load comes before that of the part, so that Cam has already been parsed by the same
    // loader when it is asked for alone.
    const AssetResult level = loader.LoadBlocking("Levels/L.json");
    ASSERT_TRUE(level.Ok()) << level.ErrorText();
    // The part on its own is what an asset field would instance, and stays refused, also when
    // its parsed form is already cached.
    const AssetResult part = loader.LoadBlocking("Prefabs/Cam");
    EXPECT_FALSE(part.Ok());
    // The missing target is the part's single mistake, so having been parsed for the level must
    // neither hide that error nor add another.
    ASSERT_EQ(part.errors.size(), 1u) << part.ErrorText();
    EXPECT_EQ(part.errors[0].field, "target");
}

TEST(AssetsPath, ResolvesInsideTheFolderOnly) {
    TempAssets assets;
    assets.Write("Levels/A.json", "{}");
    assets.Write("Levels/B.level", "{}");
    // A sibling whose name begins with the root's full name, as X.0-outside does for X.0. A check
    // that merely compared the start of the path text would count it as inside.
    const auto outside =
        assets.Root().parent_path() / (assets.Root().filename().string() + "-outside");
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "secret.json") << "{}";
    // "escape" leads out of the root, and "inside" leads back into it. Together they show that the
    // target of a link decides, not the presence of one.
    std::filesystem::create_directory_symlink(outside, assets.Root() / "escape");
    std::filesystem::create_directory_symlink(assets.Root() / "Levels", assets.Root() / "inside");
    // A folder named like an asset, files reached through links, a name that is all extension.
    std::filesystem::create_directories(assets.Root() / "Levels/D");
    // This file lies beside the folder D, so "Levels/D" has to reach the file although that very
    // path exists as a folder.
    assets.Write("Levels/D.json", "{}");
    // std::filesystem takes a name such as ".json" as a stem without an extension, so
    // "Levels/.json" is completed to this file's name.
    assets.Write("Levels/.json.json", "{}");
    // A link within the root resolves to the name of its target, Levels/A.json, so the file has
    // one name however it is reached.
    std::filesystem::create_symlink(assets.Root() / "Levels/A.json",
                                    assets.Root() / "Levels/Link.json");
    std::filesystem::create_symlink(outside / "secret.json", assets.Root() / "Levels/Out.json");
    // Resolve gets the root with its own links followed. Otherwise, if the build folder were
    // itself reached through a link, resolved file paths would not start with the root's path.
    const auto root = std::filesystem::canonical(assets.Root());

    using Problem = AssetPath::Problem;
    // The third value is the resolved file's name relative to the root, and is empty on failure. A
    // ".." is refused even in "Levels/../Levels/A.json", which would end inside the folder, while
    // "." and a doubled slash are dropped. A backslash makes the path Invalid and not Outside.
    // "Levels/A.json/B" treats a file as a folder and is simply Missing.
    const std::vector<std::tuple<std::string, Problem, std::string>> cases = {
        {"Levels/A.json", Problem::None, "Levels/A.json"},
        {"Levels/A", Problem::None, "Levels/A.json"},
        {"./Levels//A.json", Problem::None, "Levels/A.json"},
        {"Levels/./A", Problem::None, "Levels/A.json"},
        {"Levels/B.level", Problem::None, "Levels/B.level"},
        {"inside/A", Problem::None, "Levels/A.json"},  // a link that stays inside is fine
        {"Levels/B", Problem::Missing, ""},            // ".json" only, no other extension
        {"Levels/C.json", Problem::Missing, ""},
        {"", Problem::Invalid, ""},
        {"Levels\\A.json", Problem::Invalid, ""},
        {"../secret.json", Problem::Outside, ""},
        {"Levels/../Levels/A.json", Problem::Outside, ""},
        {(outside / "secret.json").string(), Problem::Outside, ""},
        {"escape/secret.json", Problem::Outside, ""},
        {"escape/secret", Problem::Outside, ""},
        {"Levels/D", Problem::None, "Levels/D.json"},
        {"Levels/.json", Problem::None, "Levels/.json.json"},
        {"Levels/Link.json", Problem::None, "Levels/A.json"},
        {"Levels/Link", Problem::None, "Levels/A.json"},
        {"Levels/Out.json", Problem::Outside, ""},
        {"Levels/A.json/B", Problem::Missing, ""},
    };
    for (const auto& [path, problem, name] : cases) {
        const AssetPath resolved = AssetPath::Resolve(root, path);
        EXPECT_EQ(resolved.problem, problem) << path << ": " << resolved.message;
        EXPECT_EQ(resolved.name, name) << path;
        // A message must be there exactly when the path is refused, so a failure can't come
        // without an explanation.
        EXPECT_EQ(resolved.Ok(), resolved.message.empty()) << path;
    }
    // This folder lies beside the root and not in it, so the destructor of TempAssets doesn't
    // remove it.
    std::filesystem::remove_all(outside);
}

}  // namespace
}  // namespace platform::assets_test
