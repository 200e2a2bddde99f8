#pragma once

#include "platform/assets/FieldSchema.h"
#include "platform/routine/Routine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace platform {
class TweenEngine;
}

// Shuttles `trap` between two points without end: waits `delay`, runs the first leg to
// endPoint, then alternates, each leg `duration` seconds long under the tween id
// "trapVerticalMove". A kill of that id or of all tweens stops it where it stands, for good.
class TrapVerticalController : public platform::Component {
  public:
    // The id every moving trap's legs carry.
    static constexpr const char* kMoveTweenId = "trapVerticalMove";

    // Designer fields.
    platform::ObjectRef trap;        // the part that moves
    platform::ObjectRef startPoint;  // its world position counts
    platform::ObjectRef endPoint;    // the first leg goes here
    float duration = 0.0f;           // seconds of one leg
    float delay = 0.0f;              // seconds before the first leg

    // State.
    platform::ObjectRef lastPoint;  // the end point last arrived at
    bool isArrived = false;

    template <class D>
    static void Describe(D& d) {
        using platform::FieldUse;
        d.Field("trap", &TrapVerticalController::trap, FieldUse::Required);
        d.Field("startPoint", &TrapVerticalController::startPoint, FieldUse::Required);
        d.Field("endPoint", &TrapVerticalController::endPoint, FieldUse::Required);
        d.Field("duration", &TrapVerticalController::duration);
        d.Field("delay", &TrapVerticalController::delay);
    }

    void Created() override;
    void FirstFrame() override;
    void Tick(float deltaSeconds) override;

  private:
    void MoveTo(const platform::ObjectRef& nextPoint);
    platform::Routine MoveAfterDelay();

    platform::TweenEngine* tweens_ = nullptr;
};
