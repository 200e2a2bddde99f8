#pragma once

#include <array>
#include <string>
#include <string_view>

namespace platform {
class SettingsStore;
}

// Everything the game remembers between launches: the one table of keys in the settings store,
// each with the default that every read passes.
namespace SavedKeys {

struct IntKey {
    std::string_view name;
    int defaultValue;
};
struct TextKey {
    std::string_view name;
    std::string_view defaultValue;
};

// Number of the level to play, counted from 0; the top bar shows it + 1.
inline constexpr IntKey CurrentLevel{"CurrentLevel", 0};
// Count of level loads since the first launch; nothing reads it.
inline constexpr IntKey PlayedLevels{"PlayedLevels", 0};
// Countdown of popup closes; a close that finds exactly 1 with an interstitial loaded shows it.
inline constexpr IntKey InterAds{"InterAds", 3};
// The coin balance.
inline constexpr IntKey UserCoins{"UserCoins", 0};
// Shop item index (0 to 8) of the hat the player wears.
inline constexpr IntKey ChoosenStoreItem{"ChoosenStoreItem", 0};
// "StoreItem_" followed by an item index in decimal: 1 when the item is owned, default 0.
inline constexpr std::string_view StoreItemPrefix = "StoreItem_";
inline constexpr int StoreItemDefault = 0;
inline constexpr int StoreItemCount = 9;
// Owned item indices joined by ",", always starting with the free item 0.
inline constexpr TextKey OpenItems{"OpenItems", "0"};
// Local time of day at which the last run started (hours, minutes, seconds); never read.
inline constexpr TextKey StartLevel{"StartLevel", ""};

// The whole table, for tools that show every saved value ("StoreItem_" keys aside).
inline constexpr std::array<const IntKey*, 5> IntKeys{&CurrentLevel, &PlayedLevels, &InterAds,
                                                      &UserCoins, &ChoosenStoreItem};
inline constexpr std::array<const TextKey*, 2> TextKeys{&OpenItems, &StartLevel};

// "StoreItem_7" for item 7.
std::string StoreItemKey(int index);

// Reads pass the key's default; writes return whether the store kept the value (the store
// reports a failed write itself and later reads give the value stored before).
int Read(const platform::SettingsStore& store, const IntKey& key);
bool Write(platform::SettingsStore& store, const IntKey& key, int value);
std::string Read(const platform::SettingsStore& store, const TextKey& key);
bool Write(platform::SettingsStore& store, const TextKey& key, std::string_view value);

}  // namespace SavedKeys
