#pragma once

#include <cstdint>
#include <vector>

#include "platform/assets/FieldSchema.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace platform {
class Text;
}

// Keeps a group of decorations switched off while the player is beyond disabledRadius of
// `anchor` on the first frame, and switches it on once when the player comes within it. The
// group is `items`, or the `text` label when `items` is empty.
class DisableOnDistance : public platform::Component {
  public:
    // Designer fields.
    std::vector<platform::ObjectRef> items;
    platform::Ref<platform::Text> text;  // used only when items is empty
    platform::ObjectRef anchor;          // the point whose distance to the player counts
    std::int32_t disabledRadius = 0;     // world units; no default radius

    // State.
    bool isHidden = false;

    template <class D>
    static void Describe(D& d) {
        using platform::FieldUse;
        d.Field("items", &DisableOnDistance::items, FieldUse::Required);
        d.Field("text", &DisableOnDistance::text);
        d.Field("anchor", &DisableOnDistance::anchor, FieldUse::Required);
        d.Field("disabledRadius", &DisableOnDistance::disabledRadius);
    }

    void FirstFrame() override;

  private:
    // A hidden group is shown the first time the player comes within disabledRadius.
    static void PlayerDistanceChanged(platform::Component& self, bool within);
    void Show(bool shown);
    float DistanceToAnchor() const;
};
