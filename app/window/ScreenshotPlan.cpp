/*
 * Turns SECONDS=FILE options into shots keyed by frame number, then hands out each file name once
 * as the frames go by. Parse stops at the first bad option and returns its message instead of a
 * plan. TakeDue marks what it returns, and Missed reports whatever was left unmarked, so it is
 * meaningful only after the last TakeDue.
 */
#include "app/window/ScreenshotPlan.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/runner/RunLimits.h"

std::variant<ScreenshotPlan, std::string> ScreenshotPlan::Parse(
    const std::vector<std::string>& options, double frameSeconds) {
    ScreenshotPlan plan;
    for (const std::string& option : options) {
        const std::size_t equals = option.find('=');
        const std::string when = option.substr(0, equals);
        char* end = nullptr;
        const double seconds = std::strtod(when.c_str(), &end);
        // The end pointer check rejects trailing text such as "2x", and isfinite rejects the "nan"
        // and "inf" that strtod accepts.
        if (equals == std::string::npos || when.empty() || end != when.c_str() + when.size() ||
            !std::isfinite(seconds) || seconds < 0.0 || seconds > RunLimits::kMaxRunSeconds) {
            return fmt::format(
                "--screenshot {}: expected SECONDS=FILE, with game seconds from 0 to {}",
                option.substr(0, 80), RunLimits::kMaxRunSeconds);
        }
        const std::string file = option.substr(equals + 1);
        if (file.empty())
            return fmt::format("--screenshot {}: names no file after '='", option.substr(0, 80));
        // The small subtraction stops rounding noise from pushing an exact frame up by one. With
        // 1/60 s frames, 0.5 gives frame 30 and 0.51 (30.6) gives 31; 0 is raised to frame 1.
        const long frame =
            std::max(1L, static_cast<long>(std::ceil(seconds / frameSeconds - 1e-9)));
        plan.shots_.push_back({frame, file, false});
    }
    return plan;
}

std::vector<std::string> ScreenshotPlan::TakeDue(long frame) {
    std::vector<std::string> due;
    for (Shot& shot : shots_) {
        // Using <= still delivers a shot if its exact frame number was never asked for.
        if (!shot.taken && shot.frame <= frame) {
            shot.taken = true;
            due.push_back(shot.file);
        }
    }
    return due;
}

std::vector<ScreenshotPlan::Shot> ScreenshotPlan::Missed() const {
    std::vector<Shot> missed;
    for (const Shot& shot : shots_) {
        if (!shot.taken)
            missed.push_back(shot);
    }
    return missed;
}
