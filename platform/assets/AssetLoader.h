#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/assets/AssetRequest.h"
#include "platform/assets/AssetResult.h"
#include "platform/assets/ComponentRegistry.h"
#include "platform/loop/MainThreadQueue.h"

namespace platform {

// Loads scene, level and prefab files from the assets folder into Prefabs (see docs/assets.md
// for the format). A load checks the whole file: every object key, component type, field name
// and value, every reference and every asset it names; any problem makes it return the full
// list of errors instead of an asset. Loading never touches a scene: instance the result on the
// main thread with Scene::Instantiate. Loads never throw and never crash on bad files.
//
// Assets are cached by file once they load without errors, so a prefab placed 300 times is
// parsed once; ClearCache forgets them (for tools that watch files change).
//
// Threads: LoadBlocking may run on any thread, also while background loads run. Background
// loads run one at a time on one worker thread that starts with the first LoadAsync (or on the
// main thread: SetWorkerThread). The
// registry must outlive the loader and must not change while it loads.
class AssetLoader {
  public:
    // `assetsFolder` is the folder asset paths are relative to. A folder that does not exist
    // makes every load fail with an error that says so.
    AssetLoader(std::filesystem::path assetsFolder, const ComponentRegistry& registry);
    AssetLoader(const AssetLoader&) = delete;
    AssetLoader& operator=(const AssetLoader&) = delete;
    // Waits for the load that is running, if any (its result still arrives through its queue);
    // loads that have not started become done at once with an error. Destroy on the main thread.
    ~AssetLoader();

    // Parses and checks `path` (relative to the assets folder; ".json" is tried when it has no
    // extension) and the assets it names.
    AssetResult LoadBlocking(std::string_view path);

    // The same on the worker thread. The result is handed to the main thread through `queue`,
    // and the request becomes done when the queue is drained (at the start of a frame): by
    // default at the first drain after the worker finished (so the frame depends on the
    // machine's speed), or at a fixed drain with SetHandoverFrames. `queue` must outlive the
    // load.
    AssetRequest LoadAsync(std::string path, MainThreadQueue& queue);

    // Makes every later LoadAsync hand its result over at exactly the `frames`-th drain of its
    // queue after the request (1: at the start of the next frame), waiting for the worker there
    // when it is not done yet, so that a headless run is reproducible. 0 (the default) restores
    // the handover as soon as the worker is done, for the window. Main thread only.
    void SetHandoverFrames(int frames);

    // Background loads on the worker thread (true; the default where the build has threads) or
    // on the main thread (false; the only choice in a build without threads): there a load runs
    // when its queue drains, at its handover frame when SetHandoverFrames is set (so the frame a
    // request becomes done is the same either way), else at the first drain after the request.
    // Only before the first LoadAsync (asserts).
    void SetWorkerThread(bool workerThread);

    void ClearCache();

    // The assets folder, symbolic links resolved (as given when it does not exist).
    const std::filesystem::path& Folder() const;

  private:
    struct Impl;
    std::shared_ptr<Impl> impl_;  // shared: main-thread loads queued on a drain hold it weakly
};

}  // namespace platform
