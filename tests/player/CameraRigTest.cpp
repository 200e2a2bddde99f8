// The two camera rigs on a bare scene: the follow rig copies the runner's height and depth
// only; the health rig moves within its limits over its duration.
#include <gtest/gtest.h>

#include "platform/loop/Runtime.h"
#include "platform/scene/Scene.h"
#include "player/CameraFollow.h"
#include "player/CameraUpToHealth.h"

namespace {

using platform::Vec3;

void ExpectVec(const Vec3& actual, const Vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

struct Rigs : ::testing::Test {
    platform::Scene scene;
    platform::Runtime runtime{scene, {.headlessFrameSeconds = 0.1}};
    platform::GameObject& runner = scene.CreateObject("Runner");
    platform::GameObject& followObject = scene.CreateObject("Follow");
    CameraFollow* follow = nullptr;
    CameraUpToHealth* up = nullptr;

    Rigs() {
        runner.GetTransform().SetLocalPosition({10, 0, 0});
        followObject.GetTransform().SetLocalPosition({10, 7, -9});
        // The follow rig reads its target on creation, so it is made inactive and set first.
        followObject.SetActive(false);
        follow = &followObject.AddComponent<CameraFollow>();
        follow->target = runner;
        followObject.SetActive(true);

        platform::GameObject& upObject = scene.CreateObject("Up", &followObject.GetTransform());
        up = &upObject.AddComponent<CameraUpToHealth>();
        up->upDuration = 0.5f;
        up->upYPerOne = 0.5f;
        up->upZPerOne = -0.5f;
        up->maxY = 3.0f;
        up->maxZ = -4.0f;
        runtime.StepFrame();
    }
    Vec3 UpOffset() const { return up->GetTransform().LocalPosition(); }
};

TEST_F(Rigs, FollowCopiesHeightAndDepthButNotSideMoves) {
    runner.GetTransform().SetLocalPosition({12, 0, 0});  // 2 units to the side
    runtime.StepFrame();
    ExpectVec(followObject.GetTransform().Position(), {10, 7, -9});
    runner.GetTransform().SetLocalPosition({12, 1, 5});  // 1 up, 5 forward
    runtime.StepFrame();
    ExpectVec(followObject.GetTransform().Position(), {10, 8, -4});

    // Back at the start for a new level: the rig returns to its design and stays there.
    runner.GetTransform().SetLocalPosition({10, 0, 0});
    follow->ReloadPosition();
    runtime.StepFrame();
    ExpectVec(followObject.GetTransform().Position(), {10, 7, -9});
}

TEST_F(Rigs, HealthRigIsIdleUntilTheFirstChange) {
    up->GetTransform().SetLocalPosition({0, 1, 0});
    runtime.StepFrame();
    ExpectVec(UpOffset(), {0, 1, 0});
}

struct LimitCase {
    int health;
    Vec3 offset;
};

class HealthRigLimits : public Rigs, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(HealthRigLimits, EndsAtTheOffsetForTheHealthWithinTheLimits) {
    up->ChangeUpPosition(GetParam().health);
    for (int frame = 0; frame < 8; ++frame)
        runtime.StepFrame();
    ExpectVec(UpOffset(), GetParam().offset);
}

INSTANTIATE_TEST_SUITE_P(Offsets, HealthRigLimits,
                         ::testing::Values(LimitCase{2, {0, 1, -1}}, LimitCase{6, {0, 3, -3}},
                                           LimitCase{100, {0, 3, -4}}, LimitCase{0, {0, 0, 0}},
                                           LimitCase{-7, {0, 0, 0}}));

TEST_F(Rigs, AChangeDuringAMoveGoesOnFromWhereTheRigIs) {
    up->ChangeUpPosition(4);  // towards (0, 2, -2)
    runtime.StepFrame();      // timer 0: fraction 0
    runtime.StepFrame();      // timer 0.1 of 0.5: fraction 0.2
    const Vec3 midway = UpOffset();
    ExpectVec(midway, {0, 0.4f, -0.4f});
    up->ChangeUpPosition(0);  // back towards (0, 0, 0), from midway
    runtime.StepFrame();
    ExpectVec(UpOffset(), midway);  // no jump
    for (int frame = 0; frame < 6; ++frame)
        runtime.StepFrame();
    ExpectVec(UpOffset(), {0, 0, 0});
}

TEST_F(Rigs, ReloadDuringAMoveRestartsFromZeroTowardsTheOldTarget) {
    up->ChangeUpPosition(4);
    runtime.StepFrame();
    runtime.StepFrame();
    up->ReloadPosition();
    ExpectVec(UpOffset(), {0, 0, 0});
    runtime.StepFrame();  // timer 0.2: fraction 0.4, now from (0, 0, 0)
    ExpectVec(UpOffset(), {0, 0.8f, -0.8f});
    for (int frame = 0; frame < 6; ++frame)
        runtime.StepFrame();
    ExpectVec(UpOffset(), {0, 2, -2});
}

}  // namespace
