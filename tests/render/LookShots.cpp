// Renders moments of a real level to PNG files, headless, so its looks can be checked by eye:
//
//   SDL_VIDEODRIVER=offscreen look_shots [--assets DIR] [--level Levels/RedRush.json]
//       [--hat N] [--seed S] [--out DIR] [--prefix NAME] SECONDS...
//
// The main scene is played by the autoplay bot; a time of 0 is the menu before the first frame
// of play. Each picture is written as OUT/PREFIX_SECONDS.png (540 x 960).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/runner/AutoplayBot.h"
#include "flow/LevelListOverride.h"
#include "flow/RegisterGameComponents.h"
#include "flow/SavedKeys.h"
#include "platform/assets/AssetLoader.h"
#include "platform/engine/Engine.h"
#include "platform/input/ScriptedInput.h"
#include "platform/render/GlWindow.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/Screenshot.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Camera.h"

namespace {

// Size of the hidden window, of the camera's screen and of each picture; the three have to agree.
constexpr int kWidth = 540;
constexpr int kHeight = 960;
// Fixed step handed to the engine and also added to the played time below, so pictures do not
// depend on how fast the machine is.
constexpr double kFrameSeconds = 1.0 / 60.0;

int Usage(const char* message) {
    std::fprintf(stderr,
                 "look_shots: %s\nusage: look_shots [--assets DIR] [--level FILE] [--hat N] "
                 "[--seed S] [--out DIR] [--prefix NAME] SECONDS...\n",
                 message);
    // 2 means a bad command line; failures while running return 1.
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string assets = RUNNER_ASSETS_DIR;
    std::string level = "Levels/RedRush.json";
    std::string out = ".";
    std::string prefix;
    int hat = 0;
    unsigned long long seed = 7;
    std::vector<double> moments;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and moves `i` past it, so the loop does not read the value as an
        // option or a time. Null when the option comes last.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* given = nullptr;
        if (arg == "--assets" || arg == "--level" || arg == "--out" || arg == "--prefix" ||
            arg == "--hat" || arg == "--seed") {
            // Fetched once for all six options, so the branches below can use `given` without a
            // null check.
            given = value();
            if (given == nullptr)
                return Usage((arg + " needs a value").c_str());
        }
        if (arg == "--assets") {
            assets = given;
        } else if (arg == "--level") {
            level = given;
        } else if (arg == "--out") {
            out = given;
        } else if (arg == "--prefix") {
            prefix = given;
        } else if (arg == "--hat") {
            hat = std::atoi(given);
        } else if (arg == "--seed") {
            seed = std::strtoull(given, nullptr, 10);
        } else {
            char* end = nullptr;
            const double seconds = std::strtod(arg.c_str(), &end);
            // Rejects text with no number, trailing characters as in "3s", and negative times.
            // Written as !(seconds >= 0.0) so that NaN, for which each comparison is false, is
            // refused too.
            if (end == arg.c_str() || *end != '\0' || !(seconds >= 0.0))
                return Usage(("not a time in seconds: " + arg).c_str());
            moments.push_back(seconds);
        }
    }
    if (moments.empty())
        return Usage("no moments given");
    // The game can only be stepped forwards, so ascending times let one run serve all the
    // pictures.
    std::sort(moments.begin(), moments.end());
    if (prefix.empty()) {
        // "Levels/RedRush.json" becomes "RedRush". Without a slash find_last_of gives npos, and
        // npos + 1 wraps to 0, which keeps the whole name.
        prefix = level.substr(level.find_last_of('/') + 1);
        prefix = prefix.substr(0, prefix.find('.'));
    }

    platform::GlWindowOptions windowOptions;
    windowOptions.width = kWidth;
    windowOptions.height = kHeight;
    windowOptions.hidden = true;
    windowOptions.vsync = false;
    windowOptions.highDpi = false;
    auto opened = platform::GlWindow::Open(windowOptions);
    if (!opened.window) {
        std::fprintf(stderr, "look_shots: no GL context: %s\n", opened.error.c_str());
        return 1;
    }

    platform::EngineOptions options;
    options.runtime.headlessFrameSeconds = kFrameSeconds;
    options.assetsFolder = assets;
    options.storePath = ":memory:";
    platform::Engine engine(options);
    // Component types, level list and hat choice are all set up before the scene is loaded and
    // instantiated, so its objects find them from their first frame.
    RegisterGameComponents(engine.Registry());
    LevelListOverride levels;
    levels.levelPaths = {level};
    engine.GetScene().Services().Provide(&levels);
    SavedKeys::Write(engine.Store(), SavedKeys::ChoosenStoreItem, hat);
    const platform::AssetResult scene = engine.Assets().LoadBlocking("Scenes/Main.json");
    if (!scene) {
        std::fprintf(stderr, "look_shots: %s\n", scene.ErrorText().c_str());
        return 1;
    }
    engine.GetScene().Instantiate(*scene.prefab);
    // Not counted in `played`: a time of 0 shows the scene as this single frame leaves it.
    engine.StepFrame();

    platform::SceneRendererOptions rendererOptions;
    rendererOptions.gles = opened.window->IsGles();
    rendererOptions.assetsRoot = assets;
    // Needs the GL context of the window opened above to be current.
    auto created = platform::SceneRenderer::Create(rendererOptions);
    if (!created.renderer) {
        std::fprintf(stderr, "look_shots: %s\n", created.error.c_str());
        return 1;
    }
    platform::Camera* camera = platform::Camera::Main(engine.GetScene());
    if (camera == nullptr) {
        std::fprintf(stderr, "look_shots: the scene has no main camera\n");
        return 1;
    }
    camera->SetScreenSize(kWidth, kHeight);

    AutoplayBot bot(engine.GetScene(), engine.Script(), engine.Store(), seed);
    const platform::Clock& clock = engine.GetRuntime().GetClock();
    double played = 0.0;
    for (const double moment : moments) {
        // Half a frame of slack rounds to the nearest frame and absorbs the error of adding 1/60
        // repeatedly. For 1.0 the loop stops after 60 steps; without the slack a sum just under
        // 1.0 would cost a 61st. Equal times step nothing in between.
        while (played + kFrameSeconds / 2.0 < moment) {
            // The bot acts on the time before the step, and AfterFrame gets the clock as the step
            // left it.
            bot.BeforeFrame(clock.Time());
            engine.StepFrame();
            bot.AfterFrame(clock.Time());
            played += kFrameSeconds;
        }
        created.renderer->Draw(engine.GetScene(), kWidth, kHeight);
        char name[64];
        // Zero-padded to five characters, so files sort by time: 7.5 gives "_007.5.png". Times are
        // rounded to a tenth, so 2.01 and 2.04 share a name.
        std::snprintf(name, sizeof name, "_%05.1f.png", moment);
        const std::string path = out + "/" + prefix + name;
        if (const std::string error = platform::Screenshot::Save(kWidth, kHeight, path);
            !error.empty()) {
            std::fprintf(stderr, "look_shots: %s\n", error.c_str());
            return 1;
        }
        // Paths go to stdout and errors to stderr, so the list of pictures can be piped on.
        std::printf("%s\n", path.c_str());
    }
    // Empties the scene while the level list, renderer and bot still exist; as locals declared
    // after the engine they are destroyed before it.
    engine.GetScene().Clear();
    return 0;
}
