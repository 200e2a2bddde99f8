#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/loop/Random.h"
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
    EXPECT_EQ(log, (std::vector<std::string>{"a:physics", "b:first", "a:tick", "b:tick", "a:late",
                                             "b:late"}));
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

// Readers keep the stamp they last saw of one object and compare it with that object's now.
TEST(SceneTransform, ChangeStampMovesWithEveryChangeOfTheObjectsOwnWorldPlacement) {
    Scene scene;
    Transform& parent = scene.CreateObject("parent").GetTransform();
    Transform& child = scene.CreateObject("child", &parent).GetTransform();
    Transform& other = scene.CreateObject("other").GetTransform();
    const auto changes = [&](auto&& change) {
        const std::uint64_t parentBefore = parent.ChangeStamp();
        const std::uint64_t childBefore = child.ChangeStamp();
        const std::uint64_t otherBefore = other.ChangeStamp();
        change();
        return std::vector<bool>{parent.ChangeStamp() != parentBefore,
                                 child.ChangeStamp() != childBefore,
                                 other.ChangeStamp() != otherBefore};
    };
    using Changed = std::vector<bool>;
    EXPECT_EQ(changes([&] { child.SetLocalPosition({1, 0, 0}); }), (Changed{false, true, false}));
    EXPECT_EQ(changes([&] { parent.SetLocalScale(Vec3::Uniform(2)); }),
              (Changed{true, true, false}));
    EXPECT_EQ(changes([&] { other.SetLocalRotation(Quat::AngleAxis(30, Vec3::Up())); }),
              (Changed{false, false, true}));
    // Two changes of one object in a row are two changes; reading the world values is none.
    const std::uint64_t before = other.ChangeStamp();
    other.SetLocalPosition({0, 1, 0});
    const std::uint64_t afterOne = other.ChangeStamp();
    other.SetLocalPosition({0, 2, 0});
    EXPECT_NE(afterOne, before);
    EXPECT_NE(other.ChangeStamp(), afterOne);
    EXPECT_EQ(changes([&] { (void)child.Position(), (void)other.Rotation(); }),
              (Changed{false, false, false}));
}

TEST(SceneTransform, WritingTheSameBitsAgainIsNoChangeButASignOfZeroIs) {
    Scene scene;
    GameObject& parent = scene.CreateObject("parent");
    Transform& child = scene.CreateObject("child", &parent.GetTransform()).GetTransform();
    Transform& p = parent.GetTransform();
    scene.WatchChanges(child.Owner());
    p.SetLocalPlacement({1, 2, 3}, Quat::AngleAxis(40, Vec3::Up()), Vec3::Uniform(2));
    child.SetLocalPlacement({0, 1, 0}, Quat::AngleAxis(20, Vec3::Right()), Vec3::Uniform(1));
    const Vec3 world = child.Position();
    const Quat worldRotation = child.Rotation();
    std::vector<ObjectId> changed;
    scene.TakeWatchedChanges(changed);

    const auto changes = [&](auto&& write) {
        const std::uint64_t before = child.ChangeStamp();
        write();
        scene.TakeWatchedChanges(changed);
        EXPECT_EQ(child.ChangeStamp() != before, !changed.empty());
        return child.ChangeStamp() != before;
    };
    const Quat localRotation = child.LocalRotation();
    EXPECT_FALSE(changes([&] { child.SetLocalPosition({0, 1, 0}); }));
    EXPECT_FALSE(changes([&] { child.SetLocalRotation(localRotation); }));
    EXPECT_FALSE(changes([&] { child.SetLocalScale(Vec3::Uniform(1)); }));
    EXPECT_FALSE(changes([&] {
        child.SetLocalPlacement({0, 1, 0}, localRotation, Vec3::Uniform(1));
    }));
    EXPECT_FALSE(changes([&] { p.SetLocalPosition({1, 2, 3}); }));
    EXPECT_EQ(child.Position(), world);
    EXPECT_EQ(child.Rotation(), worldRotation);

    // Any other bits are a change, a zero of the other sign too; so is a move of the parent.
    EXPECT_TRUE(changes([&] { child.SetLocalPosition({-0.0f, 1, 0}); }));
    EXPECT_TRUE(changes([&] { child.SetLocalScale({1, 1, 1.0000001f}); }));
    EXPECT_TRUE(changes([&] {
        child.SetLocalPlacement({-0.0f, 1, 0}, localRotation, Vec3::Uniform(3));
    }));
    EXPECT_TRUE(changes([&] { p.SetLocalPosition({1, 2, 4}); }));
    EXPECT_EQ(child.Position(), p.TransformPoint({-0.0f, 1, 0}));
    scene.UnwatchChanges(child.Owner());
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

namespace platform {
namespace {

// Records the name of the object it sits on, and the world position its sibling reference
// sees, at Created: the whole tree and its fields must be in place by then.
class Linked : public Component {
  public:
    void Created() override {
        seenAtCreated = partner ? partner->Name() : "(none)";
        createdOrder().push_back(Object().Name());
    }
    static std::vector<std::string>& createdOrder() {
        static std::vector<std::string> order;
        return order;
    }
    ObjectRef partner;
    std::string seenAtCreated;
};

Prefab TwoObjectPrefab() {
    Prefab prefab;
    PrefabObject root;
    root.name = "root";
    root.localPosition = {1, 0, 0};
    root.components.push_back({"Linked", [] { return std::make_unique<Linked>(); },
                               [](Component& c, const InstanceMap& map) {
                                   static_cast<Linked&>(c).partner = map.Object(1);
                               }});
    PrefabObject child;
    child.name = "child";
    child.parent = 0;
    child.localPosition = {0, 0, 2};
    child.components.push_back({"Linked", [] { return std::make_unique<Linked>(); }, {}});
    prefab.objects = {root, child};
    return prefab;
}

// A leaf moves without a walk over children; an object that gains a child, whichever way,
// carries it along from then on, and one whose child left moves alone again.
TEST(SceneTransform, AParentMovesItsChildrenHoweverItGotThemAndOnlyWhileItHasThem) {
    Scene scene;
    const Prefab prefab = TwoObjectPrefab();
    using Attach = void (*)(Scene&, GameObject & parent, const Prefab&);
    const std::pair<const char*, Attach> ways[] = {
        {"created under it",
         [](Scene& s, GameObject& p, const Prefab&) { s.CreateObject("c", &p.GetTransform()); }},
        {"reparented to it",
         [](Scene& s, GameObject& p, const Prefab&) {
             s.CreateObject("c").GetTransform().SetParent(&p.GetTransform(), false);
         }},
        {"instanced under it",
         [](Scene& s, GameObject& p, const Prefab& f) { s.Instantiate(f, &p.GetTransform()); }},
    };
    for (const auto& [name, attach] : ways) {
        SCOPED_TRACE(name);
        GameObject& parent = scene.CreateObject("parent");
        parent.GetTransform().SetLocalPosition({1, 0, 0});
        EXPECT_EQ(parent.GetTransform().Position(), (Vec3{1, 0, 0}));  // a leaf, up to date
        attach(scene, parent, prefab);
        Transform& child = parent.GetTransform().Child(0);
        const Vec3 before = child.Position();
        const std::uint64_t stamp = child.ChangeStamp();
        parent.GetTransform().SetLocalPosition({1, 0, 7});
        EXPECT_EQ(child.Position(), before + (Vec3{0, 0, 7}));
        EXPECT_NE(child.ChangeStamp(), stamp);

        child.SetParent(nullptr);
        const std::uint64_t left = child.ChangeStamp();
        parent.GetTransform().SetLocalPosition({0, 0, 0});
        EXPECT_EQ(child.ChangeStamp(), left);
        EXPECT_EQ(child.Position(), before + (Vec3{0, 0, 7}));
    }
}

TEST(SceneInstantiate, WholeTreeIsConfiguredBeforeCreatedRunsInTreeOrder) {
    Scene scene;
    Linked::createdOrder().clear();
    const Prefab prefab = TwoObjectPrefab();
    GameObject& root = scene.Instantiate(prefab);
    EXPECT_EQ(root.GetComponent<Linked>()->seenAtCreated, "child");
    EXPECT_EQ(Linked::createdOrder(), (std::vector<std::string>{"root", "child"}));
}

TEST(SceneInstantiate, UnderAParentLocallyOrKeepingWorldPlacement) {
    Scene scene;
    GameObject& holder = scene.CreateObject("holder");
    holder.GetTransform().SetLocalPlacement({0, 5, 0}, Quat::Identity(), Vec3::Uniform(2));
    const Prefab prefab = TwoObjectPrefab();

    GameObject& local = scene.Instantiate(prefab, &holder.GetTransform());
    EXPECT_EQ(local.GetTransform().LocalPosition(), (Vec3{1, 0, 0}));
    EXPECT_EQ(local.GetTransform().Position(), (Vec3{2, 5, 0}));
    EXPECT_EQ(local.GetTransform().Child(0).Position(), (Vec3{2, 5, 4}));

    GameObject& world = scene.Instantiate(prefab, &holder.GetTransform(), true);
    EXPECT_EQ(world.GetTransform().Parent(), &holder.GetTransform());
    EXPECT_EQ(world.GetTransform().Position(), (Vec3{1, 0, 0}));
    EXPECT_EQ(world.GetTransform().LossyScale(), (Vec3{1, 1, 1}));
}

TEST(SceneInstantiate, InactivePrefabObjectWaitsForCreatedUntilSwitchedOn) {
    Scene scene;
    Linked::createdOrder().clear();
    Prefab prefab = TwoObjectPrefab();
    prefab.objects[1].active = false;
    GameObject& root = scene.Instantiate(prefab);
    EXPECT_EQ(Linked::createdOrder(), (std::vector<std::string>{"root"}));
    root.GetTransform().Child(0).Owner().SetActive(true);
    EXPECT_EQ(Linked::createdOrder(), (std::vector<std::string>{"root", "child"}));
}

TEST(SceneDestroy, DestroyingTwiceOrWithAnAncestorIsHarmlessAndHandlesReadEmpty) {
    Scene scene;
    Runtime runtime(scene);
    GameObject& parent = scene.CreateObject("parent");
    GameObject& child = scene.CreateObject("child", &parent.GetTransform());
    ObjectRef parentRef(parent);
    scene.Destroy(child);
    scene.Destroy(parent);
    scene.Destroy(parent);
    runtime.StepFrame();
    EXPECT_FALSE(parentRef);
    EXPECT_EQ(scene.Roots().size(), 0u);
    // A new object may reuse the slot; the old handle must still read as empty.
    GameObject& reuse = scene.CreateObject("reuse");
    EXPECT_FALSE(parentRef);
    EXPECT_TRUE(ObjectRef(reuse));
    EXPECT_EQ(scene.FindByPath("reuse"), &reuse);
}

TEST(SceneHandlesDeathTest, DereferencingAnEmptyHandleStopsWithWhatToCheck) {
    Scene scene;
    Runtime runtime(scene);
    GameObject& object = scene.CreateObject("gone");
    ObjectRef gone(object);
    Ref<Recorder> never;
    scene.Destroy(object);
    runtime.StepFrame();
    EXPECT_DEATH(static_cast<void>(gone->Name()),
                 "ObjectRef: dereferenced an empty handle .*check the reference field");
    EXPECT_DEATH(static_cast<void>(*never), "Ref: dereferenced an empty component handle");
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

std::vector<std::string> g_tickOrder;

// Ticks log their object's name; the first one switches off the object after it.
class OrderA : public Component {
  public:
    void Tick(float) override {
        g_tickOrder.push_back("A:" + Object().Name());
        if (switchOff)
            switchOff->SetActive(false);
    }
    ObjectRef switchOff;
};
class OrderB : public Component {
    // A private hook still runs (through the virtual call).
    void Tick(float) override { g_tickOrder.push_back("B:" + Object().Name()); }
};

TEST(SceneHooks, RunsOfOneTypeKeepTreeOrderAndSeeChangesMadeDuringThePass) {
    Scene scene;
    g_tickOrder.clear();
    GameObject& first = scene.CreateObject("1");
    GameObject& second = scene.CreateObject("2");
    GameObject& third = scene.CreateObject("3");
    GameObject& fourth = scene.CreateObject("4");
    first.AddComponent<OrderA>().switchOff = third;
    second.AddComponent<OrderA>();
    second.AddComponent<OrderB>();
    third.AddComponent<OrderA>();
    fourth.AddComponent<OrderA>();
    scene.RunFirstFrames();
    scene.RunTicks(0.1f);
    EXPECT_EQ(g_tickOrder, (std::vector<std::string>{"A:1", "A:2", "B:2", "A:4"}));
}

// Destroys that only remove leave the rest in its order, with runs of one type that now meet
// run as one, switched-off objects staying off, and a destroy beside a creation as well.
TEST(SceneHooks, DestroyedObjectsLeaveTheOrderAndTheRestKeepIt) {
    Scene scene;
    auto make = [&scene](const char* name, bool a, bool b, Transform* parent = nullptr) {
        GameObject& object = scene.CreateObject(name, parent);
        if (a)
            object.AddComponent<OrderA>();
        if (b)
            object.AddComponent<OrderB>();
        return &object;
    };
    make("1", true, false);
    GameObject* two = make("2", true, true);
    GameObject* three = make("3", true, false);
    make("3c", false, true, &three->GetTransform());
    GameObject* four = make("4", true, false);
    GameObject* five = make("5", false, true);
    make("6", true, false);
    auto frame = [&scene] {
        g_tickOrder.clear();
        scene.RunFirstFrames();
        scene.RunTicks(0.1f);
        scene.FlushDestroyed();
        return g_tickOrder;
    };
    using Order = std::vector<std::string>;
    EXPECT_EQ(frame(), (Order{"A:1", "A:2", "B:2", "A:3", "B:3c", "A:4", "B:5", "A:6"}));
    scene.Destroy(*three);
    scene.Destroy(*five);
    EXPECT_EQ(frame(), (Order{"A:1", "A:2", "B:2", "A:3", "B:3c", "A:4", "B:5", "A:6"}));
    EXPECT_EQ(frame(), (Order{"A:1", "A:2", "B:2", "A:4", "A:6"}));
    four->SetActive(false);
    scene.Destroy(*two);
    EXPECT_EQ(frame(), (Order{"A:1", "A:2", "B:2", "A:6"}));
    EXPECT_EQ(frame(), (Order{"A:1", "A:6"}));
    four->SetActive(true);
    GameObject* one = scene.FindByPath("1");
    ASSERT_NE(one, nullptr);
    scene.Destroy(*one);
    make("7", true, true);
    EXPECT_EQ(frame(), (Order{"A:1", "A:4", "A:6", "A:7", "B:7"}));
    EXPECT_EQ(frame(), (Order{"A:4", "A:6", "A:7", "B:7"}));
}

// Counts its hooks; its tick may switch other objects on or off, or wake a sleeping tick.
class Counted : public Component {
  public:
    void FirstFrame() override { ++firstFrames; }
    void Tick(float) override {
        ++ticks;
        for (GameObject* object : switchOn)
            object->SetActive(true);
        for (GameObject* object : switchOff)
            object->SetActive(false);
        for (Counted* other : wake)
            other->SetTickEnabled(true);
    }
    void PhysicsStep(float) override { ++steps; }
    void LateTick(float) override { ++lates; }
    void Sleep() { SetTickEnabled(false); }

    int firstFrames = 0;
    int ticks = 0;
    int steps = 0;
    int lates = 0;
    std::vector<GameObject*> switchOn;
    std::vector<GameObject*> switchOff;
    std::vector<Counted*> wake;
};

// A level of 200 objects, most of them switched off, as a track far from the player is: the
// passes skip them, and objects switched on or off by a tick earlier in the same pass (also a
// few hundred places further on) are seen at once.
TEST(SceneHooks, SwitchedOffObjectsAndTicksAreSkippedAndComeBackAtOnce) {
    Scene scene;
    Runtime runtime(scene, {.physicsStepSeconds = 0.02, .headlessFrameSeconds = 0.02});
    constexpr int kObjects = 200;
    std::vector<GameObject*> objects;
    std::vector<Counted*> counted;
    for (int i = 0; i < kObjects; ++i) {
        objects.push_back(&scene.CreateObject("o"));
        counted.push_back(&objects.back()->AddComponent<Counted>());
    }
    runtime.StepFrame();
    objects[1]->SetActive(false);
    for (int i = 10; i < kObjects; ++i)
        objects[static_cast<std::size_t>(i)]->SetActive(false);
    runtime.StepFrame();
    auto ticksOf = [&](int i) { return counted[static_cast<std::size_t>(i)]->ticks; };
    EXPECT_EQ(ticksOf(9), 2);
    EXPECT_EQ(ticksOf(10), 1);
    EXPECT_EQ(counted[150]->steps, 0);
    EXPECT_EQ(counted[150]->lates, 1);

    // Object 3 switches on 150 and 199 further on and 1 behind it, and switches off 4 and 130
    // (already off).
    counted[3]->switchOn = {objects[150], objects[199], objects[1]};
    counted[3]->switchOff = {objects[4], objects[130]};
    runtime.StepFrame();
    EXPECT_EQ(ticksOf(1), 1);  // passed over before it was switched on: from the next pass on
    EXPECT_EQ(ticksOf(4), 2);
    EXPECT_EQ(ticksOf(150), 2);
    EXPECT_EQ(ticksOf(199), 2);
    EXPECT_EQ(counted[150]->lates, 2);
    EXPECT_EQ(ticksOf(130), 1);
    EXPECT_EQ(counted[150]->firstFrames, 1);

    // A sleeping tick is skipped until woken; woken by a tick before it, it runs in that pass.
    counted[3]->switchOn.clear();
    counted[3]->switchOff.clear();
    counted[150]->Sleep();
    counted[2]->Sleep();
    runtime.StepFrame();
    EXPECT_EQ(ticksOf(150), 2);
    EXPECT_EQ(counted[150]->lates, 3);  // only the tick sleeps
    counted[3]->wake = {counted[150], counted[2]};
    runtime.StepFrame();
    EXPECT_EQ(ticksOf(150), 3);
    EXPECT_EQ(ticksOf(2), 3);  // before the waker: from the next pass on
    runtime.StepFrame();
    EXPECT_EQ(ticksOf(2), 4);
    EXPECT_EQ(ticksOf(1), 4);
}

// Switched off before its first frame, a component waits for it however many frames pass,
// also when a first-frame hook switches it back on after the pass went by it.
TEST(SceneLifecycle, AComponentSwitchedOffBeforeItsFirstFrameGetsItWhenSwitchedOn) {
    Scene scene;
    Runtime runtime(scene);
    GameObject& waiting = scene.CreateObject("waiting");
    Counted& late = waiting.AddComponent<Counted>();
    waiting.SetActive(false);
    runtime.StepSeconds(1.0);
    EXPECT_EQ(late.firstFrames, 0);
    waiting.SetActive(true);
    runtime.StepFrame();
    EXPECT_EQ(late.firstFrames, 1);
    EXPECT_EQ(late.ticks, 1);

    // A first frame that switches on an object whose component the same pass already passed.
    class SwitchOnAtFirstFrame : public Component {
      public:
        void FirstFrame() override { target->SetActive(true); }
        GameObject* target = nullptr;
    };
    GameObject& passed = scene.CreateObject("passed");
    Counted& again = passed.AddComponent<Counted>();
    passed.SetActive(false);
    scene.CreateObject("switcher").AddComponent<SwitchOnAtFirstFrame>().target = &passed;
    runtime.StepFrame();
    EXPECT_EQ(again.firstFrames, 0);
    runtime.StepFrame();
    EXPECT_EQ(again.firstFrames, 1);
}

// Reads its object's world position through the scene's cache.
class PositionReader : public Component {};

// The cached world position follows every way a world placement changes, and a handle to a
// destroyed object (also one whose slot a new object took) reads nothing.
TEST(SceneTransform, CachedWorldPositionsFollowMovesParentsAndDestroys) {
    Scene scene;
    GameObject& root = scene.CreateObject("root");
    GameObject& child = scene.CreateObject("child", &root.GetTransform());
    GameObject& other = scene.CreateObject("other");
    PositionReader& reader = child.AddComponent<PositionReader>();
    child.GetTransform().SetLocalPosition({1.0f, 0.0f, 0.0f});
    const ObjectRef childRef(child);

    auto expectCached = [&](const char* step) {
        SCOPED_TRACE(step);
        const Vec3 expected = child.GetTransform().Position();
        Vec3 read{-1.0f, -1.0f, -1.0f};
        ASSERT_TRUE(childRef.TryGetWorldPosition(read));
        EXPECT_EQ(read, expected);
        EXPECT_EQ(reader.WorldPosition(), expected);
    };
    expectCached("first read");
    expectCached("read again from the cache");
    child.GetTransform().SetPosition({0.0f, 0.0f, 5.0f});
    expectCached("the object moved");
    root.GetTransform().SetLocalPosition({10.0f, 0.0f, 0.0f});
    expectCached("its parent moved");
    root.GetTransform().SetLocalRotation(Quat::AngleAxis(90.0f, Vec3::Up()));
    expectCached("its parent turned");
    other.GetTransform().SetLocalPosition({0.0f, 3.0f, 0.0f});
    child.GetTransform().SetParent(&other.GetTransform(), false);
    expectCached("moved under another parent, keeping its local placement");

    scene.Destroy(child);
    expectCached("destroyed, until the frame ends");
    scene.FlushDestroyed();
    Vec3 untouched{7.0f, 7.0f, 7.0f};
    EXPECT_FALSE(childRef.TryGetWorldPosition(untouched));
    GameObject& reused = scene.CreateObject("reused");
    reused.GetTransform().SetLocalPosition({2.0f, 2.0f, 2.0f});
    EXPECT_FALSE(childRef.TryGetWorldPosition(untouched));
    EXPECT_EQ(untouched, (Vec3{7.0f, 7.0f, 7.0f}));
    Vec3 fresh;
    ASSERT_TRUE(ObjectRef(reused).TryGetWorldPosition(fresh));
    EXPECT_EQ(fresh, (Vec3{2.0f, 2.0f, 2.0f}));
    EXPECT_FALSE(ObjectRef().TryGetWorldPosition(fresh));
}

TEST(SceneTransform, AMoveReachesEveryNodeOfAMixedTreeAndListsWatchersOnceInWalkOrder) {
    // Inner nodes before, between and after leaves, two levels deep.
    Scene scene;
    GameObject& root = scene.CreateObject("root");
    const auto make = [&](const char* name, GameObject& parent) -> GameObject& {
        return scene.CreateObject(name, &parent.GetTransform());
    };
    GameObject& a = make("a", root);
    GameObject& b = make("b", root);
    GameObject& b1 = make("b1", b);
    GameObject& b2 = make("b2", b);
    GameObject& b2x = make("b2x", b2);
    GameObject& c = make("c", root);
    GameObject& d = make("d", root);
    const std::vector<GameObject*> all{&root, &a, &b, &b1, &b2, &b2x, &c, &d};
    std::vector<std::uint64_t> stamps;
    std::vector<ObjectRef> refs;
    for (GameObject* object : all) {
        scene.WatchChanges(*object);
        stamps.push_back(object->GetTransform().ChangeStamp());
        refs.emplace_back(*object);
        Vec3 cached;
        ASSERT_TRUE(refs.back().TryGetWorldPosition(cached));
    }
    std::vector<ObjectId> changed;
    scene.TakeWatchedChanges(changed);

    root.GetTransform().SetPosition({1.0f, 2.0f, 3.0f});
    b.GetTransform().SetLocalPosition({0.0f, 1.0f, 0.0f});  // listed already: not again
    scene.TakeWatchedChanges(changed);
    std::vector<std::string> names;
    for (ObjectId id : changed)
        names.push_back(scene.Resolve(id)->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"root", "d", "c", "b", "b2", "b2x", "b1", "a"}));
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i]->Name());
        EXPECT_NE(all[i]->GetTransform().ChangeStamp(), stamps[i]);
        Vec3 cached;
        ASSERT_TRUE(refs[i].TryGetWorldPosition(cached));
        EXPECT_EQ(cached, all[i]->GetTransform().Position());
        EXPECT_EQ(cached.x, 1.0f);
    }
    for (GameObject* object : all)
        scene.UnwatchChanges(*object);
}

TEST(SceneTransform, WorldValuesAfterAnyMixOfMovesTurnsAndScalesMatchAFreshTree) {
    // A chain under a turned, scaled root; world values read between writes (or not) must come
    // out bit for bit as those of a tree built afresh with the final local values.
    struct Local {
        Vec3 position;
        Quat rotation;
        Vec3 scale{1.0f, 1.0f, 1.0f};
    };
    Scene scene;
    GameObject& root = scene.CreateObject("root");
    GameObject& mid = scene.CreateObject("mid", &root.GetTransform());
    GameObject& leaf = scene.CreateObject("leaf", &mid.GetTransform());
    const std::vector<Transform*> chain{&root.GetTransform(), &mid.GetTransform(),
                                        &leaf.GetTransform()};
    std::vector<Local> locals(chain.size());
    const auto expectFresh = [&](const char* step) {
        SCOPED_TRACE(step);
        Scene fresh;
        Transform* parent = nullptr;
        for (std::size_t i = 0; i < chain.size(); ++i) {
            Transform& t = fresh.CreateObject("copy", parent).GetTransform();
            t.SetLocalPlacement(locals[i].position, locals[i].rotation, locals[i].scale);
            EXPECT_EQ(chain[i]->Position(), t.Position()) << i;
            EXPECT_EQ(chain[i]->Rotation(), t.Rotation()) << i;
            EXPECT_EQ(chain[i]->LossyScale(), t.LossyScale()) << i;
            parent = &t;
        }
    };
    const auto move = [&](std::size_t i, const Vec3& position) {
        chain[i]->SetLocalPosition(position);
        locals[i].position = position;
    };
    const auto turn = [&](std::size_t i, const Quat& rotation) {
        chain[i]->SetLocalRotation(rotation);
        locals[i].rotation = rotation.Normalized();
    };
    turn(0, Quat::Euler(10.0f, 35.0f, 0.0f));
    chain[0]->SetLocalScale({2.0f, 0.5f, 3.0f});
    locals[0].scale = {2.0f, 0.5f, 3.0f};
    turn(1, Quat::Euler(0.0f, 0.0f, 20.0f));
    move(2, {1.0f, 2.0f, 3.0f});
    expectFresh("built");

    move(2, {0.5f, 0.25f, -1.0f});  // the leaf's position alone, read at once
    expectFresh("leaf moved");
    move(2, {4.0f, 0.0f, 0.0f});  // not read before its parent turns
    turn(1, Quat::Euler(5.0f, 90.0f, 0.0f));
    expectFresh("leaf moved, then its parent turned");
    move(1, {0.0f, 7.0f, 0.0f});
    (void)leaf.GetTransform().Position();  // the leaf read with only positions stale
    turn(0, Quat::Euler(0.0f, -60.0f, 45.0f));
    expectFresh("positions read, then the root turned");
    move(0, {3.0f, 3.0f, 3.0f});
    chain[1]->SetLocalScale({1.5f, 1.5f, 1.5f});
    locals[1].scale = {1.5f, 1.5f, 1.5f};
    expectFresh("the root moved and the middle grew");
    // A placement that changes the position alone, then one that turns too.
    const Quat normalized = locals[2].rotation;
    chain[2]->SetLocalPlacement({9.0f, 8.0f, 7.0f}, normalized, locals[2].scale);
    locals[2].position = {9.0f, 8.0f, 7.0f};
    expectFresh("placement of the position alone");
    chain[2]->SetLocalPlacement({9.0f, 8.0f, 7.0f}, Quat::Euler(30.0f, 0.0f, 0.0f),
                                {2.0f, 2.0f, 2.0f});
    locals[2].rotation = Quat::Euler(30.0f, 0.0f, 0.0f).Normalized();
    locals[2].scale = {2.0f, 2.0f, 2.0f};
    expectFresh("placement that turns and scales");
    // A world write through the parents (position only), and a reparenting.
    leaf.GetTransform().SetPosition({1.0f, 1.0f, 1.0f});
    locals[2].position = leaf.GetTransform().LocalPosition();
    expectFresh("world position written");
}

TEST(SceneTransform, AMoveOfADeepTreeReachesEveryNodeInWalkOrder) {
    // Forty levels, each with an inner side branch that waits while the walk goes down, a
    // trailing leaf and the next level: deeper than the walk keeps on its own small stack.
    Scene scene;
    GameObject& root = scene.CreateObject("root");
    std::vector<GameObject*> all{&root};
    GameObject* level = &root;
    for (int depth = 0; depth < 40; ++depth) {
        const std::string n = std::to_string(depth);
        GameObject& side = scene.CreateObject("side" + n, &level->GetTransform());
        all.push_back(&side);
        all.push_back(&scene.CreateObject("sideLeaf" + n, &side.GetTransform()));
        GameObject& next = scene.CreateObject("next" + n, &level->GetTransform());
        all.push_back(&next);
        all.push_back(&scene.CreateObject("leaf" + n, &level->GetTransform()));
        level = &next;
    }
    // Pre-order with the last child first, worked out recursively.
    std::vector<std::string> expected;
    const auto visit = [&](const auto& self, const Transform& t) -> void {
        expected.push_back(t.Owner().Name());
        for (std::size_t i = t.ChildCount(); i > 0; --i)
            self(self, t.Child(i - 1));
    };
    visit(visit, root.GetTransform());
    ASSERT_EQ(expected.size(), all.size());
    for (GameObject* object : all)
        scene.WatchChanges(*object);
    std::vector<ObjectId> changed;
    scene.TakeWatchedChanges(changed);

    for (const Vec3& to : {Vec3{1.0f, 0.0f, 0.0f}, Vec3{2.0f, 0.0f, 0.0f}}) {
        root.GetTransform().SetLocalPosition(to);
        scene.TakeWatchedChanges(changed);
        std::vector<std::string> names;
        for (ObjectId id : changed)
            names.push_back(scene.Resolve(id)->Name());
        EXPECT_EQ(names, expected);
        EXPECT_EQ(level->GetTransform().Position().x, to.x);
    }
    for (GameObject* object : all)
        scene.UnwatchChanges(*object);
}

TEST(SceneRandom, SameSeedSameSequenceAndRangesStayInside) {
    Random a(42);
    Random b(42);
    for (int i = 0; i < 1000; ++i) {
        const int value = a.Range(-3, 4);
        EXPECT_EQ(value, b.Range(-3, 4));
        EXPECT_GE(value, -3);
        EXPECT_LT(value, 4);
    }
    EXPECT_EQ(a.Range(5, 5), 5);  // an empty range gives its minimum
}

}  // namespace
}  // namespace platform
