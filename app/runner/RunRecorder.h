#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/runner/RunScript.h"
#include "platform/services/LocalAdNetworkSettings.h"
#include "platform/store/SettingsStore.h"

// Writes what was done in a run as a run script (RunScript.h) that replays it headless:
//     runner play --script recording.json --store :memory:
// gives the same trace as the run that was recorded (its store starts from the recorded values;
// with a store file that holds other keys the start differs). The file holds the seed, the time
// of day and locale of the start, the screen size, the starting store, the ad network's
// settings, --levels as a note, the run's length in frames, and every step applied in every
// frame (fingers with absolute positions, clicks, ad closes, screen size changes), each at its
// exact frame number.
//
// The file is rewritten once a second of game time while steps come in, so that a run that ends
// in a crash leaves what led up to it; Finish writes it a last time.
class RunRecorder {
  public:
    struct Start {
        std::uint64_t seed = 1;
        std::string timeOfDay;  // HH:MM:SS
        std::string locale;
        float screenWidth = 1080.0f;
        float screenHeight = 1920.0f;
        int loadFrames = 1;
        platform::LocalAdNetworkSettings ads;
        std::vector<platform::SettingsStore::Entry> store;
        std::vector<std::string> levels;
        bool bot = false;  // the bot played: the replay lets it play again, from the same seed
    };

    RunRecorder(std::filesystem::path file, Start start);

    // A step applied in frame `frame` (1 = the first).
    void Add(long frame, const RunScript::Step& step);
    void AfterFrame(long frame);
    // Writes the file with the run's length; returns an empty text or what went wrong.
    std::string Finish(long frames);

    // "HH:MM:SS" of a time of day, whatever the locale.
    static std::string ClockText(std::int32_t secondsOfDay);
    // The recording as JSON, for `frames` frames.
    nlohmann::ordered_json ToJson(long frames) const;

  private:
    std::string Write(long frames);

    std::filesystem::path file_;
    Start start_;
    nlohmann::ordered_json actions_ = nlohmann::ordered_json::array();
    bool changed_ = true;
    long lastWriteFrame_ = 0;
    std::string error_;
};
