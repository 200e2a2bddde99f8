/*
 * Hides a group that is far from the player on the first frame and shows it again at the first
 * approach. A group that starts near gets no watch and is left as it is. isHidden and the watch
 * begin together and end together.
 */
#include "track/DisableOnDistance.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Text.h"
#include "track/TrackSupport.h"

void DisableOnDistance::FirstFrame() {
    if (DistanceToAnchor() > static_cast<float>(disabledRadius)) {
        Show(false);
        isHidden = true;
        // The anchor's position while it lasts, then the group's own (as DistanceToAnchor).
        const platform::GameObject* point = anchor.Get();
        platform::Proximity::WatchDef watch;
        watch.radius = static_cast<float>(disabledRadius);
        watch.at = point != nullptr ? point->Id() : platform::ObjectId{};
        watch.changed = &PlayerDistanceChanged;
        track::WatchPlayerDistance(*this, watch);
    }
}

void DisableOnDistance::PlayerDistanceChanged(platform::Component& self, bool within) {
    auto& group = static_cast<DisableOnDistance&>(self);
    if (!within || !group.isHidden)
        return;
    group.Show(true);
    group.isHidden = false;
    // Nothing hides the group again, so the watch has no more work.
    group.GetScene().GetProximity().Unwatch(group);
}

void DisableOnDistance::Show(bool shown) {
    // The label is switched only for an empty list; a list whose references are all null changes
    // nothing.
    if (items.empty()) {
        if (text)
            text->enabled = shown;
        return;
    }
    for (const auto& item : items) {
        if (platform::GameObject* object = item.Get())
            object->SetActive(shown);
    }
}

float DisableOnDistance::DistanceToAnchor() const {
    // Read only when TryGetWorldPosition returns true; otherwise the distance is measured from
    // this component.
    platform::Vec3 point;
    return anchor.TryGetWorldPosition(point) ? track::DistanceToPlayer(point)
                                             : track::DistanceToPlayer(*this);
}
