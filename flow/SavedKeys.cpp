/*
 * Passes typed keys to the settings store, pairing each read with the default from its table entry
 * so that callers cannot disagree on it.
 */
#include "flow/SavedKeys.h"

#include "platform/store/SettingsStore.h"
#include "platform/text/NumberText.h"

namespace SavedKeys {

std::string StoreItemKey(int index) {
    // The prefix is a string_view, so it becomes a string before the number is appended.
    return std::string(StoreItemPrefix) + platform::NumberText::Integer(index);
}

int Read(const platform::SettingsStore& store, const IntKey& key) {
    return store.GetInt(key.name, key.defaultValue);
}

bool Write(platform::SettingsStore& store, const IntKey& key, int value) {
    return store.SetInt(key.name, value);
}

std::string Read(const platform::SettingsStore& store, const TextKey& key) {
    return store.GetString(key.name, key.defaultValue);
}

bool Write(platform::SettingsStore& store, const TextKey& key, std::string_view value) {
    return store.SetString(key.name, value);
}

}  // namespace SavedKeys
