#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/runner/PlayCommand.h"
#include "app/runner/RunScript.h"
#include "platform/assets/AssetResult.h"
#include "platform/text/DeviceLocale.h"

class AutoplayBot;
class BotWatchedEvents;
class CreatedStoreFile;
class ProfileTrace;
class RunRecorder;
class TraceLog;
class TraceWriter;
class TracingAnalytics;
struct LevelListOverride;

namespace platform {
class Engine;
class GameObject;
class LocalAdNetwork;
}  // namespace platform

// One run of the main scene, in three steps, shared by the headless runner and the window:
//     PlaySession session(options);
//     if (const int status = session.Start(); status != 0) return status;
//     while (session.WantsFrame())
//         if (session.Frame() != PlaySession::FrameResult::kGoOn) break;
//     return session.Finish();
// Start checks every option and file and starts the game (see RunPlay for what is refused and
// how). A value given on the command line wins over the script's (a recording's seed, time of
// day, locale, levels and length), which wins over PlayOptions' own. Each Frame applies the bot's
// and the script's input for the frame, then the `live` steps it is given (the window's fingers),
// moves the ad network's clock by one frame, steps the game and writes the frame's trace. The
// window adds nothing else to the game: a run it played replays headless from its recording
// (--record) to the same trace.
class PlaySession {
  public:
    enum class FrameResult {
        kGoOn,
        kStop,         // the bot's first run is over and the options asked to stop there
        kTraceFailed,  // Finish is not to be called; FailedStatus() gives the exit status
    };

    // What the window changes in a start; headless runs keep the defaults.
    struct Environment {
        // The screen size when the script gives none (pixels).
        float screenWidth = 1080.0f;
        float screenHeight = 1920.0f;
        // A shown ad waits for the user to close it once its show time is over.
        bool userClosesAds = false;
    };

    explicit PlaySession(PlayOptions options);
    PlaySession(PlayOptions options, Environment environment);
    ~PlaySession();
    PlaySession(const PlaySession&) = delete;
    PlaySession& operator=(const PlaySession&) = delete;

    // 0 once the game runs, else the exit status of the refusal (the error is printed).
    int Start();
    // Whether the run's length allows another frame (always, for a run without an end).
    bool WantsFrame() const;
    FrameResult Frame(std::span<const RunScript::Step> live = {});
    // Writes the summary (and the world hash, the recording); returns the exit status.
    int Finish();
    int FailedStatus() const;

    // The run's length in frames; 0 when it runs until it is stopped (a window run without
    // --seconds).
    long FrameLimit() const { return frameLimit_; }
    long FramesDone() const { return frame_; }
    double GameSeconds() const;
    platform::Engine& GetEngine() { return *engine_; }
    // The local ad network of the run (null when the scene has none).
    platform::LocalAdNetwork* Ads() const { return ads_; }
    float ScreenWidth() const { return screenWidth_; }
    float ScreenHeight() const { return screenHeight_; }
    const PlayOptions& Options() const { return options_; }

  private:
    int Refuse(const std::string& message);
    int RefuseStarted(const std::string& message);
    int TraceFailed();
    void Apply(const RunScript::Step& step);
    void WriteClicks();

    PlayOptions options_;
    Environment environment_;
    platform::DeviceLocale::Scope restoreLocale_;
    RunScript script_;
    std::filesystem::path storeFile_;
    std::vector<std::filesystem::path> inputs_;
    std::unique_ptr<CreatedStoreFile> createdStore_;
    std::unique_ptr<platform::Engine> engine_;
    platform::AssetResult sceneAsset_;
    std::unique_ptr<LevelListOverride> levelOverride_;
    std::unique_ptr<TraceWriter> trace_;
    std::unique_ptr<BotWatchedEvents> events_;
    std::unique_ptr<TraceLog> traceLog_;
    std::unique_ptr<TracingAnalytics> analytics_;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> ownedTrace_{nullptr, &std::fclose};
    platform::GameObject* sceneRoot_ = nullptr;
    platform::LocalAdNetwork* ads_ = nullptr;
    std::int64_t adsTimeNs_ = 0;
    std::size_t clicksSeen_ = 0;
    std::vector<std::string> clickPaths_;  // as scripted, in the order the clicks are recorded
    std::size_t problemsSeen_ = 0;
    long frameLimit_ = 0;
    long frame_ = 0;
    float screenWidth_ = 1080.0f;
    float screenHeight_ = 1920.0f;
    bool screenSet_ = false;  // a size other than the camera's default was given
    std::unique_ptr<ProfileTrace> profile_;
    std::unique_ptr<AutoplayBot> bot_;
    std::unique_ptr<RunRecorder> recorder_;
    bool started_ = false;
};
