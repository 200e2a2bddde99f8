#pragma once

// The whole game, headless, for the long and the violent tests: the real main scene with the
// test levels, a store file (or none), the local ad network on a clock stepped with the frames,
// and a player that drives it through fingers, the joystick and button clicks only. The soak
// and the kill tests take any Player, so a smarter one can take the place of ScriptedPlayer.
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "flow/GameEvents.h"
#include "flow/LevelListOverride.h"
#include "flow/RegisterGameComponents.h"
#include "platform/assets/AssetLoader.h"
#include "platform/engine/Engine.h"
#include "platform/input/ScriptedInput.h"
#include "platform/loop/Clock.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/services/LocalAdNetwork.h"
#include "platform/services/LocalAdNetworkSettings.h"

namespace reliability {

inline constexpr double kFrameSeconds = 1.0 / 60.0;

// What the game told its watcher, kept for the player and the test.
class GameLog : public GameEvents {
  public:
    void LevelLoaded(int level, const std::string& name, bool) override {
        ++levelsLoaded;
        if (firstLevel < 0)
            firstLevel = level;
        levelName = std::to_string(level) + " " + name;
        runStarted = false;
        popup.reset();
    }
    void RunStarted() override { runStarted = true; }
    void HealthChanged(int) override { ++healthChanges; }
    void TrackContact(const std::string& kind, const std::string& object, int health) override {
        lastContact = kind + " " + object + " " + std::to_string(health);
    }
    void RunEnded(const std::string&) override { ++runsEnded; }
    void PopupOpened(const PopupView& view) override {
        popup = std::make_unique<PopupView>(view);
        wins += view.kind == "win" ? 1 : 0;
    }
    void DataError(const std::string& message) override { dataErrors.push_back(message); }

    int healthChanges = 0;
    std::string lastContact;
    int levelsLoaded = 0;
    int firstLevel = -1;  // the number of the first level loaded
    int runsEnded = 0;
    int wins = 0;
    std::string levelName;  // the level playing: its number and name
    bool runStarted = false;
    std::unique_ptr<PopupView> popup;  // the popup on screen, if any
    std::vector<std::string> dataErrors;
};

struct GameSetup {
    std::string storePath = ":memory:";
    std::uint64_t seed = 1;
    std::vector<std::string> levels = {"Levels/Tutorial.json", "Levels/Narrow.json",
                                       "Levels/Straight.json", "Levels/Long.json"};
    platform::LocalAdNetworkSettings ads;  // manualTime is always set
    // Runs once the engine is made, before the main scene is instanced (and writes its first
    // values): the place to watch the store.
    std::function<void(platform::Engine&)> beforeScene;
};

class HeadlessGame {
  public:
    explicit HeadlessGame(const GameSetup& setup) {
        platform::EngineOptions options;
        options.runtime.headlessFrameSeconds = kFrameSeconds;
        options.seed = setup.seed;
        options.assetsFolder = RUNNER_TEST_ASSETS_DIR;
        options.storePath = setup.storePath;
        auto ads = std::make_shared<platform::LocalAdNetworkSettings>(setup.ads);
        ads->manualTime = true;
        options.adNetwork = ads;
        engine_ = std::make_unique<platform::Engine>(options);
        RegisterGameComponents(engine_->Registry());
        levels_.levelPaths = setup.levels;
        platform::ServiceRegistry& services = engine_->GetScene().Services();
        services.Provide(&levels_);
        services.Provide<GameEvents>(&log_);
        if (setup.beforeScene)
            setup.beforeScene(*engine_);
        const platform::AssetResult scene = engine_->Assets().LoadBlocking("Scenes/Main.json");
        if (!scene)
            throw std::runtime_error("the main scene does not load: " + scene.ErrorText());
        root_ = &engine_->GetScene().Instantiate(*scene.prefab);
    }

    // One frame: the ad network raises what is due by the frame's time, then the frame runs.
    void Step() {
        engine_->Ads().AdvanceSeconds(kFrameSeconds);
        engine_->StepFrame();
    }

    // Clicks the button at `path` under the scene's root; whether a shown button took it.
    bool Click(const std::string& path) {
        platform::ScriptedInput& input = engine_->Script();
        const std::size_t before = input.Clicks().size();
        if (platform::GameObject* button =
                engine_->GetScene().FindByPath(root_->Name() + "/" + path))
            input.Click(*button);
        else
            input.Click(path);
        return input.Clicks().size() > before && input.Clicks().back().result.Handled();
    }

    // The game's state as the player sees it, for a test's failure message.
    std::string Describe() const {
        std::string text = log_.popup ? "popup " + log_.popup->kind : std::string("no popup");
        text += log_.runStarted ? ", running" : ", not running";
        text += " level " + log_.levelName + " health events " +
                std::to_string(log_.healthChanges) + " last contact " + log_.lastContact;
        const auto& clicks = engine_->Script().Clicks();
        for (std::size_t i = clicks.size() > 4 ? clicks.size() - 4 : 0; i < clicks.size(); ++i)
            text += "; click " + clicks[i].target + ": " + std::string(clicks[i].result.Reason());
        return text;
    }

    platform::Engine& Engine() { return *engine_; }
    platform::ScriptedInput& Input() { return engine_->Script(); }
    GameLog& Log() { return log_; }
    std::int64_t Frame() const { return engine_->GetRuntime().GetClock().FrameCount(); }

  private:
    GameLog log_;
    LevelListOverride levels_;
    std::unique_ptr<platform::Engine> engine_;
    platform::GameObject* root_ = nullptr;
};

// A player: called once before each frame, acting through the game's input only.
class Player {
  public:
    virtual ~Player() = default;
    virtual void BeforeFrame(HeadlessGame& game) = 0;
};

// A simple player: starts each run with the joystick, weaves left and right with one finger,
// and on a popup waits a moment, then takes the reward ad now and then or goes on. Random but
// seeded: the same seed plays the same way.
class ScriptedPlayer final : public Player {
  public:
    explicit ScriptedPlayer(std::uint64_t seed) : random_(seed) {}

    void BeforeFrame(HeadlessGame& game) override {
        GameLog& log = game.Log();
        platform::ScriptedInput& input = game.Input();
        const State state = log.popup        ? State::Popup
                            : log.runStarted ? State::Running
                                             : State::Waiting;
        framesInState_ = state == state_ ? framesInState_ + 1 : 0;
        state_ = state;
        if (state == State::Popup) {
            Lift(input);
            if (framesInState_ < 45 || framesInState_ % 30 != 15)
                return;
            // Try the popup's buttons, the ad one sometimes first, until one takes the click.
            if (log.popup->buyBtn && Chance(0.7) && game.Click("UI/PopupCanvas/Popup/BuyBtn")) {
                return;
            }
            if (!game.Click("UI/PopupCanvas/Popup/OkBtn"))
                game.Click("UI/PopupCanvas/Popup/OkLoseBtn");
            return;
        }
        if (state == State::Waiting) {
            Lift(input);
            if (framesInState_ == 30)
                input.SetJoystick(0.0f, 1.0f);
            if (framesInState_ == 32)
                input.SetJoystick(0.0f, 0.0f);
            if (framesInState_ == 120)
                framesInState_ = 0;  // again, if the run did not start
            return;
        }
        // Running: hold a finger down and sweep it in slow arcs of random width.
        if (!down_) {
            input.Down(540.0f, 1500.0f);
            down_ = true;
            phase_ = 0.0;
            width_ = std::uniform_real_distribution<double>(30.0, 120.0)(random_);
            return;
        }
        phase_ += 0.05;
        const double x = width_ * std::sin(phase_);
        input.Move(static_cast<float>(x - lastX_), 0.0f);
        lastX_ = x;
        if (phase_ > 6.3 && Chance(0.05))
            Lift(input);
    }

  private:
    bool Chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(random_) < p; }
    void Lift(platform::ScriptedInput& input) {
        if (down_)
            input.Up();
        down_ = false;
        lastX_ = 0.0;
    }

    enum class State { Waiting, Running, Popup };
    std::mt19937_64 random_;
    State state_ = State::Waiting;
    int framesInState_ = 0;
    bool down_ = false;
    double phase_ = 0.0;
    double width_ = 100.0;
    double lastX_ = 0.0;
};

}  // namespace reliability
