#pragma once

#include <nlohmann/json.hpp>

namespace platform {
class SettingsStore;
}

// The last line of a run's trace: every saved key with its value or default (`store`), the
// character's health, label, crystals, multiplier and position, the shown level, and two hashes
// that let two runs be compared in one line: `storeHash` over every row of the store file (key,
// type and value) and `playerHash` over the character's exact state (position, rotation,
// scale, velocity, health, crystals, multiplier, state flags). Hashes are 16 hex digits of
// 64-bit FNV-1a.
nlohmann::ordered_json RunSummary(platform::SettingsStore& store);
