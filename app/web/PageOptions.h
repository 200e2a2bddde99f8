#pragma once

#include <string>
#include <vector>

#include "app/runner/PlayCommand.h"

// The options of the page's run: `runner play`'s own, read from what the page passed
// (web/shell.html takes them from the address's query), on top of the page's fixed ones.
//
// Only --bot, --seed, --seconds, --levels, --script, --locale and --time-of-day may be passed,
// checked as `runner play` checks them. A level or a script is a relative path inside the
// packaged assets folder (no "..", not absolute); a script is read from there. The store, the
// trace, the scene and the assets are the page's own (`files`), and the run is a window run
// without threads: the device's locale and time of day unless passed.
//
// Returns an empty text, or what is wrong with the passed options in one line.
struct PageFiles {
    std::string assets;
    std::string store;
    std::string trace;
};
std::string ReadPageOptions(const std::vector<std::string>& passed, const PageFiles& files,
                            PlayOptions& options);
