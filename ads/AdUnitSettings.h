#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/services/AdConfig.h"

// The ad unit ids the game shows: build settings, not scene data. They live in the settings
// file kAdSettingsPath of the assets folder, in the ad configuration format (AdConfig.h); its
// "localNetwork" part, when present, is checked but not used here. A host may provide
// platform::AdUnitIds in the scene's services instead (tests, tools).
namespace AdUnitSettings {

inline constexpr const char* kAdSettingsPath = "Settings/Ads.json";

struct Result {
    platform::AdUnitIds ids;  // an id that is missing or broken stays empty: its ads never fill
    // Each names the file and the field. Values of the file are left out: they are the
    // publisher's account settings.
    std::vector<std::string> errors;
};

Result Load(const std::filesystem::path& assetsFolder);

}  // namespace AdUnitSettings
