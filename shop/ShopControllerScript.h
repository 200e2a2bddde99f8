#pragma once

#include <vector>

#include "platform/assets/FieldSchema.h"
#include "platform/scene/Manager.h"
#include "platform/scene/Ref.h"
#include "shop/StoreItem.h"

namespace platform {
class SettingsStore;
class Text;
}  // namespace platform
class OpenItems;

// The hat shop: a popup that takes the main menu's place while it is open. It shows nine hat
// slots, the price of the next purchase and a buy button. A purchase takes the price in coins
// and unlocks one hat the player does not own yet, drawn at random among hats 1 to 6; the
// seventh and eighth purchases unlock hats 7 and 8. The price is 50 × 2 to the power of the
// number of owned items (item 0 included), so it doubles with every purchase. A tap on a slot
// makes its hat the worn one when the slot may be chosen: hats 0 and 1 always, hats 2 to 8
// once owned.
//
// The shop keeps nothing between launches: ownership ("OpenItems" and "StoreItem_<index>"),
// the chosen hat ("ChoosenStoreItem") and the coins ("UserCoins") live in the settings store
// (flow/SavedKeys.h). Its own object is the popup: keep it inactive in the scene until
// ShowStore opens it.
//
// A damaged "OpenItems" (edited by hand, or not written by the shop) does not stop the shop:
// entries that are not a decimal index from 0 to 8, and repeated indices, are skipped and
// reported to GameEvents::DataError; the next purchase stores the list without them.
class ShopControllerScript : public platform::Manager<ShopControllerScript> {
  public:
    // When true, every opening first wipes ownership and coins ("OpenItems" = "0",
    // "UserCoins" = 0) and chooses item 0; the "StoreItem_" flags are kept.
    bool ResetStore = false;
    // Shows currentPrice as a decimal integer.
    platform::Ref<platform::Text> priceTxt;
    // The buy button; hidden once all hats are owned.
    platform::ObjectRef buyBtn;
    // The slots, indexed 0 to 8 (the hat index). Nine are expected; indices beyond the list
    // have no slot to draw and are left out of the drawing.
    std::vector<StoreItem> storeItems;
    // The price factor before any doubling; never changed.
    int basePrice = kBasePrice;
    // The price of the next purchase: set by ShowStore, doubled by every purchase.
    int currentPrice = kBasePrice;

    template <class D>
    static void Describe(D& d) {
        d.Field("ResetStore", &ShopControllerScript::ResetStore);
        d.Field("priceTxt", &ShopControllerScript::priceTxt, platform::FieldUse::Required);
        d.Field("buyBtn", &ShopControllerScript::buyBtn, platform::FieldUse::Required);
        d.Field("storeItems", &ShopControllerScript::storeItems);
        d.Handler("ShowStore", &ShopControllerScript::ShowStore);
        d.Handler("ClickItem0", &ShopControllerScript::ClickItem0);
        d.Handler("ClickItem1", &ShopControllerScript::ClickItem1);
        d.Handler("ClickItem2", &ShopControllerScript::ClickItem2);
        d.Handler("ClickItem3", &ShopControllerScript::ClickItem3);
        d.Handler("ClickItem4", &ShopControllerScript::ClickItem4);
        d.Handler("ClickItem5", &ShopControllerScript::ClickItem5);
        d.Handler("ClickItem6", &ShopControllerScript::ClickItem6);
        d.Handler("ClickItem7", &ShopControllerScript::ClickItem7);
        d.Handler("ClickItem8", &ShopControllerScript::ClickItem8);
        d.Handler("BuyItemClick", &ShopControllerScript::BuyItemClick);
        d.Handler("ClosePopupClick", &ShopControllerScript::ClosePopupClick);
    }

    // Registers as Instance; a second shop destroys its own object.
    void Created() override;

    // Opens the shop: switches the joystick canvas off and hides the main menu, applies
    // ResetStore, draws every slot from "OpenItems" (slots 1 to 8 locked, then each owned one
    // open), hides the buy button when all nine items are owned and shows it otherwise, sets
    // currentPrice and its label, marks the stored chosen item and shows the popup.
    void ShowStore();

    // Slot buttons: each picks its own index (see SelectItem).
    void ClickItem0() { SelectItem(0); }
    void ClickItem1() { SelectItem(1); }
    void ClickItem2() { SelectItem(2); }
    void ClickItem3() { SelectItem(3); }
    void ClickItem4() { SelectItem(4); }
    void ClickItem5() { SelectItem(5); }
    void ClickItem6() { SelectItem(6); }
    void ClickItem7() { SelectItem(7); }
    void ClickItem8() { SelectItem(8); }

    // The buy button: BuyRandom.
    void BuyItemClick() { BuyRandom(); }
    // One purchase attempt. With fewer coins than currentPrice, or every hat owned, nothing
    // changes. Otherwise: the coins go down by the price (and the top bar shows them), the
    // price doubles, the drawn hat gets its "StoreItem_" flag, is appended to "OpenItems" and
    // becomes the worn hat; the last purchase hides the buy button. Draws use the scene's
    // seeded Random.
    void BuyRandom();

    // The close button: switches the joystick canvas on, hides the popup, shows the main menu.
    void ClosePopupClick();

  private:
    static constexpr int kBasePrice = 50;

    // A tap on a slot: plays a selection haptic; a slot that may be chosen then takes the
    // worn hat off and becomes the chosen one.
    void SelectItem(int index);
    // Makes `index` the chosen item: stores it, marks its slot alone (and draws it open) and
    // has the game controller put its hat on the character.
    void ApplySelection(int index);

    // The stored "OpenItems", parsed; skipped entries are reported.
    OpenItems ReadOpenItems();
    // Tells GameEvents what the shop did ("open", "buy" or "pick"; `item` is -1 for "open").
    void Report(const char* action, int item, const OpenItems& owned);
    platform::SettingsStore& Store() const;
    // The slot of an item index, or null when the list has none there.
    const StoreItem* Slot(int index) const;
};
