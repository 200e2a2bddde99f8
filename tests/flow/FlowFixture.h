#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "flow/GameControllerScript.h"
#include "flow/GameEvents.h"
#include "flow/LevelControllerScript.h"
#include "flow/LevelDescriptionControllerScript.h"
#include "flow/RegisterGameComponents.h"
#include "flow/TopBarController.h"
#include "platform/assets/AssetLoader.h"
#include "platform/engine/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/services/LocalAdNetworkSettings.h"
#include "platform/store/SettingsStore.h"
#include "player/PlayerController.h"

namespace flow_test {

using nlohmann::json;

// Records what the game tells its watcher.
struct RecordingEvents final : GameEvents {
    struct Load {
        int level;
        std::string name;
        bool blocking;
    };
    void LevelLoaded(int level, const std::string& name, bool blocking) override {
        loads.push_back({level, name, blocking});
    }
    void PopupShown(const std::string& kind) override { popups.push_back(kind); }
    void DataError(const std::string& message) override { errors.push_back(message); }

    std::vector<Load> loads;
    std::vector<std::string> popups;
    std::vector<std::string> errors;
};

// A level asset: its root carries the description, with the start marker at z = startZ and the
// end marker at z = endZ. `at` is the path of the level's root below the file's root, for a
// level placed inside another file.
inline json LevelFile(const std::string& name, float startZ = 0.0f, float endZ = 100.0f,
                      const std::string& at = "") {
    return {{"name", name},
            {"components",
             {{{"type", "LevelDescriptionControllerScript"},
               {"fields",
                {{"startLength", {{"object", at + "Start"}}},
                 {"endLength", {{"object", at + "End"}}}}}}}},
            {"children",
             {{{"name", "Start"}, {"position", {0, 0, startZ}}},
              {{"name", "End"}, {"position", {0, 0, endZ}}}}}};
}

// The main scene: the managers, a player with a hat holder, the camera rigs and the UI.
inline json MainScene() {
    auto text = [](const std::string& name, bool enabled = true) {
        return json{{"name", name},
                    {"components", {{{"type", "Text"}, {"fields", {{"enabled", enabled}}}}}}};
    };
    auto plain = [](const std::string& name, bool active = true) {
        return json{{"name", name}, {"active", active}};
    };
    auto ref = [](const std::string& path) { return json{{"component", path}}; };
    auto object = [](const std::string& path) { return json{{"object", path}}; };

    json game = {{"name", "Game"},
                 {"position", {0, 5, 0}},
                 {"scale", 2},
                 {"components",
                  {{{"type", "GameControllerScript"},
                    {"fields",
                     {{"joystickCanvas", ref("UI/Joystick")},
                      {"mainMenu", object("UI/MainMenu")},
                      {"levelPopups", ref("UI/Popup")},
                      {"itemsPrefabs", {"Hats/Hat0", nullptr, "Hats/Hat2"}}}}}}}};
    json levels = {
        {"name", "Levels"},
        {"components",
         {{{"type", "LevelControllerScript"},
           {"fields",
            {{"noRepeatLevelsPrefabs", {"A0", "A1"}}, {"levelsPrefabs", {"B0", "B1", "B2"}}}}}}}};
    json player = {
        {"name", "Player"},
        {"components",
         {{{"type", "PlayerController"},
           {"fields",
            {{"hatHolder", object("Player/HatHolder")}, {"joystick", ref("UI/Joystick")}}}}}},
        {"children", {{{"name", "HatHolder"}, {"position", {0, 2, 0}}}}}};
    json camera = {
        {"name", "CameraRig"},
        {"components", {{{"type", "CameraFollow"}, {"fields", {{"target", object("Player")}}}}}},
        {"children", {{{"name", "Up"}, {"components", {{{"type", "CameraUpToHealth"}}}}}}}};
    json topBar = {{"name", "TopBar"},
                   {"components",
                    {{{"type", "TopBarController"},
                      {"fields",
                       {{"progressRun", ref("UI/TopBar/Progress/Fill")},
                        {"progressBar", object("UI/TopBar/Progress")},
                        {"crystalsTxt", ref("UI/TopBar/Crystals")},
                        {"levelTxt", ref("UI/TopBar/Level")},
                        {"mainPopupLevelTxt", ref("UI/MainMenu/Level")},
                        {"timerContainer", object("UI/TopBar/Timer")},
                        {"messagesAnimator", ref("UI/TopBar/Messages")},
                        {"messagesTxt",
                         {ref("UI/TopBar/Messages/Great"), ref("UI/TopBar/Messages/Super")}}}}}}},
                   {"children",
                    {{{"name", "Progress"},
                      {"children", {{{"name", "Fill"}, {"components", {{{"type", "Image"}}}}}}}},
                     text("Crystals"),
                     text("Level"),
                     plain("Timer"),
                     {{"name", "Messages"},
                      {"active", false},
                      {"components", {{{"type", "Animator"}}}},
                      {"children", {text("Great", false), text("Super", false)}}}}}};
    json popup = {{"name", "Popup"},
                  {"active", false},
                  {"components",
                   {{{"type", "LevelPopupsControllerScript"},
                     {"fields",
                      {{"winImg", object("UI/Popup/WinImg")},
                       {"loseImg", object("UI/Popup/LoseImg")},
                       {"winTxt", ref("UI/Popup/WinTxt")},
                       {"priceTxt", ref("UI/Popup/PriceTxt")},
                       {"priceLoseTxt", ref("UI/Popup/PriceLoseTxt")},
                       {"buyBtn", object("UI/Popup/BuyBtn")},
                       {"okBtn", object("UI/Popup/OkBtn")},
                       {"okLoseBtn", object("UI/Popup/OkLoseBtn")}}}}}},
                  {"children",
                   {plain("WinImg"), plain("LoseImg"), text("WinTxt"), text("PriceTxt"),
                    text("PriceLoseTxt"), plain("BuyBtn"), plain("OkBtn"), plain("OkLoseBtn")}}};
    json ui = {
        {"name", "UI"},
        {"components", {{{"type", "Canvas"}}}},
        {"children",
         {topBar,
          {{"name", "MainMenu"}, {"active", false}, {"children", {text("Level")}}},
          {{"name", "Joystick"}, {"components", {{{"type", "Canvas"}}, {{"type", "Joystick"}}}}},
          popup}}};
    return {{"name", "Main"}, {"children", {game, levels, player, camera, ui}}};
}

// The first component's fields of the scene's top-level object `name`.
inline json& FieldsOf(json& scene, const std::string& name) {
    for (json& child : scene["children"]) {
        if (child["name"] == name)
            return child["components"][0]["fields"];
    }
    ADD_FAILURE() << "no object " << name << " in the scene";
    static json none;
    return none;
}

// A fresh assets folder per test, with the level and hat files the main scene names; the
// engine starts with Start(), the store in memory unless a file is given.
class FlowTest : public ::testing::Test {
  protected:
    FlowTest() {
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = std::filesystem::path(RUNNER_TEST_BINARY_DIR) / "flow_tmp" /
                (std::string(info->test_suite_name()) + "." + info->name() + "." +
                 std::to_string(counter++));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        for (const char* name : {"A0", "A1", "B0", "B1", "B2"}) {
            WriteJson(std::string("Levels/") + name + ".json", LevelFile(name));
        }
        WriteJson("Hats/Hat0.json", {{"name", "Hat0"}, {"position", {0, 1, 0}}});
        WriteJson("Hats/Hat2.json", {{"name", "Hat2"}});
        scene = MainScene();
    }
    ~FlowTest() override {
        engine.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    void Write(const std::string& path, const std::string& text) const {
        const auto file = root_ / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    void WriteJson(const std::string& path, const json& value) const { Write(path, value.dump(2)); }
    std::filesystem::path Root() const { return root_; }

    // Makes the engine (keeping the store file across calls when one is given), registers the
    // game's components, provides the watcher, lets `beforeScene` prepare the store or the
    // services, and instances `scene`.
    template <class Prepare>
    void Start(const std::string& storePath, Prepare beforeScene) {
        engine.reset();
        events = RecordingEvents{};
        platform::EngineOptions options;
        options.assetsFolder = root_;
        options.storePath = storePath;
        options.adNetwork = adNetwork;
        engine = std::make_unique<platform::Engine>(options);
        RegisterGameComponents(engine->Registry());
        engine->GetScene().Services().Provide<GameEvents>(&events);
        beforeScene(*engine);
        WriteJson("Main.json", scene);
        const platform::AssetResult main = engine->Assets().LoadBlocking("Main");
        ASSERT_TRUE(main.Ok()) << main.ErrorText();
        engine->GetScene().Instantiate(*main.prefab);
    }
    void Start() {
        Start(":memory:", [](platform::Engine&) {});
    }
    void StartWithStored(int currentLevel) {
        Start(":memory:", [currentLevel](platform::Engine& e) {
            e.Store().SetInt("CurrentLevel", currentLevel);
        });
    }

    LevelControllerScript& Levels() { return *LevelControllerScript::Instance(); }
    TopBarController& TopBar() { return *TopBarController::Instance(); }
    PlayerController& Player() { return *PlayerController::Instance(); }
    platform::SettingsStore& Store() { return engine->Store(); }
    // An object of the main scene by its path below the scene's root.
    platform::GameObject* Find(const std::string& path) {
        return engine->GetScene().FindByPath("Main/" + path);
    }
    // Name of the root object of the level now playing, or "" when none.
    std::string PlayingLevel() {
        LevelDescriptionControllerScript* level = Levels().currentLevel.Get();
        return level != nullptr ? level->Object().Name() : "";
    }
    // Level roots in the scene once destroys have taken effect.
    std::vector<std::string> LevelRoots() {
        std::vector<std::string> names;
        for (platform::Transform* root : engine->GetScene().Roots()) {
            if (root->Owner().GetComponent<LevelDescriptionControllerScript>() != nullptr &&
                !root->Owner().IsBeingDestroyed()) {
                names.push_back(root->Owner().Name());
            }
        }
        return names;
    }

    // Steps frames while background loads hand their results over, until the level
    // controller's completed preload is the one of `path`.
    void WaitForPreload(const std::string& path) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Levels().PreloadedPath() != path) {
            if (std::chrono::steady_clock::now() > deadline) {
                FAIL() << "the preload of " << path << " never completed";
            }
            if (engine->GetRuntime().MainQueue().Empty()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            } else {
                engine->StepFrame();
            }
        }
    }

    // What the popups do after a win: store the next level and load it.
    void WinAndContinue() {
        const int next = Store().GetInt("CurrentLevel", 0) + 1;
        Store().SetInt("CurrentLevel", next);
        Levels().LoadLevel(next);
    }

    json scene;
    // The local ad network's behaviour; the engine's default when empty.
    std::shared_ptr<const platform::LocalAdNetworkSettings> adNetwork;
    RecordingEvents events;
    std::unique_ptr<platform::Engine> engine;

  private:
    std::filesystem::path root_;
};

}  // namespace flow_test
