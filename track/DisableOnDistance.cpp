#include "track/DisableOnDistance.h"

#include "platform/scene/GameObject.h"
#include "platform/ui/Text.h"
#include "track/TrackSupport.h"

void DisableOnDistance::FirstFrame() {
    if (DistanceToAnchor() > static_cast<float>(disabledRadius)) {
        Show(false);
        isHidden = true;
    }
}

void DisableOnDistance::Tick(float) {
    if (isHidden && DistanceToAnchor() < static_cast<float>(disabledRadius)) {
        Show(true);
        isHidden = false;
    }
}

void DisableOnDistance::Show(bool shown) {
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
    platform::Vec3 point;
    return anchor.TryGetWorldPosition(point) ? track::DistanceToPlayer(point)
                                             : track::DistanceToPlayer(*this);
}
