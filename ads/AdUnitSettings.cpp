#include "ads/AdUnitSettings.h"

#include <regex>

namespace AdUnitSettings {

Result Load(const std::filesystem::path& assetsFolder) {
    const std::filesystem::path file = assetsFolder / kAdSettingsPath;
    platform::AdConfigResult config = platform::LoadAdConfig(file);
    Result result;
    result.ids = config.config.adUnits;
    if (config.errors.empty())
        return result;  // the pattern is not built for nothing: that costs more than the load
    // The config reader quotes a value it refuses; an id is kept out of messages and traces.
    static const std::regex quoted("'[^']*'");
    for (const std::string& error : config.errors)
        result.errors.push_back(std::regex_replace(error, quoted, "the value"));
    return result;
}

}  // namespace AdUnitSettings
