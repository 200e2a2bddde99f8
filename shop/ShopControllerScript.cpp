#include "shop/ShopControllerScript.h"

#include <climits>
#include <string>

#include "flow/GameControllerScript.h"
#include "flow/GameEvents.h"
#include "flow/SavedKeys.h"
#include "flow/TopBarController.h"
#include "platform/loop/Random.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/services/Haptics.h"
#include "platform/store/SettingsStore.h"
#include "platform/text/NumberText.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "player/PlayerController.h"
#include "shop/OpenItems.h"

namespace {

// Hats 1 to 6 come in random order; hats 7 and 8 are the seventh and eighth purchases.
constexpr int kFirstRandomHat = 1;
constexpr int kRandomHatsEnd = 7;  // exclusive
constexpr int kLastHat = OpenItems::kItemCount - 1;
// Items below this index may be chosen without being owned (the free hat 0, and hat 1).
constexpr int kFirstItemThatMustBeOwned = 2;
constexpr int kOwnedFlag = 1;

void SetShown(const platform::ObjectRef& object, bool shown) {
    if (object)
        object->SetActive(shown);
}

void SetShown(const platform::Ref<platform::Image>& image, bool shown) {
    if (image)
        image->Object().SetActive(shown);
}

void SetText(const platform::Ref<platform::Text>& label, int value) {
    if (label)
        label->text = platform::NumberText::Integer(value);
}

// The game's menus while the shop is open: the joystick off and the main menu hidden.
void ShowMenus(bool shown) {
    GameControllerScript* game = GameControllerScript::Instance();
    if (game == nullptr)
        return;
    if (game->joystickCanvas)
        game->joystickCanvas->enabled = shown;
    SetShown(game->mainMenu, shown);
}

void ShowChosenHat() {
    if (GameControllerScript* game = GameControllerScript::Instance())
        game->ShowHat();
}

// Prices only grow; one that no longer fits stays at the largest int.
int Doubled(int price) {
    return price > INT_MAX / 2 ? INT_MAX : price * 2;
}

// The hat the next purchase unlocks, or -1 when none is left. Counts of 6 or less draw among
// hats 1 to 6 until one not owned comes up; counts of 7 and 8 give hats 7 and 8. Only a list
// the shop did not write can leave that hat owned (or none of 1 to 6 free to draw); the
// purchase then takes the lowest hat not owned yet.
int PickHat(const OpenItems& owned, platform::Random& random) {
    const int count = owned.Count();
    if (count >= OpenItems::kItemCount)
        return -1;
    bool randomHatLeft = false;
    for (int hat = kFirstRandomHat; hat < kRandomHatsEnd; ++hat)
        randomHatLeft = randomHatLeft || !owned.Contains(hat);
    if (count < kRandomHatsEnd && randomHatLeft) {
        int hat = 0;
        do {
            hat = random.Range(kFirstRandomHat, kRandomHatsEnd);
        } while (owned.Contains(hat));
        return hat;
    }
    if (count >= kRandomHatsEnd && !owned.Contains(count))
        return count;
    for (int hat = kFirstRandomHat; hat <= kLastHat; ++hat) {
        if (!owned.Contains(hat))
            return hat;
    }
    return -1;
}

}  // namespace

void ShopControllerScript::Created() {
    RegisterInstance();
}

void ShopControllerScript::ShowStore() {
    ShowMenus(false);
    platform::SettingsStore& store = Store();
    if (ResetStore) {
        SavedKeys::Write(store, SavedKeys::OpenItems, "0");
        SavedKeys::Write(store, SavedKeys::UserCoins, 0);
        ApplySelection(0);
    }

    const OpenItems owned = ReadOpenItems();
    int price = basePrice;
    // Slot 0 is never drawn locked.
    for (int index = 1; index < static_cast<int>(storeItems.size()); ++index) {
        SetShown(Slot(index)->PlaceholderImage, true);
        SetShown(Slot(index)->ItemHolder, false);
    }
    for (int index : owned.Entries()) {
        if (const StoreItem* slot = Slot(index)) {
            SetShown(slot->PlaceholderImage, false);
            SetShown(slot->ItemHolder, true);
        }
        price = Doubled(price);
    }
    // Shown again below nine: after ResetStore the button hidden by a full set would otherwise
    // stay hidden although every hat can be bought again.
    SetShown(buyBtn, owned.Count() < OpenItems::kItemCount);
    currentPrice = price;

    ApplySelection(SavedKeys::Read(store, SavedKeys::ChoosenStoreItem));
    SetText(priceTxt, price);
    Object().SetActive(true);
    Report("open", -1, owned);
}

void ShopControllerScript::SelectItem(int index) {
    GetScene().Services().Get<platform::Haptics>().Play(platform::HapticType::Selection);
    platform::SettingsStore& store = Store();
    if (index >= kFirstItemThatMustBeOwned &&
        store.GetInt(SavedKeys::StoreItemKey(index), SavedKeys::StoreItemDefault) != kOwnedFlag) {
        return;
    }
    if (const PlayerController* player = PlayerController::Instance();
        player != nullptr && player->hatHolder) {
        for (platform::Transform* hat : player->hatHolder->GetTransform().Children())
            GetScene().Destroy(hat->Owner());
    }
    SavedKeys::Write(store, SavedKeys::ChoosenStoreItem, index);
    ApplySelection(index);
    // For the watcher only: a damaged list was reported when the shop opened.
    Report("pick", index, OpenItems::Parse(SavedKeys::Read(store, SavedKeys::OpenItems)));
}

void ShopControllerScript::ApplySelection(int index) {
    SavedKeys::Write(Store(), SavedKeys::ChoosenStoreItem, index);
    for (const StoreItem& slot : storeItems)
        SetShown(slot.SelectedImage, false);
    // A stored index outside the slots (a damaged store) marks no slot; the game controller
    // then puts no hat on.
    if (const StoreItem* slot = Slot(index)) {
        SetShown(slot->SelectedImage, true);
        SetShown(slot->PlaceholderImage, false);
        SetShown(slot->ItemHolder, true);
    }
    ShowChosenHat();
}

void ShopControllerScript::BuyRandom() {
    platform::SettingsStore& store = Store();
    const int coins = SavedKeys::Read(store, SavedKeys::UserCoins);
    if (coins < currentPrice)
        return;
    OpenItems owned = ReadOpenItems();
    const int count = owned.Count();
    const int hat = PickHat(owned, GetScene().Services().Get<platform::Random>());
    if (hat < 0)
        return;

    // coins >= currentPrice > 0, so this cannot overflow. A balance the store failed to keep
    // buys nothing: the hat would otherwise come for free.
    const int balance = coins - currentPrice;
    if (!SavedKeys::Write(store, SavedKeys::UserCoins, balance))
        return;
    if (const TopBarController* topBar = TopBarController::Instance())
        SetText(topBar->crystalsTxt, balance);
    currentPrice = Doubled(currentPrice);
    SetText(priceTxt, currentPrice);
    if (count == OpenItems::kItemCount - 1)
        SetShown(buyBtn, false);
    store.SetInt(SavedKeys::StoreItemKey(hat), kOwnedFlag);
    // Written as read but for skipped entries, so a damaged list is stored clean.
    owned.Append(hat);
    SavedKeys::Write(store, SavedKeys::OpenItems, owned.Text());
    ApplySelection(hat);
    Report("buy", hat, owned);
}

void ShopControllerScript::ClosePopupClick() {
    if (GameControllerScript* game = GameControllerScript::Instance();
        game != nullptr && game->joystickCanvas) {
        game->joystickCanvas->enabled = true;
    }
    Object().SetActive(false);
    if (GameControllerScript* game = GameControllerScript::Instance())
        SetShown(game->mainMenu, true);
}

OpenItems ShopControllerScript::ReadOpenItems() {
    const std::string text = SavedKeys::Read(Store(), SavedKeys::OpenItems);
    OpenItems owned = OpenItems::Parse(text);
    if (owned.SkippedCount() == 0)
        return owned;
    if (auto* events = GetScene().Services().Find<GameEvents>()) {
        std::string message = "settings \"" + std::string(SavedKeys::OpenItems.name) + "\": ";
        for (const OpenItems::Skipped& skipped : owned.SkippedEntries()) {
            message +=
                "entry " + std::to_string(skipped.position) + " (\"" + skipped.entry + "\"), ";
        }
        if (owned.SkippedCount() > owned.SkippedEntries().size()) {
            message += "and " +
                       std::to_string(owned.SkippedCount() - owned.SkippedEntries().size()) +
                       " more, ";
        }
        message += "not a new item index from 0 to 8; skipped";
        events->DataError(message);
    }
    return owned;
}

void ShopControllerScript::Report(const char* action, int item, const OpenItems& owned) {
    if (auto* events = GetScene().Services().Find<GameEvents>()) {
        events->ShopChanged(action, item, currentPrice, owned.Entries(),
                            SavedKeys::Read(Store(), SavedKeys::ChoosenStoreItem));
    }
}

platform::SettingsStore& ShopControllerScript::Store() const {
    return GetScene().Services().Get<platform::SettingsStore>();
}

const StoreItem* ShopControllerScript::Slot(int index) const {
    if (index < 0 || index >= static_cast<int>(storeItems.size()))
        return nullptr;
    return &storeItems[static_cast<std::size_t>(index)];
}
