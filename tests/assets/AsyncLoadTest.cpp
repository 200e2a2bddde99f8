#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "AssetsTestSupport.h"
#include "platform/assets/AssetLoader.h"
#include "platform/loop/Runtime.h"
#include "platform/scene/Scene.h"

namespace platform::assets_test {
namespace {

// Waits (a bounded time) until a background load has handed its result to the queue.
bool WaitForPost(const MainThreadQueue& queue) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (queue.Empty()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::string BigLevel(int objects) {
    std::string text = R"({"name": "Big", "children": [)";
    for (int i = 0; i < objects; ++i) {
        text +=
            std::string(i == 0 ? "" : ",") + R"({"name": "o)" + std::to_string(i) +
            R"(", "components": [{"type": "Enemy", "fields": {"health": 3, "offset": [1, 2, 3]}}]})";
    }
    return text + "]}";
}

class AssetsAsyncLoad : public ::testing::Test {
  protected:
    AssetsAsyncLoad() { RegisterTestComponents(registry); }

    TempAssets assets;
    ComponentRegistry registry;
    Scene scene;
    Runtime runtime{scene};
};

TEST_F(AssetsAsyncLoad, ResultArrivesOnTheMainThreadInALaterFrame) {
    assets.Write("Levels/Level.json", R"({"name": "Level", "children": [
        {"name": "Spawn", "components": [{"type": "Enemy", "fields": {"health": 7}}]}]})");
    AssetLoader loader(assets.Root(), registry);

    AssetRequest request = loader.LoadAsync("Levels/Level", runtime.MainQueue());
    EXPECT_TRUE(request.Valid());
    EXPECT_EQ(request.Path(), "Levels/Level");
    ASSERT_TRUE(WaitForPost(runtime.MainQueue()));
    // Finished on the worker, yet not done until the main thread drains the queue.
    EXPECT_FALSE(request.IsDone());
    EXPECT_EQ(request.Prefab(), nullptr);

    runtime.StepFrame();
    ASSERT_TRUE(request.IsDone());
    ASSERT_TRUE(request.Result().Ok()) << request.Result().ErrorText();
    const AssetRequest copy = request;
    EXPECT_EQ(copy.Prefab(), request.Prefab());

    GameObject& level = scene.Instantiate(*request.Prefab());
    EXPECT_EQ(level.GetTransform().Child(0).Owner().GetComponent<Enemy>()->health, 7);
}

TEST_F(AssetsAsyncLoad, ABrokenAssetLeavesTheSceneUnchanged) {
    assets.Write("Levels/Broken.json", R"({"name": "Level", "children": [
        {"name": "A", "components": [{"type": "Enemy", "fields": {"health": 1}}]},
        {"name": "B", "components": [{"type": "Enemy", "fields": {"health": "x"}}]}]})");
    GameObject& world = scene.CreateObject("World");
    scene.CreateObject("Player", &world.GetTransform()).AddComponent<Enemy>().health = 3;
    AssetLoader loader(assets.Root(), registry);

    const AssetResult blocking = loader.LoadBlocking("Levels/Broken.json");
    AssetRequest request = loader.LoadAsync("Levels/Broken.json", runtime.MainQueue());
    for (int frame = 0; frame < 1000 && !request.IsDone(); ++frame) {
        WaitForPost(runtime.MainQueue());
        runtime.StepFrame();
    }
    ASSERT_TRUE(request.IsDone());
    for (const AssetResult* result : {&blocking, &request.Result()}) {
        EXPECT_FALSE(result->Ok());
        ASSERT_EQ(result->errors.size(), 1u) << result->ErrorText();
        EXPECT_EQ(result->errors[0].object, "B");
    }
    EXPECT_EQ(scene.ObjectCount(), 2u);
    ASSERT_EQ(scene.Roots().size(), 1u);
    EXPECT_EQ(scene.Roots()[0], &world.GetTransform());
    EXPECT_EQ(scene.FindByPath("World/Player")->GetComponent<Enemy>()->health, 3);
}

TEST_F(AssetsAsyncLoad, LoaderMayBeDestroyedWhileLoadsRunOrWait) {
    assets.Write("Levels/Big.json", BigLevel(3000));
    std::vector<AssetRequest> requests;
    {
        AssetLoader loader(assets.Root(), registry);
        for (int i = 0; i < 4; ++i)
            requests.push_back(loader.LoadAsync("Levels/Big", runtime.MainQueue()));
        loader.ClearCache();  // the cache may change under a running load
    }
    // The running load finished before the loader went; its result still comes through the queue.
    runtime.StepFrame();
    for (const AssetRequest& request : requests) {
        ASSERT_TRUE(request.IsDone());
        if (request.Result().Ok()) {
            EXPECT_EQ(request.Prefab()->objects.size(), 3001u);
        } else {
            EXPECT_EQ(request.Result().errors.at(0).message,
                      "the asset loader shut down before this load ran");
        }
    }
}

// With a fixed handover, a load is done at exactly the chosen frame however fast the worker is:
// a quick one waits for it, a slow one is waited for.
TEST_F(AssetsAsyncLoad, AFixedHandoverCompletesAtTheChosenFrame) {
    assets.Write("Levels/Small.json", R"({"name": "Small"})");
    assets.Write("Levels/Big.json", BigLevel(20000));
    AssetLoader loader(assets.Root(), registry);
    loader.SetHandoverFrames(3);
    AssetRequest small = loader.LoadAsync("Levels/Small", runtime.MainQueue());
    AssetRequest big = loader.LoadAsync("Levels/Big", runtime.MainQueue());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // time for the small one
    for (int frame = 1; frame <= 2; ++frame) {
        runtime.StepFrame();
        EXPECT_FALSE(small.IsDone()) << "frame " << frame;
        EXPECT_FALSE(big.IsDone()) << "frame " << frame;
    }
    runtime.StepFrame();
    ASSERT_TRUE(small.IsDone());
    ASSERT_TRUE(big.IsDone());
    ASSERT_TRUE(big.Result().Ok()) << big.Result().ErrorText();
    EXPECT_EQ(big.Prefab()->objects.size(), 20001u);

    // Back to handing over as soon as the worker is done.
    loader.SetHandoverFrames(0);
    AssetRequest again = loader.LoadAsync("Levels/Small", runtime.MainQueue());
    ASSERT_TRUE(WaitForPost(runtime.MainQueue()));
    runtime.StepFrame();
    EXPECT_TRUE(again.IsDone());
}

TEST_F(AssetsAsyncLoad, AFixedHandoverStillCompletesWhenTheLoaderGoesFirst) {
    assets.Write("Levels/Big.json", BigLevel(3000));
    std::vector<AssetRequest> requests;
    {
        AssetLoader loader(assets.Root(), registry);
        loader.SetHandoverFrames(2);
        for (int i = 0; i < 4; ++i)
            requests.push_back(loader.LoadAsync("Levels/Big", runtime.MainQueue()));
    }
    runtime.StepFrame();
    runtime.StepFrame();
    for (const AssetRequest& request : requests) {
        ASSERT_TRUE(request.IsDone());
        if (!request.Result().Ok()) {
            EXPECT_EQ(request.Result().errors.at(0).message,
                      "the asset loader shut down before this load ran");
        }
    }
}

// Without a worker thread (as in a build without threads) a load runs on the main thread at
// its handover: the request becomes done at the same frame as with the worker, with the same
// result, and nothing runs before the queue drains.
TEST_F(AssetsAsyncLoad, MainThreadLoadsCompleteAtTheSameFramesAsTheWorkersLoads) {
    assets.Write("Levels/Level.json", R"({"name": "Level", "children": [
        {"name": "Spawn", "components": [{"type": "Enemy", "fields": {"health": 7}}]}]})");
    assets.Write("Levels/Broken.json", R"({"name": "Broken", "children": [
        {"name": "B", "components": [{"type": "Enemy", "fields": {"health": "x"}}]}]})");
    for (const int handoverFrames : {0, 1, 3}) {
        SCOPED_TRACE("handover frames " + std::to_string(handoverFrames));
        AssetLoader loader(assets.Root(), registry);
        loader.SetWorkerThread(false);
        loader.SetHandoverFrames(handoverFrames);
        AssetRequest good = loader.LoadAsync("Levels/Level", runtime.MainQueue());
        AssetRequest broken = loader.LoadAsync("Levels/Broken", runtime.MainQueue());
        EXPECT_FALSE(good.IsDone());
        const int doneAt = handoverFrames == 0 ? 1 : handoverFrames;
        for (int frame = 1; frame < doneAt; ++frame) {
            runtime.StepFrame();
            EXPECT_FALSE(good.IsDone()) << "frame " << frame;
            EXPECT_FALSE(broken.IsDone()) << "frame " << frame;
        }
        runtime.StepFrame();
        ASSERT_TRUE(good.IsDone());
        ASSERT_TRUE(broken.IsDone());
        ASSERT_TRUE(good.Result().Ok()) << good.Result().ErrorText();
        EXPECT_EQ(scene.Instantiate(*good.Prefab())
                      .GetTransform()
                      .Child(0)
                      .Owner()
                      .GetComponent<Enemy>()
                      ->health,
                  7);
        ASSERT_EQ(broken.Result().errors.size(), 1u);
        EXPECT_EQ(broken.Result().errors[0].object, "B");
        runtime.StepFrame();  // nothing left queued
        EXPECT_TRUE(runtime.MainQueue().Empty());
    }
}

// Loads that were queued on the main thread when the loader goes end with the shut-down error;
// the drains queued for them later do nothing.
TEST_F(AssetsAsyncLoad, MainThreadLoadsQueuedWhenTheLoaderGoesEndWithAnError) {
    assets.Write("Levels/Small.json", R"({"name": "Small"})");
    for (const int handoverFrames : {0, 2}) {
        SCOPED_TRACE("handover frames " + std::to_string(handoverFrames));
        AssetRequest request;
        {
            AssetLoader loader(assets.Root(), registry);
            loader.SetWorkerThread(false);
            loader.SetHandoverFrames(handoverFrames);
            request = loader.LoadAsync("Levels/Small", runtime.MainQueue());
        }
        for (int frame = 0; frame < 3; ++frame)
            runtime.StepFrame();
        ASSERT_TRUE(request.IsDone());
        ASSERT_FALSE(request.Result().Ok());
        EXPECT_EQ(request.Result().errors.at(0).message,
                  "the asset loader shut down before this load ran");
    }
}

}  // namespace
}  // namespace platform::assets_test
