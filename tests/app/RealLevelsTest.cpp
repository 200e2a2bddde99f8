// The game's own levels, played through the headless runner in the real main scene: each one
// is won by its steering route and lost by a run that never steers, and a few traces are read
// in detail.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/runner/PlayCommand.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Allows comments in the file. A missing or malformed file throws nothing: the result is a
// discarded value, neither object nor array, and calling value() or at() on it does throw. Check
// is_object() first where a bad file must be survivable.
json ReadJson(const fs::path& path) {
    std::ifstream in(path);
    return json::parse(in, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/true);
}

// The two level lists of the main scene's level controller, as written in the scene file.
struct SceneLevels {
    // Names without folder or extension, in playing order; these are played once before the
    // rotation begins.
    std::vector<std::string> noRepeat;
    // Played in this order after the first list, starting over when the last one is done.
    std::vector<std::string> rotation;
};

// Looks at the components of the root's direct children only, not deeper in the tree. If two
// controllers were present, the later one would replace both lists. An unreadable scene gives two
// empty lists.
SceneLevels ReadSceneLevels() {
    SceneLevels levels;
    const json scene = ReadJson(fs::path(RUNNER_ASSETS_DIR) / "Scenes" / "Main.json");
    // Keeps a discarded parse result away from value(), which throws on anything but an object.
    // This also runs while the parameterized tests are being registered, where an exception would
    // stop the whole program rather than fail one test.
    if (!scene.is_object())
        return levels;
    for (const json& object : scene.value("children", json::array())) {
        for (const json& component : object.value("components", json::array())) {
            if (component.value("type", "") != "LevelControllerScript")
                continue;
            // A controller without fields throws here, while a missing list inside the fields just
            // comes back empty.
            const json& fields = component.at("fields");
            levels.noRepeat = fields.value("noRepeatLevelsPrefabs", std::vector<std::string>{});
            levels.rotation = fields.value("levelsPrefabs", std::vector<std::string>{});
        }
    }
    return levels;
}

// The first levels followed by the rotation, built in the local copy. Duplicates are kept, which
// matters for the test names made from this list below.
std::vector<std::string> AllSceneLevels() {
    SceneLevels levels = ReadSceneLevels();
    levels.noRepeat.insert(levels.noRepeat.end(), levels.rotation.begin(), levels.rotation.end());
    return levels.noRepeat;
}

// Copies the matching lines in trace order, so front and back of the result are the first and last
// such event. A line without an "event" field throws.
std::vector<json> Events(const std::vector<json>& trace, const std::string& name) {
    std::vector<json> found;
    for (const json& line : trace) {
        if (line.at("event") == name)
            found.push_back(line);
    }
    return found;
}

// Narrows the contact events to one kind, still in trace order.
std::vector<json> Contacts(const std::vector<json>& trace, const std::string& kind) {
    std::vector<json> found;
    for (const json& line : Events(trace, "contact")) {
        if (line.at("kind") == kind)
            found.push_back(line);
    }
    return found;
}

// Gives the first contact with the object, or null if it was never touched. The pointer leads into
// `trace`, so the vector must outlive it and stay unchanged: keep the result of Play in a variable
// rather than passing the call itself.
const json* ContactWith(const std::vector<json>& trace, const std::string& object) {
    for (const json& line : trace) {
        if (line.at("event") == "contact" && line.at("object") == object)
            return &line;
    }
    return nullptr;
}

// Gives each test its own folder and fresh options, with the store in memory so that no progress
// carries over from one play to the next. Tests either call Play or set the script themselves and
// call RunPlay.
class RealLevels : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test's name goes in as a hash because a parameterized test's name contains a slash,
        // which would turn into a subfolder. The seed is 0 unless the tests are shuffled, so the
        // same folder name comes back from run to run.
        folder_ = fs::temp_directory_path() /
                  ("runner-levels-" +
                   std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   std::to_string(std::hash<std::string>{}(
                       ::testing::UnitTest::GetInstance()->current_test_info()->name())));
        // Clears what a run that crashed before TearDown may have left under the same name.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        options_.assets = RUNNER_TEST_ASSETS_DIR;
        options_.store = ":memory:";
        options_.trace = (folder_ / "trace.jsonl").string();
        options_.seconds = 60;  // longer than the longest level takes
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Plays `level` from the game's levels with a script of the tests' assets folder.
    std::vector<json> Play(const std::string& level, const std::string& script) {
        options_.levels = {"Levels/" + level + ".json"};
        options_.script = (fs::path(RUNNER_TEST_ASSETS_DIR) / "Scripts" / script).string();
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. After a
        // failed run the trace is still read, and the caller's own assertions go on from there.
        EXPECT_EQ(RunPlay(options_), 0) << level << " with " << script;
        // The lines are copied out of the file, so a second Play in the same test can reuse the
        // trace path without disturbing the first result.
        std::vector<json> lines;
        std::ifstream in(options_.trace);
        for (std::string line; std::getline(in, line);)
            lines.push_back(json::parse(line));
        return lines;
    }

    fs::path folder_;
    PlayOptions options_;
};

TEST_F(RealLevels, TheMainSceneNamesThreeFirstLevelsAndSixInRotation) {
    const SceneLevels levels = ReadSceneLevels();
    EXPECT_EQ(levels.noRepeat,
              (std::vector<std::string>{"GreenMeadow", "SpikeValley", "CrusherCanyon"}));
    EXPECT_EQ(levels.rotation.size(), 6u);
    // A level added to the scene needs both its own file and a route script of the same name among
    // the tests' assets; this reports a missing one by name.
    for (const std::string& name : AllSceneLevels()) {
        EXPECT_TRUE(fs::exists(fs::path(RUNNER_ASSETS_DIR) / "Levels" / (name + ".json"))) << name;
        EXPECT_TRUE(
            fs::exists(fs::path(RUNNER_TEST_ASSETS_DIR) / "Scripts" / "Levels" / (name + ".json")))
            << name << " has no winning route for the tests";
    }
}

// With three first levels and six in rotation, stored number 3 is the rotation's first entry, 8 is
// its last (3 + 5), and 9 comes round to the first again.
TEST_F(RealLevels, AStoredLevelNumberPlaysTheFirstLevelsOnceThenTheRotation) {
    const struct {
        int stored;
        const char* level;
    } cases[] = {{0, "GreenMeadow"}, {1, "SpikeValley"}, {2, "CrusherCanyon"},
                 {3, "MirrorLake"},  {8, "LongRoad"},    {9, "MirrorLake"}};
    for (const auto& c : cases) {
        const std::string script = "store" + std::to_string(c.stored) + ".json";
        std::ofstream(folder_ / script) << R"({"store": {"CurrentLevel": )" << c.stored << "}}";
        // No level list is set here, unlike in Play, so that the stored number decides which level
        // loads.
        options_.script = (folder_ / script).string();
        // Only the level_load event is read, so the run can stop long before anything happens on
        // the track.
        options_.seconds = 0.1;
        ASSERT_EQ(RunPlay(options_), 0);
        std::ifstream in(options_.trace);
        // Stays empty if nothing loads, which then fails the comparison; with several loads the
        // last one counts.
        std::string loaded;
        for (std::string line; std::getline(in, line);) {
            const json event = json::parse(line);
            if (event["event"] == "level_load")
                loaded = event["name"];
        }
        EXPECT_EQ(loaded, c.level) << "stored level " << c.stored;
    }
}

// The test levels are played from the tests' assets folder; this looks in the game's own folder,
// where they must not turn up.
TEST_F(RealLevels, TheTestLevelsAreNotPartOfTheGame) {
    for (const char* name : {"Tutorial", "Straight", "Narrow", "Long"})
        EXPECT_FALSE(
            fs::exists(fs::path(RUNNER_ASSETS_DIR) / "Levels" / (std::string(name) + ".json")))
            << name;
}

// Adds a level name as the parameter to the fixture, so each level is a separate test with its own
// folder and its own pass or fail.
class EveryRealLevel : public RealLevels, public ::testing::WithParamInterface<std::string> {};

TEST_P(EveryRealLevel, ItsRouteWinsAndARunThatNeverSteersDies) {
    const std::string& level = GetParam();
    {
        SCOPED_TRACE("the winning route");
        const std::vector<json> trace = Play(level, "Levels/" + level + ".json");
        const auto ends = Events(trace, "run_end");
        // The size is asserted, not just expected, because the lines below index the first
        // element. It also shows that the trace holds this one run alone.
        ASSERT_EQ(ends.size(), 1u);
        const std::string outcome = ends[0]["outcome"];
        // A run can be won in two ways: "dance" when every wall met was broken, or "stuck" when
        // one finally held the character. Both bring up the win popup.
        ASSERT_TRUE(outcome == "dance" || outcome == "stuck") << outcome;
        const auto popups = Events(trace, "popup");
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_EQ(popups[0]["kind"], "win");

        // The summary is the trace's last line.
        const json& summary = trace.back();
        EXPECT_GT(summary["health"].get<int>(), 0);
        const auto walls = Events(trace, "wall");
        if (outcome == "dance") {
            EXPECT_EQ(summary["Multiplier"], 11.0);
            for (const json& wall : walls)
                EXPECT_EQ(wall["result"], "break");
        } else {
            // Guards back() and the size() - 1 implied by the loop below, both of which need at
            // least one wall.
            ASSERT_FALSE(walls.empty());
            EXPECT_EQ(walls.back()["result"], "stuck");
            for (std::size_t i = 0; i + 1 < walls.size(); ++i)
                EXPECT_EQ(walls[i]["result"], "break");
            // The wall that holds is not earned, so the multiplier is one less: stuck at the wall
            // marked 5, the run ends with 4.
            EXPECT_DOUBLE_EQ(summary["Multiplier"].get<double>(),
                             walls.back()["multiplier"].get<double>() - 1.0);
        }
        EXPECT_GT(summary["CrystalsCount"].get<int>(), 0);
        EXPECT_EQ(summary["CrystalsCount"].get<std::size_t>(), Contacts(trace, "crystal").size());

        // Each object is touched once at most, and the last contact leaves the final health.
        std::set<std::string> touched;
        for (const json& contact : Events(trace, "contact"))
            EXPECT_TRUE(touched.insert(contact["object"]).second) << contact.dump();
        // Equal only if nothing changed the health after the last contact.
        EXPECT_EQ(Events(trace, "contact").back()["health"], summary["health"]);
        EXPECT_TRUE(Events(trace, "data_error").empty());
    }
    {
        SCOPED_TRACE("a run that never steers");
        const std::vector<json> trace = Play(level, "Careless.json");
        const auto ends = Events(trace, "run_end");
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0]["outcome"], "death");
        const auto popups = Events(trace, "popup");
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_EQ(popups[0]["kind"], "lose");
        EXPECT_LE(trace.back()["health"].get<int>(), 0);
        EXPECT_NEAR(trace.back()["position"][0].get<double>(), 10.55,
                    1e-3);  // never left the middle
    }
}

// The level list is read from the scene before the first test runs. Level names become test names,
// so they must be unique across both lists and made of letters, digits and underscores; otherwise
// registration aborts the program.
INSTANTIATE_TEST_SUITE_P(MainScene, EveryRealLevel, ::testing::ValuesIn(AllSceneLevels()),
                         [](const ::testing::TestParamInfo<std::string>& row) {
                             return row.param;
                         });

TEST_F(RealLevels, SpikeValleyWonWithTheMagnetAndStuckAtTheFourthWall) {
    const std::vector<json> trace = Play("SpikeValley", "Levels/SpikeValley.json");

    // The magnet pulls in the crystals of both side lanes while the route keeps to one.
    const auto magnets = Contacts(trace, "magnet");
    ASSERT_EQ(magnets.size(), 1u);
    EXPECT_EQ(magnets[0]["object"], "Boosters/Magnet1");
    const auto crystals = Contacts(trace, "crystal");
    ASSERT_EQ(crystals.size(), 24u);
    // A set, so that 24 contacts with fewer than 24 different crystals would be noticed.
    std::set<std::string> picked;
    for (const json& crystal : crystals) {
        EXPECT_GT(crystal["t"].get<double>(), magnets[0]["t"].get<double>());
        picked.insert(crystal["object"]);
    }
    EXPECT_EQ(picked.size(), 24u);  // every crystal of the level

    // The route never touches a spike trap.
    EXPECT_TRUE(Contacts(trace, "trap").empty());

    // Three walls break, each costing its health (8, 16, 24); the fourth stops the character.
    const auto walls = Events(trace, "wall");
    // Must hold before the loop, which uses the same index for the four names.
    ASSERT_EQ(walls.size(), 4u);
    const char* names[] = {"RunOut/X2", "RunOut/X3", "RunOut/X4", "RunOut/X5"};
    for (std::size_t i = 0; i < walls.size(); ++i) {
        EXPECT_EQ(walls[i]["object"], names[i]);
        EXPECT_EQ(walls[i]["result"], i < 3 ? "break" : "stuck");
        EXPECT_EQ(walls[i]["multiplier"], static_cast<double>(i + 2));
    }
    // The same walls are traced twice: "wall" events carry the result and multiplier, while the
    // contacts carry the health left afterwards.
    const auto wallContacts = Contacts(trace, "wall");
    ASSERT_EQ(wallContacts.size(), 4u);
    // The last health reading before the walls comes from touching this zone; the costs below are
    // counted from it.
    const json* zone = ContactWith(trace, "RunOut/Zone2");
    ASSERT_NE(zone, nullptr);
    int before = (*zone)["health"];
    for (int i = 0; i < 3; ++i) {
        // `before` moves along with each wall, so each price is checked alone. Together the three
        // take 8 + 16 + 24 = 48 from the health at the zone.
        EXPECT_EQ(wallContacts[i]["health"].get<int>(), before - 8 * (i + 1));
        before = wallContacts[i]["health"];
    }
    EXPECT_EQ(wallContacts[3]["health"], before);  // stuck: no health paid

    const json& summary = trace.back();
    EXPECT_EQ(Events(trace, "run_end").at(0)["outcome"], "stuck");
    EXPECT_EQ(summary["Multiplier"], 4.0);
    EXPECT_EQ(summary["CrystalsCount"], 24);
    EXPECT_EQ(summary["health"], before);
}

TEST_F(RealLevels, CrusherCanyonsReverseBoosterTurnsTheRowOfRedsGreen) {
    const std::vector<json> trace = Play("CrusherCanyon", "Levels/CrusherCanyon.json");
    const auto reverses = Contacts(trace, "reverse");
    ASSERT_EQ(reverses.size(), 1u);
    // The figure in the middle of the row after the booster was written as -15 and now gives 15.
    const json* red = ContactWith(trace, "Enemies/E9");
    ASSERT_NE(red, nullptr);
    EXPECT_GT((*red)["t"].get<double>(), reverses[0]["t"].get<double>());
    // An exact sum, so it also requires that nothing else changed the health between the booster
    // and this figure.
    EXPECT_EQ((*red)["health"].get<int>(), reverses[0]["health"].get<int>() + 15);
    // Every crusher and spike trap is passed untouched.
    EXPECT_TRUE(Contacts(trace, "trap").empty());
    EXPECT_EQ(Events(trace, "run_end").at(0)["outcome"], "stuck");
    EXPECT_EQ(Events(trace, "wall").back()["object"], "RunOut/X5");
}

TEST_F(RealLevels, CrusherCanyonWithoutTheReverseBoosterEndsAtTheRowOfReds) {
    // Keeps to the left lane from the start, past the booster in the middle.
    const std::vector<json> trace = Play("CrusherCanyon", "CrusherCanyonLeftLane.json");
    EXPECT_TRUE(Contacts(trace, "reverse").empty());
    const auto ends = Events(trace, "run_end");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0]["outcome"], "death");
    const json* red = ContactWith(trace, "Enemies/E8");
    ASSERT_NE(red, nullptr);
    // Exactly 0, not below: the 15 gathered on the way meets a -15. Reaching zero is already
    // death, as the matching times on the next line show.
    EXPECT_EQ((*red)["health"], 0);
    EXPECT_EQ((*red)["t"], ends[0]["t"]);
    // The greens on the way: 1 + 4 + 3 + 5 + 2 = 15, all of it lost to the -15.
    int expected = 1;
    // Listed in the order the route meets them, since each must leave more health than the one
    // before: from 1 to 5, 8, 13 and 15.
    for (const char* green : {"Enemies/E1", "Enemies/E2", "Enemies/E4", "Enemies/E6"}) {
        const json* contact = ContactWith(trace, green);
        ASSERT_NE(contact, nullptr) << green;
        EXPECT_GT((*contact)["health"].get<int>(), expected);
        expected = (*contact)["health"];
    }
    EXPECT_EQ(expected, 15);

    const auto popups = Events(trace, "popup");
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0]["kind"], "lose");
    // The lose popup waits two seconds after the death.
    EXPECT_NEAR(popups[0]["t"].get<double>() - ends[0]["t"].get<double>(), 2.0, 1e-6);
    EXPECT_TRUE(Events(trace, "wall").empty());
    EXPECT_EQ(trace.back()["Multiplier"], 1.0);
}

TEST_F(RealLevels, HammerHallsFirstCrusherComesDownOnARunThroughTheMiddle) {
    // The block hangs 6 units up when the level starts: only its moving down reaches the
    // character, before the spikes further on could.
    const std::vector<json> trace = Play("HammerHall", "Careless.json");
    const auto traps = Contacts(trace, "trap");
    // One contact in all: the crusher ends the run, so no later trap is reached.
    ASSERT_EQ(traps.size(), 1u);
    EXPECT_EQ(traps[0]["object"], "Traps/Crusher1/Block");
    EXPECT_LE(traps[0]["health"].get<int>(), 0);
    EXPECT_EQ(Events(trace, "run_end").at(0)["t"], traps[0]["t"]);
}

}  // namespace

// The loop a player goes through on the game's own levels: the first win is taken through the
// rewarded ad, which pays double the crystals times the multiplier; the next level is won and
// taken plainly; the coins buy a hat, worn on the run after.
TEST_F(RealLevels, TwoWinsPayTheirCrystalsAndTheCoinsBuyAHat) {
    // A route's times count from the start of its own level. Adding `from` to each lets several
    // routes follow one another in a single script.
    auto route = [](const std::string& level, double from) {
        json actions =
            ReadJson(fs::path(RUNNER_TEST_ASSETS_DIR) / "Scripts" / "Levels" / (level + ".json"))
                .at("actions");
        for (json& action : actions)
            action["at"] = action["at"].get<double>() + from;
        return actions;
    };
    // The times form one timeline. The first route must have won by 40 s and the second, begun at
    // 45 s, by 91 s, or the popup clicks find no popup. A route that gets longer means moving
    // everything after it.
    json actions = route("SpikeValley", 0.0);
    actions.push_back({{"at", 40.0}, {"click", "UI/PopupCanvas/Popup/BuyBtn"}});
    for (json& action : route("CrusherCanyon", 45.0))
        actions.push_back(action);
    actions.push_back({{"at", 91.0}, {"click", "UI/PopupCanvas/Popup/OkBtn"}});
    actions.push_back({{"at", 92.0}, {"click", "UI/Canvas/MainMenu/ShopBtn"}});
    actions.push_back({{"at", 92.5}, {"click", "UI/Shop/BuyBtn"}});
    actions.push_back({{"at", 93.0}, {"click", "UI/Shop/CloseBtn"}});
    // A short push and release starts the third run, so that the summary is taken with the hat
    // being worn.
    actions.push_back({{"at", 93.5}, {"joystick", {0, 1}}});
    actions.push_back({{"at", 93.6}, {"joystick", {0, 0}}});
    // The one-second ad opened at 40 s is over well before the second route starts at 45 s. The
    // stored level 1 makes SpikeValley the first level.
    const json script = {
        {"ads", {{"showSeconds", 1.0}}}, {"store", {{"CurrentLevel", 1}}}, {"actions", actions}};
    std::ofstream(folder_ / "loop.json") << script.dump(2);
    options_.script = (folder_ / "loop.json").string();
    // Just past the last action at 93.6 s, so the third run has begun but not ended and adds no
    // popup.
    options_.seconds = 94;
    ASSERT_EQ(RunPlay(options_), 0);
    std::vector<json> trace;
    {
        std::ifstream in(options_.trace);
        for (std::string line; std::getline(in, line);)
            trace.push_back(json::parse(line));
    }

    std::vector<std::string> levels;
    for (const json& load : Events(trace, "level_load"))
        levels.push_back(load["name"]);
    // The third load comes from closing the second win's popup; stored numbers 1, 2 and 3 give
    // these three levels.
    EXPECT_EQ(levels, (std::vector<std::string>{"SpikeValley", "CrusherCanyon", "MirrorLake"}));
    const auto popups = Events(trace, "popup");
    ASSERT_EQ(popups.size(), 2u);
    EXPECT_EQ(popups[0]["winTxt"], "24 x 4");
    // 24 crystals times 4 is 96, and the rewarded button offers double that.
    EXPECT_EQ(popups[0]["priceTxt"], "192");
    EXPECT_EQ(popups[1]["winTxt"], "11 x 3");

    // 192 through the rewarded ad, then 33 plainly; the first hat costs 100.
    const auto shop = Events(trace, "shop");
    // Opening the shop is traced as well, so the purchase is the second event.
    ASSERT_EQ(shop.size(), 2u);
    EXPECT_EQ(shop[1]["action"], "buy");
    const json& summary = trace.back();
    EXPECT_EQ(summary["store"]["UserCoins"], 192 + 33 - 100);
    EXPECT_EQ(summary["store"]["CurrentLevel"], 3);
    // The hat's name is built from the item number in the trace, so the test holds whichever hat
    // the shop sells.
    EXPECT_EQ(summary["hat"], "Hat" + std::to_string(shop[1]["item"].get<int>()));
    // Only the rewarded payout is reported; the plain one sends nothing.
    EXPECT_EQ(Events(trace, "analytics").size(), 1u);
}
