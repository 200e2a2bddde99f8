// A page program for the browser test of the settings store in a persistent folder: the test
// opens the store, writes and reads through these calls, reloads the page and looks again.
#include <emscripten/emscripten.h>

#include <memory>
#include <string>

#include "platform/store/SettingsStore.h"

namespace {

std::unique_ptr<platform::SettingsStore> store;
std::string lastWarning;

}  // namespace

extern "C" {

// Opens the store file at `path`; returns what opening reported ("" when it opened cleanly),
// with "memory: " in front when nothing will be kept.
EMSCRIPTEN_KEEPALIVE const char* ProbeOpen(const char* path) {
    platform::SettingsStoreOpenResult opened = platform::SettingsStore::Open(path);
    store = std::move(opened.store);
    lastWarning = (opened.persistent ? "" : "memory: ") + opened.warning;
    return lastWarning.c_str();
}

EMSCRIPTEN_KEEPALIVE int ProbeSetInt(const char* key, int value) {
    return store != nullptr && store->SetInt(key, value) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int ProbeGetInt(const char* key, int defaultValue) {
    return store != nullptr ? store->GetInt(key, defaultValue) : defaultValue;
}

// Writes `count` values in one batch (one commit).
EMSCRIPTEN_KEEPALIVE int ProbeSetBatch(const char* prefix, int count) {
    if (store == nullptr || !store->BeginBatch())
        return 0;
    for (int i = 0; i < count; ++i)
        store->SetInt(std::string(prefix) + std::to_string(i), i);
    return store->EndBatch(true) ? 1 : 0;
}

}  // extern "C"

int main() {
    // The page calls in after main returns.
    emscripten_exit_with_live_runtime();
}
