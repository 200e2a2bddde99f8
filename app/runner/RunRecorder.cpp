/*
 * Collects the steps applied during a run and writes them, with the state the run started from, as
 * JSON in the form that RunScript::Load reads. Add appends one action per step in the order given,
 * AfterFrame rewrites the file from time to time, and Finish writes it a last time with the run's
 * length. Each write puts out the whole recording again, so the actions stay in memory for the
 * object's lifetime.
 */
#include "app/runner/RunRecorder.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "app/runner/RunLimits.h"

namespace {

using nlohmann::ordered_json;

// One second at the runner's 1/60 s frames. It limits how often the growing recording is
// serialised.
constexpr long kFramesBetweenWrites = 60;

// "fill" is a text for always and never but a number for a rate, so its type tells the cases
// apart.
ordered_json AdsJson(const platform::LocalAdNetworkSettings& ads) {
    ordered_json json = {{"initializeSeconds", ads.initializeDelaySeconds},
                         {"loadSeconds", ads.loadDelaySeconds}};
    switch (ads.fill) {
        case platform::AdFill::Always:
            json["fill"] = "always";
            break;
        case platform::AdFill::Never:
            json["fill"] = "never";
            break;
        case platform::AdFill::Rate:
            json["fill"] = ads.fillRate;
            break;
    }
    json["showSeconds"] = ads.showSeconds;
    json["earnReward"] = ads.userEarnsReward;
    json["userCloses"] = ads.userClosesAfterShow;
    return json;
}

}  // namespace

RunRecorder::RunRecorder(std::filesystem::path file, Start start)
    : file_(std::move(file)), start_(std::move(start)) {}

// For example 45296 gives 12:34:56: 45296 / 3600 is 12, 754 minutes modulo 60 is 34, and 56
// seconds remain.
std::string RunRecorder::ClockText(std::int32_t secondsOfDay) {
    return fmt::format("{:02}:{:02}:{:02}", secondsOfDay / 3600, secondsOfDay / 60 % 60,
                       secondsOfDay % 60);
}

// The step is stored under "frame" and not "at", so a replay needs no rounding from seconds to
// frames. The keys of each kind must stay within those RunScript::Load allows for it, since it
// refuses unknown ones.
void RunRecorder::Add(long frame, const RunScript::Step& step) {
    using Kind = RunScript::Step::Kind;
    ordered_json action = {{"frame", frame}};
    switch (step.kind) {
        case Kind::Joystick:
            action["joystick"] = {step.x, step.y};
            break;
        case Kind::Down:
            action["finger"] = "down";
            action["id"] = step.finger;
            action["x"] = step.x;
            action["y"] = step.y;
            break;
        case Kind::Move:
            action["finger"] = "move";
            action["id"] = step.finger;
            action["dx"] = step.x;
            action["dy"] = step.y;
            break;
        case Kind::MoveTo:
            action["finger"] = "moveTo";
            action["id"] = step.finger;
            action["x"] = step.x;
            action["y"] = step.y;
            break;
        case Kind::Up:
            action["finger"] = "up";
            action["id"] = step.finger;
            break;
        case Kind::Click:
            action["click"] = step.path;
            break;
        case Kind::CloseAd:
            action["ad"] = "close";
            break;
        case Kind::Screen:
            // Written as integers because the loader refuses a screen size that is stored as a
            // floating-point number.
            action["screen"] = {static_cast<int>(step.x), static_cast<int>(step.y)};
            break;
    }
    actions_.push_back(std::move(action));
    changed_ = true;
}

void RunRecorder::AfterFrame(long frame) {
    // changed_ starts true, so the first write comes at frame 60 even without a step. A step added
    // at frame 61 then waits until frame 120.
    if (changed_ && frame - lastWriteFrame_ >= kFramesBetweenWrites)
        Write(frame);
}

// error_ is not cleared by a later success, so a failed write earlier in the run is still reported
// here.
std::string RunRecorder::Finish(long frames) {
    const std::string problem = Write(frames);
    return problem.empty() ? error_ : problem;
}

ordered_json RunRecorder::ToJson(long frames) const {
    ordered_json store = ordered_json::object();
    for (const platform::SettingsStore::Entry& entry : start_.store) {
        // The loader takes integers and texts only; entries of another type are left out of the
        // recording.
        if (entry.type == 'i') {
            store[entry.key] = std::stoll(entry.value);
        } else if (entry.type == 't') {
            store[entry.key] = entry.value;
        }
    }
    ordered_json json = {
        {"seed", start_.seed},
        {"timeOfDay", start_.timeOfDay},
        {"locale", start_.locale},
        {"screen", {static_cast<int>(start_.screenWidth), static_cast<int>(start_.screenHeight)}},
        {"loadFrames", start_.loadFrames},
        {"ads", AdsJson(start_.ads)},
        {"store", std::move(store)}};
    if (!start_.levels.empty())
        json["levels"] = start_.levels;
    if (start_.bot)
        json["bot"] = true;
    // Left out below 1 because the loader refuses a "frames" of 0.
    if (frames >= 1)
        json["frames"] = frames;
    json["actions"] = actions_;
    return json;
}

std::string RunRecorder::Write(long frames) {
    // Noted before the attempt, so a failed write is not tried again on the next frame.
    lastWriteFrame_ = frames;
    changed_ = false;
    // Written beside the file and renamed over it, so that a crash mid-write keeps the last
    // whole recording.
    const std::filesystem::path temporary = file_.string() + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (out) {
            out << ToJson(frames).dump(1) << '\n';
            // Closed before the check below, so that an error while flushing the last bytes shows
            // in the stream's state.
            out.close();
        }
        if (!out) {
            error_ = fmt::format("--record {}: the recording could not be written: {}",
                                 file_.string(), std::strerror(errno));
            return error_;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, file_, error);
    if (error) {
        error_ = fmt::format("--record {}: the recording could not be written: {}", file_.string(),
                             error.message());
        return error_;
    }
    return {};
}
