#pragma once

#include <string>
#include <variant>
#include <vector>

// The --screenshot SECONDS=FILE options of a window run: each a PNG of the frame drawn at that
// game time (the first frame whose time reaches it, as a script's "at").
class ScreenshotPlan {
  public:
    struct Shot {
        long frame = 0;
        std::string file;
        bool taken = false;
    };

    // An error names the option and what is wrong with it.
    static std::variant<ScreenshotPlan, std::string> Parse(const std::vector<std::string>& options,
                                                           double frameSeconds);

    // The files due at `frame`, marked taken.
    std::vector<std::string> TakeDue(long frame);
    // The shots whose time never came.
    std::vector<Shot> Missed() const;

  private:
    std::vector<Shot> shots_;
};
