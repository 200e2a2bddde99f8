#pragma once

#include <cassert>
#include <memory>
#include <string>

#include "platform/assets/AssetResult.h"

namespace platform {

// A background load, as AssetLoader::LoadAsync returns it. Cheap to copy; all copies see the
// same load. It becomes done only on the main thread, when the runtime drains the main-thread
// queue the load was started with, so a routine can poll IsDone each frame (`co_await
// request`). Use it on the main thread only.
class AssetRequest {
  public:
    // An empty request: never done. Requests come from AssetLoader::LoadAsync.
    AssetRequest() = default;

    bool Valid() const { return state_ != nullptr; }
    bool IsDone() const { return state_ != nullptr && state_->done; }
    // The asset path the load was asked for.
    const std::string& Path() const {
        assert(state_ && "AssetRequest::Path: the request is empty; get one from LoadAsync");
        return state_->path;
    }
    // The loaded asset or the errors; only once IsDone().
    const AssetResult& Result() const {
        assert(IsDone() && "AssetRequest::Result: wait until IsDone() (co_await the request)");
        return state_->result;
    }
    // The asset once done and loaded, else null.
    PrefabPtr Prefab() const { return IsDone() ? state_->result.prefab : nullptr; }

  private:
    friend class AssetLoader;
    struct State {
        std::string path;
        bool done = false;
        AssetResult result;
    };
    explicit AssetRequest(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::shared_ptr<State> state_;
};

}  // namespace platform
