#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/loop/Runtime.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Scene.h"

namespace platform {
namespace {

constexpr float kStep = 0.02f;

// Writes "<object> enter|exit <other collider's object>" for each trigger call it receives, and
// runs an optional reaction after logging.
class TriggerLog : public Component {
  public:
    explicit TriggerLog(std::vector<std::string>* log) : log_(log) {}
    std::vector<std::string>* log() const { return log_; }
    std::function<void(TriggerLog&, Collider&)> onEnter;

    void TriggerEnter(Collider& other) override {
        log_->push_back(Object().Name() + " enter " + other.Object().Name());
        if (onEnter)
            onEnter(*this, other);
    }
    void TriggerExit(Collider& other) override {
        log_->push_back(Object().Name() + " exit " + other.Object().Name());
    }

  private:
    std::vector<std::string>* log_;
};

using Log = std::vector<std::string>;

class PhysicsTest : public ::testing::Test {
  protected:
    PhysicsTest() { runtime.SetPhysicsSystem(&world); }

    GameObject& Make(const std::string& name, const Vec3& position, Transform* parent = nullptr) {
        GameObject& object = scene.CreateObject(name, parent);
        object.GetTransform().SetLocalPosition(position);
        return object;
    }
    template <class C>
    C& AddTrigger(GameObject& object) {
        C& collider = object.AddComponent<C>();
        collider.SetTrigger(true);
        return collider;
    }
    RigidBody& AddFloatingBody(GameObject& object, float mass = 1.0f) {
        RigidBody& body = object.AddComponent<RigidBody>();
        body.mass = mass;
        body.useGravity = false;
        body.angularDrag = 0.0f;
        return body;
    }
    // One frame of the runtime: exactly one physics step at these settings.
    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            runtime.StepFrame();
    }
    std::string HitName(const Vec3& origin, const Vec3& direction, float distance = 100.0f,
                        std::uint32_t mask = kDefaultRaycastMask) {
        auto hit = world.Raycast(origin, direction, distance, mask);
        return hit ? hit->collider->Object().Name() : "";
    }

    Scene scene;
    Runtime runtime{scene, {.physicsStepSeconds = kStep, .headlessFrameSeconds = kStep}};
    PhysicsWorld world{scene};
    Log log;
};

// ---- triggers ----

TEST_F(PhysicsTest, BodyPassingThroughTriggerEntersAndExitsOnceAndInactiveObjectsStaySilent) {
    GameObject& gate = Make("gate", {0, 0, 0});
    AddTrigger<BoxCollider>(gate).SetSize({1, 2, 2});
    gate.AddComponent<TriggerLog>(&log);
    GameObject& hidden = Make("hidden", {0, 0, 0});
    AddTrigger<BoxCollider>(hidden).SetSize({1, 2, 2});
    hidden.AddComponent<TriggerLog>(&log);
    hidden.SetActive(false);

    GameObject& ball = Make("ball", {-3, 0, 0});
    ball.AddComponent<SphereCollider>();
    ball.AddComponent<TriggerLog>(&log);
    AddFloatingBody(ball).SetVelocity({5, 0, 0});

    Frames(15);  // x = -1.5: the sphere's edge is still 0.5 short of the gate
    EXPECT_TRUE(log.empty());
    Frames(10);
    EXPECT_EQ(log, (Log{"gate enter ball", "ball enter gate"}));
    Frames(35);  // well past the gate
    EXPECT_EQ(log, (Log{"gate enter ball", "ball enter gate", "gate exit ball", "ball exit gate"}));
    EXPECT_GT(ball.GetTransform().Position().x, 2.5f);
}

// A kinematic body that rests keeps its trigger answers from step to step; whatever changes
// around it (or on it) must still reach it at the next step.
struct RestingChange {
    const char* name;
    bool startsInside;
    std::function<void(GameObject& zone, GameObject& brick)> change;
    Log expected;
    friend void PrintTo(const RestingChange& row, std::ostream* out) { *out << row.name; }
};

class PhysicsRestingPart : public ::testing::TestWithParam<RestingChange> {};

TEST_P(PhysicsRestingPart, SeesWhatChangesAroundIt) {
    Scene scene;
    Runtime runtime{scene, {.physicsStepSeconds = kStep, .headlessFrameSeconds = kStep}};
    PhysicsWorld world{scene};
    runtime.SetPhysicsSystem(&world);
    Log log;
    const RestingChange& row = GetParam();
    GameObject& zone = scene.CreateObject("zone");
    zone.GetTransform().SetPosition({row.startsInside ? 0.0f : 10.0f, 0, 0});
    zone.AddComponent<BoxCollider>().SetTrigger(true);
    zone.GetComponent<BoxCollider>()->SetSize({4, 4, 4});
    zone.AddComponent<TriggerLog>(&log);
    // A trigger elsewhere that moves every step, as a crusher does.
    GameObject& crusher = scene.CreateObject("crusher");
    crusher.AddComponent<BoxCollider>().SetTrigger(true);
    crusher.GetTransform().SetPosition({0, 0, 50});
    GameObject& brick = scene.CreateObject("brick");
    brick.AddComponent<BoxCollider>();
    brick.AddComponent<RigidBody>().isKinematic = true;
    for (int i = 0; i < 5; ++i) {  // long enough to rest
        crusher.GetTransform().SetPosition({0, 0.1f * static_cast<float>(i), 50});
        runtime.StepFrame();
    }
    log.clear();
    row.change(zone, brick);
    runtime.StepFrame();
    runtime.StepFrame();
    EXPECT_EQ(log, row.expected) << row.name;
}

INSTANTIATE_TEST_SUITE_P(
    Physics, PhysicsRestingPart,
    ::testing::Values(RestingChange{"nothing", true, [](GameObject&, GameObject&) {}, {}},
                      RestingChange{"the zone moves over it",
                                    false,
                                    [](GameObject& zone, GameObject&) {
                                        zone.GetTransform().SetPosition({1, 0, 0});
                                    },
                                    {"zone enter brick"}},
                      RestingChange{"the zone moves away",
                                    true,
                                    [](GameObject& zone, GameObject&) {
                                        zone.GetTransform().SetPosition({10, 0, 0});
                                    },
                                    {"zone exit brick"}},
                      RestingChange{"the zone shrinks off it",
                                    true,
                                    [](GameObject& zone, GameObject&) {
                                        zone.GetComponent<BoxCollider>()->SetCenter({1.8f, 0, 0});
                                        zone.GetComponent<BoxCollider>()->SetSize({0.2f, 4, 4});
                                    },
                                    {"zone exit brick"}},
                      RestingChange{"the zone turns solid",
                                    true,
                                    [](GameObject& zone, GameObject&) {
                                        zone.GetComponent<BoxCollider>()->SetTrigger(false);
                                    },
                                    {"zone exit brick"}},
                      RestingChange{"the zone is switched off",
                                    true,
                                    [](GameObject& zone, GameObject&) {
                                        zone.GetComponent<BoxCollider>()->SetEnabled(false);
                                    },
                                    {"zone exit brick"}},
                      RestingChange{"the brick is teleported in",
                                    false,
                                    [](GameObject&, GameObject& brick) {
                                        brick.GetTransform().SetPosition({10, 1, 0});
                                    },
                                    {"zone enter brick"}},
                      RestingChange{"the brick's box grows into it",
                                    false,
                                    [](GameObject&, GameObject& brick) {
                                        brick.GetComponent<BoxCollider>()->SetSize({18, 1, 1});
                                    },
                                    {"zone enter brick"}},
                      RestingChange{"a new zone is made over it",
                                    false,
                                    [](GameObject& zone, GameObject&) {
                                        GameObject& other = zone.GetScene().CreateObject("other");
                                        other.AddComponent<BoxCollider>().SetTrigger(true);
                                        other.AddComponent<TriggerLog>(
                                            zone.GetComponent<TriggerLog>()->log());
                                    },
                                    {"other enter brick"}},
                      RestingChange{"the zone is destroyed",
                                    true,
                                    [](GameObject& zone, GameObject&) {
                                        zone.GetScene().Destroy(zone);
                                        zone.GetScene().FlushDestroyed();
                                    },
                                    {}},
                      RestingChange{"the brick is switched off",
                                    true,
                                    [](GameObject&, GameObject& brick) { brick.SetActive(false); },
                                    {"zone exit brick"}},
                      RestingChange{"the brick turns dynamic",
                                    true,
                                    [](GameObject&, GameObject& brick) {
                                        brick.GetComponent<RigidBody>()->isKinematic = false;
                                    },
                                    {}},
                      RestingChange{"the zone becomes a part of the brick's body",
                                    true,
                                    [](GameObject& zone, GameObject& brick) {
                                        zone.GetTransform().SetParent(&brick.GetTransform());
                                    },
                                    {"zone exit brick"}},
                      RestingChange{"the brick's collider is switched off",
                                    true,
                                    [](GameObject&, GameObject& brick) {
                                        brick.GetComponent<BoxCollider>()->SetEnabled(false);
                                    },
                                    {"zone exit brick"}}),
    [](const ::testing::TestParamInfo<RestingChange>& row) {
        std::string name = row.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// A ball drifting slowly (a small fraction of a unit a step) keeps what its last lookup of
// the broadphase found round it; whatever joins, leaves or moves near it must still reach it.
struct DriftingChange {
    const char* name;
    // `step` runs one frame, for changes made over more than one.
    std::function<void(GameObject& ball, GameObject& near, GameObject& carrier,
                       const std::function<void()>& step)>
        change;
    Log expected;
    friend void PrintTo(const DriftingChange& row, std::ostream* out) { *out << row.name; }
};

class PhysicsDriftingPart : public ::testing::TestWithParam<DriftingChange> {};

TEST_P(PhysicsDriftingPart, SeesWhatChangesNearIt) {
    Scene scene;
    Runtime runtime{scene, {.physicsStepSeconds = kStep, .headlessFrameSeconds = kStep}};
    PhysicsWorld world{scene};
    runtime.SetPhysicsSystem(&world);
    Log log;
    const DriftingChange& row = GetParam();
    GameObject& ball = scene.CreateObject("ball");
    ball.AddComponent<SphereCollider>().SetRadius(0.25f);
    ball.AddComponent<TriggerLog>(&log);
    RigidBody& body = ball.AddComponent<RigidBody>();
    body.useGravity = false;
    body.SetVelocity({0.5f, 0, 0});  // 0.01 a step
    // A trigger just off the ball's side, apart from it by 0.15, and a solid box 0.25 off on
    // the other side.
    GameObject& near = scene.CreateObject("near");
    near.GetTransform().SetPosition({0, 0.9f, 0});
    near.AddComponent<BoxCollider>().SetTrigger(true);
    near.AddComponent<TriggerLog>(&log);
    GameObject& wall = scene.CreateObject("wall");
    wall.GetTransform().SetPosition({0, -1.0f, 0});
    wall.AddComponent<BoxCollider>();
    wall.AddComponent<TriggerLog>(&log);
    // A kinematic body off to the side, which may carry things.
    GameObject& carrier = scene.CreateObject("carrier");
    carrier.GetTransform().SetPosition({0, 5, 0});
    carrier.AddComponent<RigidBody>().isKinematic = true;
    for (int i = 0; i < 5; ++i)
        runtime.StepFrame();
    ASSERT_TRUE(log.empty());
    row.change(ball, near, carrier, [&] { runtime.StepFrame(); });
    runtime.StepFrame();
    runtime.StepFrame();
    EXPECT_EQ(log, row.expected) << row.name;
}

INSTANTIATE_TEST_SUITE_P(
    Physics, PhysicsDriftingPart,
    ::testing::Values(
        DriftingChange{"nothing", [](GameObject&, GameObject&, GameObject&, auto&) {}, {}},
        DriftingChange{"the trigger moves onto it",
                       [](GameObject&, GameObject& near, GameObject&, auto&) {
                           near.GetTransform().SetPosition({0, 0.6f, 0});
                       },
                       {"ball enter near", "near enter ball"}},
        DriftingChange{"the trigger grows onto it",
                       [](GameObject&, GameObject& near, GameObject&, auto&) {
                           near.GetComponent<BoxCollider>()->SetSize({1, 1.5f, 1});
                       },
                       {"ball enter near", "near enter ball"}},
        DriftingChange{"the trigger beside it is destroyed",
                       [](GameObject&, GameObject& near, GameObject&, auto&) {
                           near.GetScene().Destroy(near);
                           near.GetScene().FlushDestroyed();
                       },
                       {}},
        DriftingChange{"a trigger is made on it",
                       [](GameObject& ball, GameObject&, GameObject&, auto&) {
                           GameObject& other = ball.GetScene().CreateObject("other");
                           other.AddComponent<SphereCollider>().SetTrigger(true);
                           other.AddComponent<TriggerLog>(ball.GetComponent<TriggerLog>()->log());
                       },
                       {"ball enter other", "other enter ball"}},
        DriftingChange{"the ball grows onto the trigger",
                       [](GameObject& ball, GameObject&, GameObject&, auto&) {
                           ball.GetComponent<SphereCollider>()->SetRadius(0.45f);
                       },
                       {"ball enter near", "near enter ball"}},
        DriftingChange{
            "the ball turns trigger beside the solid box",
            [](GameObject& ball, GameObject&, GameObject&, auto&) {
                SphereCollider& sphere = *ball.GetComponent<SphereCollider>();
                sphere.SetTrigger(true);
                sphere.SetRadius(0.55f);
            },
            {"ball enter near", "near enter ball", "ball enter wall", "wall enter ball"}},
        DriftingChange{"the trigger is carried onto it by a body",
                       [](GameObject&, GameObject& near, GameObject& carrier, auto&) {
                           near.GetTransform().SetParent(&carrier.GetTransform());
                           carrier.GetTransform().SetPosition({0, 4.7f, 0});
                       },
                       {"ball enter near", "near enter ball"}},
        DriftingChange{"the trigger rides on the ball for a step and comes back onto it",
                       [](GameObject& ball, GameObject& near, GameObject&, auto& step) {
                           near.GetTransform().SetParent(&ball.GetTransform());
                           step();  // a part of the ball's body: no pair
                           near.GetTransform().SetParent(nullptr);
                           near.GetTransform().SetPosition({0, 0.6f, 0});
                       },
                       {"ball enter near", "near enter ball"}}),
    [](const ::testing::TestParamInfo<DriftingChange>& row) {
        std::string name = row.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// What changed near a resting part while it was not tested counts once it moves again.
TEST_F(PhysicsTest, APartThatRestedSeesWhatArrivedNearItOnceItMoves) {
    GameObject& ball = Make("ball", {0, 0, 0});
    ball.AddComponent<SphereCollider>().SetRadius(0.25f);
    ball.AddComponent<TriggerLog>(&log);
    ball.AddComponent<RigidBody>().isKinematic = true;
    GameObject& late = Make("late", {0, 5, 0});
    AddTrigger<BoxCollider>(late);
    late.AddComponent<TriggerLog>(&log);
    Frames(5);
    late.GetTransform().SetPosition({0, 1, 0});  // near the ball, not touching it
    Frames(2);
    EXPECT_TRUE(log.empty());
    ball.GetTransform().SetPosition({0, 0.4f, 0});
    Frames(1);
    EXPECT_EQ(log, (Log{"ball enter late", "late enter ball"}));
}

// Round shapes near a box zone (2 units wide round the origin): a touch through the rim, just
// apart, and the capsule's nearest point at one end of its axis or along it.
struct RoundNearBox {
    const char* name;
    bool capsule;       // else a sphere of radius 0.5
    float rollDegrees;  // about z: 90 lays a capsule along x
    Vec3 position;
    bool touches;
    friend void PrintTo(const RoundNearBox& row, std::ostream* out) { *out << row.name; }
};

class PhysicsRoundNearBox : public ::testing::TestWithParam<RoundNearBox> {};

TEST_P(PhysicsRoundNearBox, TouchesExactlyWhenTheShapesMeet) {
    Scene scene;
    PhysicsWorld world{scene};
    Log log;
    const RoundNearBox& row = GetParam();
    GameObject& zone = scene.CreateObject("zone");
    zone.AddComponent<BoxCollider>().SetTrigger(true);
    zone.GetComponent<BoxCollider>()->SetSize({2, 2, 2});
    zone.AddComponent<TriggerLog>(&log);
    GameObject& round = scene.CreateObject("round");
    round.GetTransform().SetPosition(row.position);
    round.GetTransform().SetRotation(Quat::AngleAxis(row.rollDegrees, Vec3::Forward()));
    if (row.capsule) {
        CapsuleCollider& capsule = round.AddComponent<CapsuleCollider>();
        capsule.SetRadius(0.5f);
        capsule.SetHeight(3.0f);  // axis 2 long
    } else {
        round.AddComponent<SphereCollider>();
    }
    round.AddComponent<RigidBody>().isKinematic = true;
    world.StepPhysics(kStep);
    EXPECT_EQ(log, row.touches ? Log{"zone enter round"} : Log{});
}

INSTANTIATE_TEST_SUITE_P(
    Physics, PhysicsRoundNearBox,
    ::testing::Values(
        RoundNearBox{"sphere_at_a_face", false, 0, {1.45f, 0, 0}, true},
        RoundNearBox{"sphere_off_a_face", false, 0, {1.56f, 0, 0}, false},
        RoundNearBox{"sphere_at_a_corner", false, 0, {1.3f, 1.3f, 0}, true},
        RoundNearBox{"sphere_off_a_corner", false, 0, {1.4f, 1.4f, 0}, false},
        RoundNearBox{"lying_capsule_end_at_a_face", true, 90, {2.45f, 0, 0}, true},
        RoundNearBox{"lying_capsule_end_off_a_face", true, 90, {2.6f, 0, 0}, false},
        RoundNearBox{"standing_capsule_end_at_an_edge", true, 0, {1.3f, 2.2f, 0}, true},
        RoundNearBox{"standing_capsule_end_off_an_edge", true, 0, {1.45f, 2.5f, 0}, false},
        RoundNearBox{"standing_capsule_side_at_a_face", true, 0, {1.45f, 0.5f, 0}, true},
        RoundNearBox{"standing_capsule_side_just_at_a_face", true, 0, {1.47f, -0.8f, 0}, true},
        RoundNearBox{"standing_capsule_side_just_off_a_face", true, 0, {1.53f, 0.8f, 0}, false},
        RoundNearBox{"standing_capsule_a_hair_off_an_edge", true, 0, {1.346f, 0, 1.346f}, false},
        RoundNearBox{"slanted_capsule_side_at_a_corner", true, 45, {1.25f, 1.25f, 0}, true},
        RoundNearBox{"slanted_capsule_side_off_a_corner", true, 45, {1.5f, 1.5f, 0}, false},
        RoundNearBox{"lying_capsule_side_over_the_top", true, 90, {0, 1.45f, 0}, true},
        RoundNearBox{"lying_capsule_side_above_the_top", true, 90, {0, 1.56f, 0}, false}),
    [](const ::testing::TestParamInfo<RoundNearBox>& row) { return row.param.name; });

// A turned box body near a turned box zone, in many placements: it enters exactly when the
// two boxes overlap. The expected answer is worked out here from the separating axes of the
// two sharp boxes; placements within 0.1 of a touch are left out (Bullet rounds box corners by
// their margin).
TEST(PhysicsBoxNearBox, TouchesExactlyWhenTheBoxesOverlap) {
    struct Box {
        Vec3 centre;
        Quat turn;
        Vec3 half;
    };
    // The least overlap of the two boxes' projections on the 15 axes (negative: apart).
    auto leastOverlap = [](const Box& a, const Box& b) {
        const Vec3 axesA[3] = {a.turn.Rotate({1, 0, 0}), a.turn.Rotate({0, 1, 0}),
                               a.turn.Rotate({0, 0, 1})};
        const Vec3 axesB[3] = {b.turn.Rotate({1, 0, 0}), b.turn.Rotate({0, 1, 0}),
                               b.turn.Rotate({0, 0, 1})};
        std::vector<Vec3> axes(axesA, axesA + 3);
        axes.insert(axes.end(), axesB, axesB + 3);
        for (const Vec3& u : axesA) {
            for (const Vec3& v : axesB) {
                const Vec3 cross = u.Cross(v);
                if (cross.Length() > 1e-3f)
                    axes.push_back(cross / cross.Length());
            }
        }
        float least = 1e9f;
        for (const Vec3& axis : axes) {
            auto reach = [&](const Vec3* sides, const Vec3& half) {
                return half.x * std::fabs(sides[0].Dot(axis)) +
                       half.y * std::fabs(sides[1].Dot(axis)) +
                       half.z * std::fabs(sides[2].Dot(axis));
            };
            const float apart = std::fabs((b.centre - a.centre).Dot(axis));
            least = std::min(least, reach(axesA, a.half) + reach(axesB, b.half) - apart);
        }
        return least;
    };
    const Box zone{{0, 0, 0}, Quat::AngleAxis(30, Vec3::Up()), {1.0f, 0.75f, 1.5f}};
    std::uint32_t seed = 12345;
    auto next = [&seed](float low, float high) {
        seed = seed * 1664525u + 1013904223u;
        return low + (high - low) * static_cast<float>(seed >> 8) / 16777216.0f;
    };
    int touching = 0;
    int apart = 0;
    for (int i = 0; i < 400; ++i) {
        const Box brick{{next(-3, 3), next(-2, 2), next(-3, 3)},
                        Quat::Euler(next(0, 90), next(0, 90), next(0, 90)),
                        {next(0.2f, 1), next(0.2f, 1), next(0.2f, 1)}};
        const float overlap = leastOverlap(zone, brick);
        if (std::fabs(overlap) < 0.1f)
            continue;
        Scene scene;
        PhysicsWorld world{scene};
        Log log;
        GameObject& zoneObject = scene.CreateObject("zone");
        zoneObject.GetTransform().SetRotation(zone.turn);
        BoxCollider& zoneBox = zoneObject.AddComponent<BoxCollider>();
        zoneBox.SetTrigger(true);
        zoneBox.SetSize(zone.half * 2.0f);
        zoneObject.AddComponent<TriggerLog>(&log);
        GameObject& brickObject = scene.CreateObject("brick");
        brickObject.GetTransform().SetPosition(brick.centre);
        brickObject.GetTransform().SetRotation(brick.turn);
        brickObject.AddComponent<BoxCollider>().SetSize(brick.half * 2.0f);
        brickObject.AddComponent<RigidBody>().isKinematic = true;
        world.StepPhysics(kStep);
        EXPECT_EQ(log, overlap > 0 ? Log{"zone enter brick"} : Log{}) << "placement " << i;
        (overlap > 0 ? touching : apart) += 1;
    }
    EXPECT_GT(touching, 40);
    EXPECT_GT(apart, 40);
}

TEST_F(PhysicsTest, RaysFindBodiesWhereCodePutThemBeforeTheStep) {
    // The body sits on the parent; the collider is a child part of it, off its centre.
    GameObject& cart = Make("cart", {0, 0, 0});
    AddFloatingBody(cart).isKinematic = true;
    Make("bumper", {0, 0, 2}, &cart.GetTransform()).AddComponent<BoxCollider>();
    Frames(3);
    EXPECT_EQ(HitName({0, 10, 2}, Vec3::Down()), "bumper");

    cart.GetTransform().SetPosition({20, 0, 0});
    EXPECT_EQ(HitName({0, 10, 2}, Vec3::Down()), "");
    EXPECT_EQ(HitName({20, 10, 2}, Vec3::Down()), "bumper");

    cart.SetActive(false);
    cart.GetTransform().SetPosition({-20, 0, 0});
    cart.SetActive(true);
    EXPECT_EQ(HitName({-20, 10, 2}, Vec3::Down()), "bumper");

    // Made between steps, and cast at before any step.
    GameObject& van = Make("van", {40, 0, 0});
    van.AddComponent<RigidBody>().isKinematic = true;
    Make("roof", {0, 1, 0}, &van.GetTransform()).AddComponent<BoxCollider>();
    auto hit = world.Raycast({40, 10, 0}, Vec3::Down(), 100.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->Object().Name(), "roof");
    EXPECT_NEAR(hit->distance, 8.5f, 1e-3f);
}

TEST_F(PhysicsTest, APartMovedToAnotherBodyPairsAsPartOfIt) {
    GameObject& van = Make("van", {0, 0, 0});
    van.AddComponent<RigidBody>().isKinematic = true;
    GameObject& sensor = Make("sensor", {0, 0, 2}, &van.GetTransform());
    AddTrigger<BoxCollider>(sensor).SetSize({3, 3, 3});
    sensor.AddComponent<TriggerLog>(&log);
    GameObject& cart = Make("cart", {0, 0, 0});
    cart.AddComponent<RigidBody>().isKinematic = true;
    GameObject& bumper = Make("bumper", {0, 0, 2}, &cart.GetTransform());
    bumper.AddComponent<BoxCollider>();
    Frames(2);
    EXPECT_EQ(log, (Log{"sensor enter bumper"}));

    bumper.GetTransform().SetParent(&van.GetTransform());  // two parts of one body never pair
    Frames(2);
    EXPECT_EQ(log, (Log{"sensor enter bumper", "sensor exit bumper"}));
    bumper.GetTransform().SetParent(&cart.GetTransform());
    Frames(2);
    EXPECT_EQ(log, (Log{"sensor enter bumper", "sensor exit bumper", "sensor enter bumper"}));
}

// Of two bodies' parts the earlier registered one tests their pair; when it leaves its body the
// other one tests it. The pair touches all along: no exit, no second enter.
TEST_F(PhysicsTest, APairStaysWhenTheOtherSideTakesOverItsTest) {
    GameObject& van = Make("van", {0, 0, 0});
    van.AddComponent<RigidBody>().isKinematic = true;
    GameObject& sensor = Make("sensor", {0, 0, 0}, &van.GetTransform());
    AddTrigger<BoxCollider>(sensor).SetSize({3, 3, 3});
    sensor.AddComponent<TriggerLog>(&log);
    GameObject& cart = Make("cart", {0, 0, 0});
    cart.AddComponent<BoxCollider>();
    cart.AddComponent<RigidBody>().isKinematic = true;
    cart.AddComponent<TriggerLog>(&log);
    Frames(2);
    EXPECT_EQ(log, (Log{"sensor enter cart", "cart enter sensor"}));

    log.clear();
    sensor.GetTransform().SetParent(nullptr);  // a static trigger now: the cart tests the pair
    Frames(2);
    sensor.GetTransform().SetParent(&van.GetTransform());  // and back
    Frames(2);
    EXPECT_TRUE(log.empty());
    cart.GetTransform().SetPosition({0, 0, 10});
    Frames(1);
    EXPECT_EQ(log, (Log{"sensor exit cart", "cart exit sensor"}));
}

TEST_F(PhysicsTest, AThrowingTriggerCallCostsTheOtherCallsOfTheStepNothing) {
    GameObject& gate = Make("gate", {0, 0, 0});
    AddTrigger<BoxCollider>(gate);
    gate.AddComponent<TriggerLog>(&log).onEnter = [](TriggerLog&, Collider&) {
        throw std::runtime_error("trigger failed");
    };
    for (const char* name : {"a", "b"}) {
        GameObject& ball = Make(name, {0.5f, 0, 0});
        ball.AddComponent<SphereCollider>();
        ball.AddComponent<RigidBody>().isKinematic = true;
        ball.AddComponent<TriggerLog>(&log);
    }
    EXPECT_THROW(world.StepPhysics(kStep), std::runtime_error);
    EXPECT_EQ(log, (Log{"gate enter a", "a enter gate", "gate enter b", "b enter gate"}));
    log.clear();
    gate.GetTransform().SetPosition({5, 0, 0});
    world.StepPhysics(kStep);  // the pairs were kept: they exit, once each
    EXPECT_EQ(log, (Log{"gate exit a", "a exit gate", "gate exit b", "b exit gate"}));
}

TEST_F(PhysicsTest, ChildColliderOfBodyReportsToItsObjectAndTheBodyObject) {
    // The player's magnet: a trigger sphere on a child of the body, against a trigger crystal.
    GameObject& player = Make("player", {0, 0, 0});
    player.AddComponent<BoxCollider>();
    player.AddComponent<RigidBody>().isKinematic = true;
    player.AddComponent<TriggerLog>(&log);
    GameObject& magnet = Make("magnet", {0, 0, 0}, &player.GetTransform());
    AddTrigger<SphereCollider>(magnet).SetRadius(2.0f);
    magnet.AddComponent<TriggerLog>(&log);
    GameObject& crystal = Make("crystal", {1.5f, 0, 0});
    AddTrigger<SphereCollider>(crystal).SetRadius(0.3f);
    crystal.AddComponent<TriggerLog>(&log);

    EXPECT_EQ(magnet.GetComponent<SphereCollider>()->AttachedBody(),
              player.GetComponent<RigidBody>());
    EXPECT_EQ(crystal.GetComponent<SphereCollider>()->AttachedBody(), nullptr);
    Frames(1);
    EXPECT_EQ(log, (Log{"magnet enter crystal", "player enter crystal", "crystal enter magnet"}));

    log.clear();
    player.GetTransform().SetPosition({-5, 0, 0});  // a code move ends the overlap
    Frames(1);
    EXPECT_EQ(log, (Log{"magnet exit crystal", "player exit crystal", "crystal exit magnet"}));
}

TEST_F(PhysicsTest, TwoBodiesPairOnceAndPartsOfOneBodyNever) {
    GameObject& sensor = Make("sensor", {0, 0, 0});
    AddTrigger<SphereCollider>(sensor);
    sensor.AddComponent<BoxCollider>();  // same body as the trigger: no pair with it
    sensor.AddComponent<RigidBody>().isKinematic = true;
    sensor.AddComponent<TriggerLog>(&log);
    GameObject& ball = Make("ball", {0.8f, 0, 0});
    ball.AddComponent<SphereCollider>();
    AddFloatingBody(ball);
    ball.AddComponent<TriggerLog>(&log);
    Frames(2);
    EXPECT_EQ(log, (Log{"sensor enter ball", "ball enter sensor"}));
}

TEST_F(PhysicsTest, OverlappingBoundingBoxesAloneDoNotEnter) {
    GameObject& box = Make("box", {0, 0, 0});
    AddTrigger<BoxCollider>(box);
    box.AddComponent<TriggerLog>(&log);
    // Off the box's corner: the bounding boxes overlap by 0.1, the shapes are 0.07 apart.
    GameObject& ball = Make("ball", {0.9f, 0.9f, 0});
    ball.AddComponent<SphereCollider>();
    ball.AddComponent<RigidBody>().isKinematic = true;
    Frames(2);
    EXPECT_TRUE(log.empty());
    ball.GetTransform().SetPosition({0.8f, 0.8f, 0});  // 0.42 from the corner: touching
    Frames(1);
    EXPECT_EQ(log, (Log{"box enter ball"}));
}

TEST_F(PhysicsTest, TouchIsTheSameDeepInsideAZoneAsAcrossItsRim) {
    // A turned zone: its corner reaches x = 2.83, its core (the box less its rounded rim) 2.77.
    GameObject& zone = Make("zone", {0, 0, 0});
    AddTrigger<BoxCollider>(zone).SetSize({4, 4, 4});
    zone.GetTransform().SetRotation(Quat::Euler(0, 45, 0));
    zone.AddComponent<TriggerLog>(&log);
    GameObject& crate = Make("crate", {0, 0, 0});
    crate.AddComponent<BoxCollider>();
    crate.AddComponent<RigidBody>().isKinematic = true;
    struct Place {
        float x;
        Log expected;  // calls of the step after the crate is put at x
    };
    const Place places[] = {
        {0.0f, {"zone enter crate"}},  // centre deep inside
        {2.5f, {}},                    // centre still inside the core
        {3.0f, {}},                    // centre outside the zone, the crate's face inside it
        {3.5f, {"zone exit crate"}},   // face 0.17 short of the corner
        {3.0f, {"zone enter crate"}},
        {-3.5f, {"zone exit crate"}},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.x);
        log.clear();
        crate.GetTransform().SetPosition({place.x, 0, 0});
        Frames(1);
        EXPECT_EQ(log, place.expected);
    }

    // Standing still across a face, then the zone grows thinner where it stands (their bounding
    // boxes still overlap).
    crate.GetTransform().SetPosition({1.8f, 0, 1.8f});
    log.clear();
    Frames(2);
    EXPECT_EQ(log, (Log{"zone enter crate"}));
    zone.GetComponent<BoxCollider>()->SetSize({4, 4, 3.4f});
    Frames(1);
    EXPECT_EQ(log, (Log{"zone enter crate", "zone exit crate"}));

    // Off the turned zone's face, where the zone would reach if it were not turned.
    GameObject& pebble = Make("pebble", {1.9f, 0, 1.9f});
    pebble.AddComponent<BoxCollider>().SetSize({0.2f, 0.2f, 0.2f});
    pebble.AddComponent<RigidBody>().isKinematic = true;
    log.clear();
    Frames(1);
    EXPECT_TRUE(log.empty());

    // The other way round: a small trigger inside a large body's box.
    GameObject& spark = Make("spark", {0, 10, 0});
    AddTrigger<SphereCollider>(spark).SetRadius(0.2f);
    spark.AddComponent<TriggerLog>(&log);
    GameObject& hall = Make("hall", {1, 10, 0});
    hall.AddComponent<BoxCollider>().SetSize({10, 10, 10});
    hall.AddComponent<RigidBody>().isKinematic = true;
    log.clear();
    Frames(1);
    EXPECT_EQ(log, (Log{"spark enter hall"}));
}

TEST_F(PhysicsTest, StaticAgainstStaticNeverReports) {
    GameObject& a = Make("a", {0, 0, 0});
    AddTrigger<BoxCollider>(a);
    a.AddComponent<TriggerLog>(&log);
    GameObject& b = Make("b", {0.2f, 0, 0});
    b.AddComponent<BoxCollider>();
    b.AddComponent<TriggerLog>(&log);
    Frames(3);
    EXPECT_TRUE(log.empty());
}

struct LeaveCase {
    const char* name;
    const char* target;  // whose object goes away: "ball" (the body) or "zone" (the trigger)
    bool destroy;        // destroy, or else switch off
    Log expected;
};

class PhysicsTriggerLeave : public PhysicsTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(PhysicsTriggerLeave, OnlyTheSideStillThereHearsTheExit) {
    const LeaveCase& c = GetParam();
    GameObject& zone = Make("zone", {0, 0, 0});
    AddTrigger<BoxCollider>(zone).SetSize({4, 4, 4});
    zone.AddComponent<TriggerLog>(&log);
    GameObject& ball = Make("ball", {0, 0, 0});
    ball.AddComponent<SphereCollider>();
    ball.AddComponent<TriggerLog>(&log);
    AddFloatingBody(ball);
    Frames(1);
    ASSERT_EQ(log.size(), 2u);
    log.clear();

    GameObject& target = std::string(c.target) == "ball" ? ball : zone;
    if (c.destroy) {
        scene.Destroy(target);
    } else {
        target.SetActive(false);
    }
    Frames(2);
    EXPECT_EQ(log, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PhysicsTriggerLeave,
    ::testing::Values(LeaveCase{"BodySwitchedOff", "ball", false, {"zone exit ball"}},
                      LeaveCase{"TriggerSwitchedOff", "zone", false, {"ball exit zone"}},
                      LeaveCase{"BodyDestroyed", "ball", true, {"zone exit ball"}},
                      LeaveCase{"TriggerDestroyed", "zone", true, {"ball exit zone"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(PhysicsTest, CallbackThatDestroysItsOwnObjectIsSafeAndTheOtherSideHearsTheExit) {
    GameObject& crystal = Make("crystal", {0, 0, 0});
    AddTrigger<SphereCollider>(crystal);
    auto& pickup = crystal.AddComponent<TriggerLog>(&log);
    pickup.onEnter = [](TriggerLog& self, Collider&) { self.GetScene().Destroy(self.Object()); };
    GameObject& ball = Make("ball", {0, 0, 0});
    ball.AddComponent<SphereCollider>();
    ball.AddComponent<TriggerLog>(&log);
    AddFloatingBody(ball);

    Frames(3);
    EXPECT_EQ(log, (Log{"crystal enter ball", "ball enter crystal", "ball exit crystal"}));
    EXPECT_EQ(world.ColliderCount(), 1u);
}

TEST_F(PhysicsTest, DisabledColliderLeavesAndComesBack) {
    GameObject& zone = Make("zone", {0, 0, 0});
    BoxCollider& box = AddTrigger<BoxCollider>(zone);
    zone.AddComponent<TriggerLog>(&log);
    GameObject& ball = Make("ball", {0, 0, 0});
    ball.AddComponent<SphereCollider>();
    AddFloatingBody(ball);
    Frames(1);
    box.SetEnabled(false);
    EXPECT_EQ(HitName({0, 5, 0}, Vec3::Down()), "ball");  // the zone is out of ray casts too
    Frames(1);
    box.SetEnabled(true);
    Frames(1);
    // An enabled flag is not an active flag: the zone's own object still hears its calls.
    EXPECT_EQ(log, (Log{"zone enter ball", "zone exit ball", "zone enter ball"}));
}

// ---- ray casts ----

struct RayCase {
    const char* name;
    Vec3 origin;
    Vec3 direction;
    std::uint32_t mask;
    bool hitTriggers;
    const char* expected;  // "" for no hit
    float distance;
    float maxDistance = 100.0f;
};

class PhysicsRaycast : public PhysicsTest, public ::testing::WithParamInterface<RayCase> {};

TEST_P(PhysicsRaycast, ReportsTheClosestEligibleCollider) {
    const RayCase& c = GetParam();
    // Along +z: a box on the ignore layer, a trigger, a wall; a sphere off to the side.
    GameObject& ignored = Make("ignored", {0, 0, 2});
    ignored.SetLayer(kIgnoreRaycastLayer);
    ignored.AddComponent<BoxCollider>();
    AddTrigger<BoxCollider>(Make("glass", {0, 0, 3}));
    Make("wall", {0, 0, 5}).AddComponent<BoxCollider>().SetSize({2, 2, 1});
    Make("ball", {10, 0, 0}).AddComponent<SphereCollider>().SetRadius(1.0f);
    Make("pill", {-10, 0, 0}).AddComponent<CapsuleCollider>();
    world.SetQueriesHitTriggers(c.hitTriggers);

    auto hit = world.Raycast(c.origin, c.direction, c.maxDistance, c.mask);
    if (std::string(c.expected).empty()) {
        EXPECT_FALSE(hit.has_value()) << hit->collider->Object().Name();
        return;
    }
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider->Object().Name(), c.expected);
    EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
    const Vec3 expectedPoint = c.origin + c.direction.Normalized() * c.distance;
    EXPECT_NEAR(Distance(hit->point, expectedPoint), 0.0f, 1e-3f);
    // Every case meets its surface head-on.
    EXPECT_NEAR(hit->normal.Dot(c.direction.Normalized()), -1.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PhysicsRaycast,
    ::testing::Values(
        RayCase{"DefaultMaskSkipsIgnoreLayer",
                {0, 0, 0},
                {0, 0, 1},
                kDefaultRaycastMask,
                true,
                "glass",
                2.5f},
        RayCase{
            "AllLayersHitIgnoreLayer", {0, 0, 0}, {0, 0, 1}, kAllLayersMask, true, "ignored", 1.5f},
        RayCase{"TriggersOffSkipsTrigger",
                {0, 0, 0},
                {0, 0, 1},
                kDefaultRaycastMask,
                false,
                "wall",
                4.5f},
        RayCase{"MaskWithoutTheLayers", {0, 0, 0}, {0, 0, 1}, LayerBit(5), true, "", 0},
        RayCase{"UnnormalisedDirection",
                {0, 0, 0},
                {0, 0, 7},
                kDefaultRaycastMask,
                false,
                "wall",
                4.5f},
        RayCase{"TooShort", {0, 0, 4}, {0, 0, -1}, kDefaultRaycastMask, true, "", 0, 0.4f},
        RayCase{"InsideBoxLooksOut", {0, 0, 5}, {0, 0, 1}, kDefaultRaycastMask, true, "", 0},
        RayCase{
            "InsideBoxSeesOthers", {0, 0, 5}, {0, 0, -1}, kDefaultRaycastMask, true, "glass", 1.5f},
        RayCase{"InsideSphereLooksOut", {10, 0, 0}, {1, 0, 0}, kDefaultRaycastMask, true, "", 0},
        RayCase{"SphereFromOutside", {7, 0, 0}, {1, 0, 0}, kDefaultRaycastMask, true, "ball", 2.0f},
        RayCase{
            "InsideCapsuleLooksOut", {-10, 0.8f, 0}, {0, 1, 0}, kDefaultRaycastMask, true, "", 0},
        RayCase{
            "CapsuleFromBelow", {-10, -3, 0}, {0, 1, 0}, kDefaultRaycastMask, true, "pill", 2.0f}),
    [](const auto& test) { return std::string(test.param.name); });

// Boxes of every kind of owner, some on the layer rays pass through, moved by code between the
// rays with and without steps in between: each ray reports what a search of every box finds,
// and RaycastAny whether there is a hit.
TEST_F(PhysicsTest, RaysFindWhatASearchOfEveryBoxFindsWhileBoxesMove) {
    enum class Kind { Solid, Trigger, KinematicPart, IgnoredTrigger };
    struct Item {
        GameObject* object;
        Kind kind;
    };
    std::uint32_t random = 2024u;
    auto uniform = [&random](float low, float high) {
        random = random * 1664525u + 1013904223u;
        return low + (high - low) * static_cast<float>(random >> 8) / 16777216.0f;
    };
    auto place = [&](GameObject& object) {
        object.GetTransform().SetPosition(
            {uniform(-6.0f, 6.0f), uniform(-1.0f, 3.0f), uniform(-6.0f, 6.0f)});
        object.GetTransform().SetRotation(
            Quat::AngleAxis(uniform(0.0f, 90.0f), Vec3{uniform(-1, 1), 1.0f, uniform(-1, 1)}));
    };
    std::vector<Item> items;
    for (int i = 0; i < 80; ++i) {
        const auto kind = static_cast<Kind>(i % 4);
        GameObject& object = Make(std::string(1, 'b') += std::to_string(i), {});
        object.GetTransform().SetLocalScale(
            {uniform(0.3f, 2.5f), uniform(0.2f, 1.5f), uniform(0.3f, 2.5f)});
        place(object);
        BoxCollider& box = object.AddComponent<BoxCollider>();
        box.SetTrigger(kind == Kind::Trigger || kind == Kind::IgnoredTrigger);
        if (kind == Kind::KinematicPart)
            AddFloatingBody(object).isKinematic = true;
        if (kind == Kind::IgnoredTrigger)
            object.SetLayer(kIgnoreRaycastLayer);
        items.push_back({&object, kind});
    }
    // The closest box along the ray by a slab test in its own frame, and the distance of the
    // next closest, or nothing.
    struct Found {
        const GameObject* object = nullptr;
        float distance = 0.0f;
        float next = std::numeric_limits<float>::infinity();
    };
    auto search = [&](const Vec3& origin, const Vec3& direction, float length) {
        Found found;
        float best = std::numeric_limits<float>::infinity();
        for (const Item& item : items) {
            if (item.kind == Kind::IgnoredTrigger || !item.object->ActiveInHierarchy())
                continue;
            const Transform& t = item.object->GetTransform();
            const Quat back = t.Rotation().Conjugate();
            const Vec3 scale = t.LossyScale();
            const Vec3 from = back.Rotate(origin - t.Position());
            const Vec3 along = back.Rotate(direction);
            const float start[3] = {from.x / scale.x, from.y / scale.y, from.z / scale.z};
            const float travel[3] = {along.x / scale.x, along.y / scale.y, along.z / scale.z};
            if (std::fabs(start[0]) < 0.5f && std::fabs(start[1]) < 0.5f &&
                std::fabs(start[2]) < 0.5f) {
                continue;  // the ray looks out of it
            }
            float enter = 0.0f;
            float leave = length;
            for (int axis = 0; axis < 3 && enter <= leave; ++axis) {
                float in = (-0.5f - start[axis]) / travel[axis];
                float out = (0.5f - start[axis]) / travel[axis];
                if (in > out)
                    std::swap(in, out);
                enter = std::max(enter, in);
                leave = std::min(leave, out);
            }
            if (enter > leave)
                continue;
            if (enter < best) {
                found.next = best;
                best = enter;
                found.object = item.object;
                found.distance = enter;
            } else {
                found.next = std::min(found.next, enter);
            }
        }
        return found;
    };
    Frames(1);
    int compared = 0;
    for (int round = 0; round < 200; ++round) {
        for (int moved = 0; moved < 6; ++moved)
            place(*items[static_cast<std::size_t>(uniform(0.0f, 79.99f))].object);
        if (round % 3 == 0)
            Frames(1);
        for (int ray = 0; ray < 12; ++ray) {
            // Mostly straight down from above the boxes, as the ground probe looks.
            const Vec3 origin{uniform(-7.0f, 7.0f), uniform(1.0f, 6.0f), uniform(-7.0f, 7.0f)};
            const Vec3 direction =
                ray % 3 == 0 ? Vec3{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)}.Normalized()
                             : Vec3::Down();
            const float length = ray % 2 == 0 ? 2.0f : 20.0f;
            const Found expected = search(origin, direction, length);
            if (expected.object != nullptr && expected.next - expected.distance < 1e-3f)
                continue;  // two boxes at about the same distance: either may come first
            SCOPED_TRACE(testing::Message() << "round " << round << " ray " << ray);
            const bool any = world.RaycastAny(origin, direction, length);
            const auto hit = world.Raycast(origin, direction, length);
            ASSERT_EQ(hit ? &hit->collider->Object() : nullptr, expected.object);
            EXPECT_EQ(any, hit.has_value());
            if (hit) {
                EXPECT_NEAR(hit->distance, expected.distance, 1e-3f);
            }
            ++compared;
        }
    }
    EXPECT_GT(compared, 2000);
}

// The ground probe looks down the same column frame after frame, and what a ray there found
// before is looked at again only while nothing near the column changed. Boxes of the same size at
// the same height tie: the first one met stays, so the order the trees are looked at in shows too.
// Through moves, switches, new and destroyed colliders and steps, a ray straight down answers as
// one a hair off vertical does, which walks the trees.
TEST_F(PhysicsTest, RaysDownAKeptColumnAnswerAsAFirstLookDoes) {
    enum class Kind { Solid, Trigger, KinematicPart, DynamicPart };
    std::uint32_t random = 77u;
    auto uniform = [&random](float low, float high) {
        random = random * 1664525u + 1013904223u;
        return low + (high - low) * static_cast<float>(random >> 8) / 16777216.0f;
    };
    Make("floor", {0, -0.5f, 0}).AddComponent<BoxCollider>().SetSize({40, 1, 40});
    std::vector<GameObject*> boxes;
    auto add = [&](Kind kind) {
        GameObject& object = Make(std::string(1, 'b') += std::to_string(boxes.size()), {});
        BoxCollider& box = object.AddComponent<BoxCollider>();
        box.SetTrigger(kind == Kind::Trigger);
        if (kind == Kind::KinematicPart || kind == Kind::DynamicPart)
            AddFloatingBody(object).isKinematic = kind == Kind::KinematicPart;
        boxes.push_back(&object);
        return &object;
    };
    // In the column, at one of two heights (so that boxes tie), or a little way off.
    auto place = [&](GameObject& object) {
        const bool near = uniform(0, 1) < 0.7f;
        const float reach = near ? 0.4f : 3.0f;
        object.GetTransform().SetPosition(
            {uniform(-reach, reach), uniform(0, 1) < 0.5f ? 0.5f : 1.0f, uniform(-reach, reach)});
    };
    for (int i = 0; i < 24; ++i)
        place(*add(static_cast<Kind>(i % 4)));
    const Vec3 origin{0.05f, 3.0f, -0.05f};
    auto look = [&](const Vec3& from, const Vec3& direction) {
        auto hit = world.Raycast(from, direction, 4.0f);
        return hit ? hit->collider->Object().Name() : "";
    };
    Frames(1);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        GameObject& chosen = *boxes[static_cast<std::size_t>(uniform(0, 0.999f) * boxes.size())];
        switch (round % 8) {
            case 0:
            case 1:
            case 2:
                place(chosen);
                break;
            case 3:
                chosen.SetActive(!chosen.ActiveSelf());
                break;
            case 4:
                chosen.GetComponent<BoxCollider>()->SetTrigger(
                    !chosen.GetComponent<BoxCollider>()->IsTrigger());
                break;
            case 5:
                chosen.SetLayer(chosen.Layer() == 0 ? kIgnoreRaycastLayer : 0);
                chosen.GetComponent<BoxCollider>()->SetEnabled(uniform(0, 1) < 0.8f);
                break;
            case 6:
                place(*add(static_cast<Kind>(round % 3)));
                break;
            case 7:
                scene.Destroy(*boxes.back());
                boxes.pop_back();
                break;
        }
        if (round == 150) {
            // A batch large enough to be built into the tree of resting colliders at once.
            for (int i = 0; i < 80; ++i)
                place(*add(Kind::Solid));
        }
        if (round % 5 == 0)
            Frames(1);
        const Vec3 from = origin + Vec3{uniform(-0.1f, 0.1f), 0, uniform(-0.1f, 0.1f)};
        const std::string down = look(from, Vec3::Down());
        EXPECT_FALSE(down.empty());  // the floor at least
        EXPECT_EQ(down, look(from, {1e-6f, -1, 0}));
    }
}

// A collider placed at NaN leaves the rays that follow in its column answering for the others.
TEST_F(PhysicsTest, ANaNPlacedColliderInARaysColumnLeavesTheOthersFound) {
    Make("floor", {0, -0.5f, 0}).AddComponent<BoxCollider>().SetSize({10, 1, 10});
    GameObject& crate = Make("crate", {3, 0.5f, 0});
    crate.AddComponent<BoxCollider>();
    Frames(1);
    EXPECT_EQ(HitName({0, 3, 0}, Vec3::Down()), "floor");
    crate.GetTransform().SetPosition({0, std::nanf(""), 0});
    EXPECT_EQ(HitName({0, 3, 0}, Vec3::Down()), "floor");
    Frames(2);
    EXPECT_EQ(HitName({0.1f, 3, 0}, Vec3::Down()), "floor");
    crate.GetTransform().SetPosition({0, 0.5f, 0});
    EXPECT_EQ(HitName({0, 3, 0}, Vec3::Down()), "crate");
}

TEST_F(PhysicsTest, RaycastRejectsDegenerateRays) {
    Make("wall", {0, 0, 5}).AddComponent<BoxCollider>();
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 0}, 10.0f));
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, 0.0f));
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, std::nanf("")));
    auto far = world.Raycast({0, 0, 0}, {0, 0, 1}, std::numeric_limits<float>::infinity());
    ASSERT_TRUE(far);
    EXPECT_NEAR(far->distance, 4.5f, 1e-3f);
}

// A placement set by code is where the next ray looks, whatever kind of owner the collider has.
TEST_F(PhysicsTest, CodeMovedAndScaledCollidersAreHitAtTheirNewPlaceAtOnce) {
    enum class Owner { Static, Dynamic, Kinematic };
    for (Owner owner : {Owner::Static, Owner::Dynamic, Owner::Kinematic}) {
        SCOPED_TRACE(static_cast<int>(owner));
        GameObject& crate = Make("crate", {0, 0, 0});
        crate.AddComponent<BoxCollider>();
        if (owner != Owner::Static) {
            AddFloatingBody(crate).isKinematic = owner == Owner::Kinematic;
        }
        Frames(1);
        EXPECT_EQ(HitName({20, 10, 0}, Vec3::Down()), "");

        crate.GetTransform().SetPosition({20, 0, 0});
        auto hit = world.Raycast({20, 10, 0}, Vec3::Down(), 100.0f);
        ASSERT_TRUE(hit);
        EXPECT_NEAR(hit->point.y, 0.5f, 1e-3f);

        crate.GetTransform().SetLocalScale(Vec3::Uniform(3.0f));  // as the player grows
        hit = world.Raycast({20, 10, 0}, Vec3::Down(), 100.0f);
        ASSERT_TRUE(hit);
        EXPECT_NEAR(hit->point.y, 1.5f, 1e-3f);
        EXPECT_EQ(HitName({0, 10, 0}, Vec3::Down()), "");

        scene.Destroy(crate);
        Frames(1);
    }
}

// Boxes turned and scaled through a parent: the hit lies on the face the ray meets first, with
// that face's normal, also when the ray comes in at a slant.
TEST_F(PhysicsTest, RaysMeetTurnedAndScaledBoxesOnTheirFaces) {
    GameObject& holder = Make("holder", {0, 0, 0});
    holder.GetTransform().SetLocalScale({2, 1, 1});
    holder.GetTransform().SetRotation(Quat::AngleAxis(30.0f, Vec3::Up()));
    Make("crate", {0, 0, 0}, &holder.GetTransform()).AddComponent<BoxCollider>();  // 2 x 1 x 1
    const Vec3 faceX = Quat::AngleAxis(30.0f, Vec3::Up()).Rotate({1, 0, 0});
    const Vec3 faceZ = Quat::AngleAxis(30.0f, Vec3::Up()).Rotate({0, 0, 1});
    struct Case {
        Vec3 origin;
        Vec3 direction;
        Vec3 normal;
        float faceDistance;  // of the face's plane from the centre, along the normal
    };
    const Case cases[] = {
        {{0, 0, -10}, {0, 0, 1}, -faceZ, 0.5f},
        {{10, 0.2f, 0}, {-1, 0, 0}, faceZ, 0.5f},  // the long side is further out
        {{0.3f, 10, 0.1f}, {0, -1, 0}, Vec3::Up(), 0.5f},
        {{-6, 3, 1}, Vec3{6, -3.2f, -1}.Normalized(), -faceX, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.origin.x << " " << c.origin.y << " " << c.origin.z);
        // The plane n . p = d met at origin + t * direction.
        const float along = c.normal.Dot(c.direction);
        const float t = (c.faceDistance - c.normal.Dot(c.origin)) / along;
        auto hit = world.Raycast(c.origin, c.direction, 100.0f);
        ASSERT_TRUE(hit);
        EXPECT_NEAR(hit->distance, t, 1e-4f);
        EXPECT_NEAR(Distance(hit->normal, c.normal), 0.0f, 1e-4f);
    }
    // Just past the corner in x and z misses; a ray that stops short of the face misses.
    EXPECT_EQ(HitName({2.0f, 10, 1.2f}, Vec3::Down()), "");
    EXPECT_EQ(HitName({0, 10, 0}, Vec3::Down(), 9.4f), "");
}

// Moves and switches that reach a collider through its ancestors or a new parent count too.
TEST_F(PhysicsTest, AncestorMovesAndReparentingReachRaysAtOnce) {
    GameObject& track = Make("track", {0, 0, 0});
    GameObject& segment = Make("segment", {0, 0, 0}, &track.GetTransform());
    Make("tile", {0, 0, 0}, &segment.GetTransform()).AddComponent<BoxCollider>();
    GameObject& elsewhere = Make("elsewhere", {50, 0, 0});
    Frames(1);
    EXPECT_EQ(HitName({0, 10, 0}, Vec3::Down()), "tile");

    track.GetTransform().SetPosition({0, 0, 30});
    EXPECT_EQ(HitName({0, 10, 0}, Vec3::Down()), "");
    EXPECT_EQ(HitName({0, 10, 30}, Vec3::Down()), "tile");

    segment.GetTransform().SetParent(&elsewhere.GetTransform(), false);
    EXPECT_EQ(HitName({0, 10, 30}, Vec3::Down()), "");
    EXPECT_EQ(HitName({50, 10, 0}, Vec3::Down()), "tile");

    elsewhere.SetActive(false);
    EXPECT_EQ(HitName({50, 10, 0}, Vec3::Down()), "");
    elsewhere.GetTransform().SetPosition({-50, 0, 0});  // moved while off
    elsewhere.SetActive(true);
    EXPECT_EQ(HitName({-50, 10, 0}, Vec3::Down()), "tile");
}

TEST_F(PhysicsTest, InactiveObjectsAreOutOfRayCastsUntilSwitchedOn) {
    GameObject& parent = Make("parent", {0, 0, 0});
    Make("child", {0, 0, 0}, &parent.GetTransform()).AddComponent<CapsuleCollider>();
    parent.SetActive(false);
    EXPECT_EQ(HitName({0, 5, 0}, Vec3::Down()), "");
    parent.SetActive(true);
    auto hit = world.Raycast({0, 5, 0}, Vec3::Down(), 100.0f);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 4.0f, 1e-3f);  // capsule 2 high: its top is at y = 1
}

// ---- bodies ----

TEST_F(PhysicsTest, VelocityChangeIgnoresMassAndForceActsForOneStep) {
    RigidBody& light = AddFloatingBody(Make("light", {0, 0, 0}), 1.0f);
    RigidBody& heavy = AddFloatingBody(Make("heavy", {0, 5, 0}), 10.0f);
    RigidBody& pushed = AddFloatingBody(Make("pushed", {0, 10, 0}), 2.0f);
    Frames(1);

    light.AddVelocityChange({2, 0, 0});
    heavy.AddVelocityChange({2, 0, 0});
    EXPECT_FLOAT_EQ(light.Velocity().x, 2.0f);
    EXPECT_FLOAT_EQ(heavy.Velocity().x, 2.0f);

    pushed.AddForce({50, 0, 0});
    world.StepPhysics(kStep);
    EXPECT_FLOAT_EQ(pushed.Velocity().x, 0.5f);
    world.StepPhysics(kStep);
    EXPECT_FLOAT_EQ(pushed.Velocity().x, 0.5f);
    EXPECT_FLOAT_EQ(heavy.Velocity().x, 2.0f);
    EXPECT_NEAR(heavy.GetTransform().Position().x, 2.0f * 2 * kStep, 1e-5f);
}

TEST_F(PhysicsTest, ExplosionLiftsAndFadesWithDistance) {
    RigidBody& near = AddFloatingBody(Make("near", {1, 0, 0}));
    RigidBody& far = AddFloatingBody(Make("far", {3, 0, 0}));
    RigidBody& outside = AddFloatingBody(Make("outside", {6, 0, 0}));
    Frames(1);
    for (RigidBody* body : {&near, &far, &outside}) {
        body->AddExplosionForce(100.0f, {0, 0, 0}, 5.0f, 1.0f);
    }
    world.StepPhysics(kStep);

    // 100 N * (1 - 1/5) for one step on 1 kg, from a centre 1 below: 45° up.
    const float nearSpeed = 80.0f * kStep;
    EXPECT_NEAR(near.Velocity().x, nearSpeed / std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(near.Velocity().y, nearSpeed / std::sqrt(2.0f), 1e-4f);
    EXPECT_GT(far.Velocity().y, 0.0f);
    EXPECT_GT(far.Velocity().x, 0.0f);
    EXPECT_LT(far.Velocity().Length(), near.Velocity().Length());
    EXPECT_NEAR(far.Velocity().Length(), 40.0f * kStep, 1e-4f);
    EXPECT_EQ(outside.Velocity(), Vec3::Zero());
}

TEST_F(PhysicsTest, KinematicBodySwitchedToDynamicFalls) {
    GameObject& crate = Make("crate", {0, 5, 0});
    crate.AddComponent<BoxCollider>();
    RigidBody& body = crate.AddComponent<RigidBody>();
    body.isKinematic = true;
    Frames(10);
    EXPECT_EQ(crate.GetTransform().Position().y, 5.0f);
    EXPECT_EQ(body.Velocity(), Vec3::Zero());

    body.SetKinematic(false);
    Frames(10);
    EXPECT_LT(crate.GetTransform().Position().y, 4.9f);
    EXPECT_NEAR(body.Velocity().y, -9.81f * 10 * kStep, 1e-3f);

    body.SetKinematic(true);  // and back: it stops where it is
    const float y = crate.GetTransform().Position().y;
    Frames(5);
    EXPECT_EQ(crate.GetTransform().Position().y, y);
}

// Kinematic bodies that stand still for many steps, then one of them is moved by code into a
// floating crate: it pushes the crate out of its way (a move by code is a teleport: no
// velocity), also after the crate joined while they stood, and a switch of the other one to
// dynamic makes it fall at once.
TEST_F(PhysicsTest, KinematicBodiesMovedAfterRestingStepsPushAndFall) {
    GameObject& paddle = Make("paddle", {-2, 0, 0});
    paddle.AddComponent<BoxCollider>();
    paddle.AddComponent<RigidBody>().isKinematic = true;
    GameObject& idle = Make("idle", {0, 20, 0});
    idle.AddComponent<BoxCollider>();
    RigidBody& idleBody = idle.AddComponent<RigidBody>();
    idleBody.isKinematic = true;
    Frames(10);
    GameObject& crate = Make("crate", {0, 0, 0});
    crate.AddComponent<BoxCollider>();
    RigidBody& crateBody = AddFloatingBody(crate);
    Frames(10);
    EXPECT_EQ(crateBody.Velocity(), Vec3::Zero());

    for (int i = 0; i < 10; ++i) {  // 10 units a second, into the crate
        paddle.GetTransform().SetPosition({-2 + 0.2f * (i + 1), 0, 0});
        Frames(1);
    }
    EXPECT_GT(crate.GetTransform().Position().x, 0.3f);

    idleBody.SetKinematic(false);
    Frames(1);
    EXPECT_LT(idleBody.Velocity().y, 0.0f);
    EXPECT_LT(idle.GetTransform().Position().y, 20.0f);
}

// A dynamic body that stands still, under a turned parent, between steps that leave its pose
// as it was: its part still meets what comes to it, and a move by code (also one back to where
// it stood) places the object, the body and the part where code put them.
TEST_F(PhysicsTest, AStillDynamicBodyFollowsMovesByCodeAndItsPartKeepsMeeting) {
    GameObject& stand = Make("stand", {0, 0, 0});
    stand.GetTransform().SetLocalRotation(Quat::Euler(0, 30, 0));
    GameObject& crate = Make("crate", {1, 0, 0}, &stand.GetTransform());
    crate.AddComponent<BoxCollider>();
    RigidBody& crateBody = AddFloatingBody(crate);
    GameObject& sensor = Make("sensor", {0, 2, 0}, &crate.GetTransform());
    AddTrigger<BoxCollider>(sensor);
    sensor.AddComponent<TriggerLog>(&log);
    GameObject& probe = Make("probe", {0, 10, 0});
    probe.AddComponent<BoxCollider>().SetSize({0.2f, 0.2f, 0.2f});
    probe.AddComponent<RigidBody>().isKinematic = true;
    Frames(10);
    const Vec3 still = crate.GetTransform().Position();
    EXPECT_EQ(crateBody.Velocity(), Vec3::Zero());

    probe.GetTransform().SetPosition(sensor.GetTransform().Position());
    Frames(2);
    EXPECT_EQ(log, (Log{"sensor enter probe"}));
    EXPECT_EQ(crate.GetTransform().Position(), still);

    for (const Vec3 local : {Vec3{1, 0, 5}, Vec3{1, 0, 0}}) {
        crate.GetTransform().SetLocalPosition(local);
        const Vec3 placed = crate.GetTransform().Position();
        Frames(3);
        EXPECT_NEAR((crate.GetTransform().Position() - placed).Length(), 0.0f, 1e-5f);
        EXPECT_EQ(HitName(placed + Vec3{0, 5, 0}, Vec3::Down()), "sensor");
        EXPECT_EQ(HitName(placed + Vec3{0, 1.2f, 0}, Vec3::Down()), "crate");
    }
    EXPECT_EQ(log, (Log{"sensor enter probe", "sensor exit probe", "sensor enter probe"}));
}

// A field written, applied at once by a velocity read, and written back before the step: the
// step goes by the value written last.
TEST_F(PhysicsTest, AFieldWrittenBackBeforeTheStepAppliesAsWrittenLast) {
    RigidBody& puck = AddFloatingBody(Make("puck", {0, 10, 0}));
    puck.SetVelocity({10, 0, 0});
    Frames(2);
    puck.drag = 5.0f;
    EXPECT_FLOAT_EQ(puck.Velocity().x, 10.0f);
    puck.drag = 0.0f;
    Frames(1);
    EXPECT_FLOAT_EQ(puck.Velocity().x, 10.0f);
}

TEST_F(PhysicsTest, CompoundBodyRestsOnTheFloorThroughItsChildCollider) {
    GameObject& floor = Make("floor", {0, -0.5f, 0});
    floor.AddComponent<BoxCollider>().SetSize({20, 1, 20});
    GameObject& cart = Make("cart", {0, 3, 0});
    cart.AddComponent<RigidBody>().freezeRotationX = true;
    Make("wheels", {0, -0.5f, 0}, &cart.GetTransform()).AddComponent<BoxCollider>();

    runtime.StepSeconds(3.0);
    // The child box (1 high, 0.5 below the body) rests on y = 0: the body sits at y = 1.
    EXPECT_NEAR(cart.GetTransform().Position().y, 1.0f, 0.05f);
    EXPECT_NEAR(cart.GetTransform().Find("wheels")->Position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, SwitchedOffBodyReturnsAtRestAndGravityFollowsTheSetting) {
    GameObject& ball = Make("ball", {0, 0, 0});
    ball.AddComponent<SphereCollider>();
    RigidBody& body = ball.AddComponent<RigidBody>();
    world.SetGravity({0, 0, -2});
    Frames(10);
    EXPECT_NEAR(body.Velocity().z, -2.0f * 10 * kStep, 1e-4f);
    EXPECT_NEAR(body.Velocity().y, 0.0f, 1e-6f);

    ball.SetActive(false);
    Frames(1);
    ball.SetActive(true);
    EXPECT_EQ(body.Velocity(), Vec3::Zero());
    body.useGravity = false;
    Frames(5);
    EXPECT_EQ(body.Velocity(), Vec3::Zero());
}

// A crate pushed along a floor, and a ball dropped on it, for pairs of materials: friction and
// restitution multiply, out-of-range values read as their safe values.
TEST_F(PhysicsTest, MaterialsSetSlidingAndBouncing) {
    struct Case {
        const char* name;
        PhysicsMaterial floor;
        PhysicsMaterial mover;
        bool keepsSpeed;  // the crate slides on at 4 units/s
        bool bounces;     // the ball comes back up most of the way
    };
    const Case cases[] = {
        {"defaults", {}, {}, false, false},
        {"slippery mover", {}, {.friction = 0.0f}, true, false},
        {"slippery floor", {.friction = 0.0f}, {}, true, false},
        {"negative friction reads as none", {}, {.friction = -3.0f}, true, false},
        {"NaN friction reads as none", {}, {.friction = std::nanf("")}, true, false},
        {"bouncy pair", {.restitution = 1.0f}, {.restitution = 1.0f}, false, true},
        {"bounce above 1 reads as 1", {.restitution = 1.0f}, {.restitution = 7.0f}, false, true},
        {"one side without bounce", {.restitution = 1.0f}, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene caseScene;
        Runtime caseRuntime{caseScene,
                            {.physicsStepSeconds = kStep, .headlessFrameSeconds = kStep}};
        PhysicsWorld caseWorld{caseScene};
        caseRuntime.SetPhysicsSystem(&caseWorld);
        GameObject& floor = caseScene.CreateObject("floor");
        floor.GetTransform().SetLocalPosition({0, -0.5f, 0});
        auto& floorBox = floor.AddComponent<BoxCollider>();
        floorBox.SetSize({100, 1, 100});
        floorBox.SetMaterial(c.floor);

        GameObject& crate = caseScene.CreateObject("crate");
        crate.GetTransform().SetLocalPosition({0, 0.5f, 0});
        crate.AddComponent<BoxCollider>().SetMaterial(c.mover);
        RigidBody& crateBody = crate.AddComponent<RigidBody>();
        crateBody.freezeRotationX = crateBody.freezeRotationY = crateBody.freezeRotationZ = true;

        GameObject& ball = caseScene.CreateObject("ball");
        ball.GetTransform().SetLocalPosition({20, 3, 0});
        ball.AddComponent<SphereCollider>().SetMaterial(c.mover);
        ball.AddComponent<RigidBody>();

        caseRuntime.StepFrame();
        crateBody.SetVelocity({0, 0, 4});
        float highest = 0.0f;
        for (int i = 0; i < 100; ++i) {
            caseRuntime.StepFrame();
            if (i > 40)
                highest = std::max(highest, ball.GetTransform().Position().y);
        }
        const float speed = crateBody.Velocity().z;
        if (c.keepsSpeed)
            EXPECT_NEAR(speed, 4.0f, 1e-3f);
        else
            EXPECT_LT(speed, 3.0f);
        if (c.bounces)
            EXPECT_GT(highest, 2.0f);
        else
            EXPECT_LT(highest, 0.7f);
    }
}

// A floor made under a falling ball, and one made beside a ball at rest that then slides onto
// it: both hold the ball up.
TEST_F(PhysicsTest, CollidersMadeLaterHoldUpBodiesThatReachThem) {
    GameObject& ball = Make("ball", {0, 5, 0});
    ball.AddComponent<SphereCollider>().SetMaterial({.friction = 0.0f});  // slides, no rolling
    RigidBody& body = ball.AddComponent<RigidBody>();
    Frames(10);
    GameObject& floor = Make("floor", {0, -0.5f, 0});
    floor.AddComponent<BoxCollider>().SetSize({4, 1, 4});
    Frames(150);
    EXPECT_NEAR(ball.GetTransform().Position().y, 0.5f, 0.02f);

    Make("next", {4, -0.5f, 0}).AddComponent<BoxCollider>().SetSize({4, 1, 4});
    body.SetVelocity({2, 0, 0});
    Frames(100);  // 4 units along, past the first floor's edge
    EXPECT_NEAR(ball.GetTransform().Position().x, 4.0f, 0.05f);
    EXPECT_NEAR(ball.GetTransform().Position().y, 0.5f, 0.02f);
}

// ---- many static colliders at once ----

// A row of `count` floor tiles in track order from `first` (what a level builds), each with a
// trigger crystal above its middle, all made in one frame.
class PhysicsStaticBatch : public PhysicsTest {
  protected:
    static constexpr float kSpacing = 2.0f;
    static Vec3 TileAt(int i) { return {0, -0.5f, kSpacing * static_cast<float>(i)}; }

    void MakeRow(int first, int count) {
        for (int i = first; i < first + count; ++i) {
            GameObject& tile = Make("tile " + std::to_string(i), TileAt(i));
            tile.AddComponent<BoxCollider>().SetSize({2, 1, kSpacing});
            tiles.push_back(&tile);
            GameObject& crystal =
                Make("crystal " + std::to_string(i), TileAt(i) + Vec3{0, 2.5f, 0});
            AddTrigger<SphereCollider>(crystal).SetRadius(0.3f);
        }
    }
    // What a ray straight down finds over tile i: beside its crystal, then through it.
    std::string TileHit(int i) { return HitName(TileAt(i) + Vec3{0.6f, 5, 0}, Vec3::Down()); }
    std::string CrystalHit(int i) { return HitName(TileAt(i) + Vec3{0, 5, 0}, Vec3::Down()); }

    // Every tile in [first, end) and its crystal, each under its own ray; "" when all are.
    std::string FirstMissing(int first, int end) {
        for (int i = first; i < end; ++i) {
            if (TileHit(i) != "tile " + std::to_string(i))
                return "tile " + std::to_string(i) + " (ray found '" + TileHit(i) + "')";
            if (CrystalHit(i) != "crystal " + std::to_string(i))
                return "crystal " + std::to_string(i) + " (ray found '" + CrystalHit(i) + "')";
        }
        return "";
    }

    std::vector<GameObject*> tiles;
};

// Batches of every size: one rebuilt whole, one added to a larger tree leaf by leaf, one that
// takes the tree built before it into its own rebuild, and a handful; with removals and moves
// between them.
TEST_F(PhysicsStaticBatch, EveryColliderOfEachBatchIsFoundAndLeavesCleanly) {
    MakeRow(0, 400);
    Frames(1);
    EXPECT_EQ(FirstMissing(0, 400), "");

    for (int i = 0; i < 50; ++i)
        scene.Destroy(*tiles[static_cast<std::size_t>(i)]);
    scene.FlushDestroyed();
    MakeRow(400, 70);  // small next to the 350 tiles there
    Frames(1);
    EXPECT_EQ(TileHit(10), "");
    EXPECT_EQ(CrystalHit(10), "crystal 10");
    EXPECT_EQ(FirstMissing(50, 470), "");

    tiles[100]->GetTransform().SetPosition({0, -0.5f, -10});
    MakeRow(470, 500);  // larger than the tree there: all of it is rebuilt
    Frames(1);
    EXPECT_EQ(HitName({0.6f, 5, -10}, Vec3::Down()), "tile 100");
    EXPECT_EQ(TileHit(100), "");
    EXPECT_EQ(FirstMissing(101, 970), "");

    MakeRow(970, 5);
    tiles[200]->GetComponent<BoxCollider>()->SetEnabled(false);
    Frames(1);
    EXPECT_EQ(TileHit(200), "");
    EXPECT_EQ(FirstMissing(201, 975), "");
    tiles[200]->GetComponent<BoxCollider>()->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(TileHit(200), "tile 200");
}

// A ball dropped over a tile of a large batch falls through that tile's crystal and comes to
// rest on the tile, two steps after the batch joined and long after.
TEST_F(PhysicsStaticBatch, BodiesMeetTheCollidersOfALargeBatch) {
    MakeRow(0, 300);
    GameObject& ball = Make("ball", TileAt(150) + Vec3{0, 4, 0});
    ball.AddComponent<SphereCollider>().SetRadius(0.5f);
    ball.AddComponent<RigidBody>();
    ball.AddComponent<TriggerLog>(&log);
    Frames(150);
    EXPECT_NEAR(ball.GetTransform().Position().y, 0.5f, 0.02f);
    EXPECT_NEAR(ball.GetTransform().Position().z, TileAt(150).z, 0.02f);
    EXPECT_EQ(log, (Log{"ball enter crystal 150", "ball exit crystal 150"}));
}

// A box placed at NaN (a bad value from game code) in a large batch costs only itself: the
// tree is still built over the others, which rays find.
TEST_F(PhysicsStaticBatch, ANaNPlacedColliderLeavesTheRestOfItsBatchFound) {
    MakeRow(0, 100);
    tiles[40]->GetTransform().SetPosition({std::nanf(""), -0.5f, TileAt(40).z});
    Frames(1);
    EXPECT_EQ(FirstMissing(0, 40), "");
    EXPECT_EQ(FirstMissing(41, 100), "");
    EXPECT_EQ(CrystalHit(40), "crystal 40");
}

// A world that goes while a body rests on a large batch (their contact still open) leaves the
// colliders to the next world of the scene, which finds them all and holds the body up again;
// a collider destroyed between the two worlds is simply gone.
TEST(PhysicsWorldLifetime, ALargeBatchOutlivesItsWorldAndJoinsTheNextOne) {
    Scene scene;
    auto world = std::make_unique<PhysicsWorld>(scene);
    std::vector<GameObject*> tiles;
    for (int i = 0; i < 300; ++i) {
        GameObject& tile = scene.CreateObject("tile " + std::to_string(i));
        tile.GetTransform().SetLocalPosition({0, -0.5f, 2.0f * static_cast<float>(i)});
        tile.AddComponent<BoxCollider>().SetSize({2, 1, 2});
        GameObject& crystal = scene.CreateObject("crystal " + std::to_string(i));
        crystal.GetTransform().SetLocalPosition({0, 2.5f, 2.0f * static_cast<float>(i)});
        crystal.AddComponent<SphereCollider>().SetTrigger(true);
        tiles.push_back(&tile);
    }
    GameObject& ball = scene.CreateObject("ball");
    ball.GetTransform().SetLocalPosition({0, 1, 300});
    ball.AddComponent<SphereCollider>().SetRadius(0.5f);
    ball.AddComponent<RigidBody>();
    auto settle = [&] {
        for (int i = 0; i < 50; ++i)
            world->StepPhysics(kStep);
        EXPECT_NEAR(ball.GetTransform().Position().y, 0.5f, 0.02f);
        EXPECT_NEAR(ball.GetTransform().Position().z, 300.0f, 0.02f);
    };
    settle();
    scene.Destroy(*tiles[10]);
    scene.FlushDestroyed();
    world.reset();
    scene.Destroy(*tiles[20]);
    scene.FlushDestroyed();

    world = std::make_unique<PhysicsWorld>(scene);
    EXPECT_EQ(world->ColliderCount(), 2u * 300u - 2u + 1u);
    settle();
    auto hitBelow = [&](int i) {
        auto hit = world->Raycast({0.6f, 5, 2.0f * static_cast<float>(i)}, Vec3::Down(), 10.0f,
                                  kDefaultRaycastMask);
        return hit ? hit->collider->Object().Name() : "";
    };
    EXPECT_EQ(hitBelow(10), "");
    EXPECT_EQ(hitBelow(20), "");
    EXPECT_EQ(hitBelow(30), "tile 30");
    EXPECT_EQ(hitBelow(299), "tile 299");
}

TEST_F(PhysicsTest, ComponentsMadeBeforeTheWorldJoinIt) {
    Scene early;
    GameObject& crate = early.CreateObject("crate");
    crate.AddComponent<BoxCollider>();
    RigidBody& body = crate.AddComponent<RigidBody>();
    body.SetVelocity({1, 0, 0});
    PhysicsWorld lateWorld(early);
    EXPECT_EQ(lateWorld.ColliderCount(), 1u);
    EXPECT_EQ(lateWorld.BodyCount(), 1u);
    lateWorld.StepPhysics(kStep);
    EXPECT_FLOAT_EQ(body.Velocity().x, 1.0f);  // the velocity set before it joined holds
    EXPECT_EQ(early.Services().Find<PhysicsWorld>(), &lateWorld);
}

}  // namespace
}  // namespace platform
