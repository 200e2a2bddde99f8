#pragma once

#include "platform/assets/FieldSchema.h"
#include "platform/scene/Ref.h"

namespace platform {
class Image;
}

// One slot of the hat shop, set by the designers. The slot's index in the shop's list is the
// hat index used in the settings store and in the game controller's hat assets.
struct StoreItem {
    // An identifier of the slot; no behaviour reads it.
    int Id = 0;
    // The locked look: its object shows while the slot is locked, and hides once the hat is
    // owned or chosen.
    platform::Ref<platform::Image> PlaceholderImage;
    // The mark of the chosen slot: its object shows on the chosen slot only.
    platform::Ref<platform::Image> SelectedImage;
    // The slot's hat display, shown once the hat is owned or chosen; may be empty on slot 0.
    platform::ObjectRef ItemHolder;

    template <class D>
    static void Describe(D& d) {
        d.Field("Id", &StoreItem::Id);
        d.Field("PlaceholderImage", &StoreItem::PlaceholderImage, platform::FieldUse::Required);
        d.Field("SelectedImage", &StoreItem::SelectedImage, platform::FieldUse::Required);
        d.Field("ItemHolder", &StoreItem::ItemHolder);
    }
};
