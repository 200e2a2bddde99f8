#include "track/TrapVerticalController.h"

#include "platform/routine/RoutineScheduler.h"
#include "platform/routine/RoutineWaits.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/tween/TweenEngine.h"

void TrapVerticalController::Created() {
    tweens_ = &GetScene().Services().Get<platform::TweenEngine>();
}

void TrapVerticalController::FirstFrame() {
    platform::StartRoutine(*this, MoveAfterDelay());
    // The tick has work only in the frame after an arrival, which switches it back on.
    SetTickEnabled(false);
}

void TrapVerticalController::Tick(float) {
    SetTickEnabled(false);
    if (!isArrived)
        return;
    isArrived = false;
    MoveTo(lastPoint == startPoint ? endPoint : startPoint);
}

platform::Routine TrapVerticalController::MoveAfterDelay() {
    co_await platform::WaitSeconds(delay);
    MoveTo(endPoint);
}

void TrapVerticalController::MoveTo(const platform::ObjectRef& nextPoint) {
    const platform::GameObject* point = nextPoint.Get();
    if (point == nullptr || !trap)
        return;
    // The leg aims at where the point is now; moving the point later changes the next leg only.
    const platform::Vec3 target = point->GetTransform().Position();
    platform::ObjectRef arrivedAt = nextPoint;
    tweens_->NewSequence()
        .SetId(kMoveTweenId)
        .SetLink(Object())
        .Append(tweens_->WorldMove(trap, target, duration, false))
        .AppendCallback([this, arrivedAt] {
            isArrived = true;
            lastPoint = arrivedAt;
            SetTickEnabled(true);
        });
}
