#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/loop/Runtime.h"
#include "platform/scene/Manager.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Scene.h"

namespace platform {
namespace {

// Records every hook it receives as "<name>:<hook>".
class Recorder : public Component {
public:
    Recorder(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
    void Created() override { log_->push_back(name_ + ":created"); }
    void FirstFrame() override { log_->push_back(name_ + ":first"); }
    void Tick(float) override { log_->push_back(name_ + ":tick"); }
    void PhysicsStep(float) override { log_->push_back(name_ + ":physics"); }
    void LateTick(float) override { log_->push_back(name_ + ":late"); }

private:
    std::vector<std::string>* log_;
    std::string name_;
};

TEST(SceneLifecycle, HooksRunInFrameOrderAndInactiveObjectsWait) {
    Scene scene;
    Runtime runtime(scene, {.physicsStepSeconds = 0.02, .headlessFrameSeconds = 0.02});
    std::vector<std::string> log;
    GameObject& a = scene.CreateObject("a");
    a.AddComponent<Recorder>(&log, "a");
    GameObject& b = scene.CreateObject("b");
    b.SetActive(false);
    b.AddComponent<Recorder>(&log, "b");
    EXPECT_EQ(log, (std::vector<std::string>{"a:created"}));

    log.clear();
    runtime.StepFrame();
    // The first physics step comes before the first frame hook, so it is skipped.
    EXPECT_EQ(log, (std::vector<std::string>{"a:first", "a:tick", "a:late"}));

    log.clear();
    b.SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"b:created"}));
    log.clear();
    runtime.StepFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"a:physics", "b:first", "a:tick", "b:tick",
                                             "a:late", "b:late"}));
}

TEST(SceneDestroy, DestroyIsDeferredToTheEndOfTheFrame) {
    Scene scene;
    Runtime runtime(scene);
    std::vector<std::string> log;
    GameObject& parent = scene.CreateObject("parent");
    GameObject& child = scene.CreateObject("child", &parent.GetTransform());
    auto& recorder = child.AddComponent<Recorder>(&log, "child");
    ObjectRef childRef(child);
    Ref<Recorder> recorderRef(recorder);

    scene.Destroy(parent);
    EXPECT_TRUE(child.IsBeingDestroyed());
    EXPECT_TRUE(childRef);
    scene.RunFirstFrames();
    scene.RunTicks(0.1f);
    EXPECT_EQ(log.back(), "child:tick");  // still working inside the frame
    scene.FlushDestroyed();
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(recorderRef);
    EXPECT_EQ(scene.ObjectCount(), 0u);
}

TEST(SceneTransform, ParentingWithAndWithoutKeepingWorldPlacement) {
    Scene scene;
    GameObject& parent = scene.CreateObject("parent");
    parent.GetTransform().SetLocalPlacement({10, 0, 0}, Quat::AngleAxis(90, Vec3::Up()),
                                            Vec3::Uniform(2));
    GameObject& kept = scene.CreateObject("kept");
    kept.GetTransform().SetLocalPosition({1, 2, 3});
    kept.GetTransform().SetParent(&parent.GetTransform(), true);
    const Vec3 keptWorld = kept.GetTransform().Position();
    EXPECT_NEAR(keptWorld.x, 1, 1e-5);
    EXPECT_NEAR(keptWorld.y, 2, 1e-5);
    EXPECT_NEAR(keptWorld.z, 3, 1e-5);

    GameObject& local = scene.CreateObject("local");
    local.GetTransform().SetLocalPosition({0, 0, 1});
    local.GetTransform().SetParent(&parent.GetTransform(), false);
    const Vec3 localWorld = local.GetTransform().Position();  // 90° yaw turns +z into +x
    EXPECT_NEAR(localWorld.x, 12, 1e-5);
    EXPECT_NEAR(localWorld.z, 0, 1e-5);
}

class Boss : public Manager<Boss> {
public:
    void Created() override {
        RegisterInstance();
        createdRest = true;
    }
    bool createdRest = false;
};

TEST(SceneManager, DuplicateManagerDestroysItsOwnObjectAndFinishesCreated) {
    Scene scene;
    Boss& first = scene.CreateObject("first").AddComponent<Boss>();
    GameObject& secondObject = scene.CreateObject("second");
    Boss& second = secondObject.AddComponent<Boss>();
    EXPECT_EQ(Boss::Instance(), &first);
    EXPECT_TRUE(second.createdRest);
    EXPECT_TRUE(secondObject.IsBeingDestroyed());
    scene.FlushDestroyed();
    EXPECT_EQ(Boss::Instance(), &first);
}

}  // namespace
}  // namespace platform
