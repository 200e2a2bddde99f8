#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ShopFixture.h"
#include "flow/TopBarController.h"
#include "shop/OpenItems.h"

namespace shop_test {
namespace {

using Names = std::vector<std::string>;
using platform::HapticType;

constexpr const char* kHatsOneToSix = "0,1,2,3,4,5,6";

class ShopControllerTest : public ShopTest {
  protected:
    bool JoystickEnabled() {
        return Find("UI/Joystick")->GetComponent<platform::Canvas>()->enabled;
    }
    bool MenuShown() { return Find("UI/MainMenu")->ActiveSelf(); }
    bool ShopShown() { return Find("UI/Shop")->ActiveSelf(); }
    std::string CoinLabel() { return TopBar().crystalsTxt->text; }
    // Every stored value the shop writes or reads, as one line for comparisons.
    std::string StoreLine() {
        std::string line = "coins=" + std::to_string(Stored("UserCoins")) +
                           " open=" + OpenItemsText() +
                           " chosen=" + std::to_string(Stored("ChoosenStoreItem"));
        for (int item = 1; item < 9; ++item) {
            if (Stored("StoreItem_" + std::to_string(item)) != 0)
                line += " flag" + std::to_string(item);
        }
        return line;
    }
};

TEST_F(ShopControllerTest, AFreshInstallShowsPrice100OnlySlotZeroChosenAndTheBuyButton) {
    StartWith();
    ASSERT_TRUE(MenuShown());
    Open();
    EXPECT_TRUE(ShopShown());
    EXPECT_FALSE(MenuShown());
    EXPECT_FALSE(JoystickEnabled());
    EXPECT_EQ(Price(), "100");
    EXPECT_EQ(Shop().currentPrice, 100);
    EXPECT_EQ(Slots(), "*--------");
    EXPECT_TRUE(BuyShown());
    EXPECT_EQ(WornHats(), Names{"Hat0"});
    EXPECT_EQ(StoreLine(), "coins=0 open=0 chosen=0");

    Shop().ClosePopupClick();
    EXPECT_FALSE(ShopShown());
    EXPECT_TRUE(MenuShown());
    EXPECT_TRUE(JoystickEnabled());
}

TEST_F(ShopControllerTest, TheFirstPurchaseTakesTheWholeBalanceAndWearsARandomHatOneToSix) {
    StartWith({{"UserCoins", 100}}, 7);
    Open();
    Shop().BuyItemClick();

    const std::string open = OpenItemsText();
    ASSERT_EQ(open.size(), 3u);
    ASSERT_EQ(open.substr(0, 2), "0,");
    const int hat = open[2] - '0';
    ASSERT_GE(hat, 1);
    ASSERT_LE(hat, 6);
    const std::string name = std::to_string(hat);
    EXPECT_EQ(StoreLine(), "coins=0 open=0," + name + " chosen=" + name + " flag" + name);
    EXPECT_EQ(CoinLabel(), "0");
    EXPECT_EQ(Price(), "200");
    std::string drawn = "o--------";
    drawn[static_cast<std::size_t>(hat)] = '*';
    EXPECT_EQ(Slots(), drawn);
    EXPECT_TRUE(BuyShown());
    EXPECT_EQ(WornHats(), Names{"Hat" + name});
    // Buying is not a slot tap: no haptic.
    EXPECT_EQ(engine->Haptics().TotalCount(), 0);

    // Reopening recomputes the price the purchase left behind, and keeps the drawing.
    Shop().ClosePopupClick();
    Open();
    EXPECT_EQ(Price(), "200");
    EXPECT_EQ(Slots(), drawn);

    // 0 coins left: the next purchase does nothing at all.
    const std::string before = StoreLine();
    Shop().BuyItemClick();
    EXPECT_EQ(StoreLine(), before);
    EXPECT_EQ(Price(), "200");
}

TEST_F(ShopControllerTest, TheSameSeedBuysTheSameHatAndOtherSeedsReachEveryHatOneToSix) {
    auto firstHat = [this](std::uint64_t seed) {
        StartWith({{"UserCoins", 100}}, seed);
        Open();
        Shop().BuyItemClick();
        return OpenItemsText();
    };
    const std::string once = firstHat(42);
    EXPECT_EQ(firstHat(42), once);
    std::set<std::string> seen;
    for (std::uint64_t seed = 1; seed <= 60; ++seed)
        seen.insert(firstHat(seed));
    EXPECT_EQ(seen, (std::set<std::string>{"0,1", "0,2", "0,3", "0,4", "0,5", "0,6"}));
}

TEST_F(ShopControllerTest,
       EightPurchasesOwnEveryHatWithHatsSevenAndEightLastAndTheBuyButtonHidden) {
    // 100 + 200 + ... + 12800 = 25500, plus 99 that cannot buy the ninth.
    StartWith({{"UserCoins", 25599}}, 3);
    Open();
    std::vector<std::string> prices;
    for (int purchase = 0; purchase < 8; ++purchase) {
        EXPECT_TRUE(BuyShown()) << "before purchase " << purchase + 1;
        Shop().BuyItemClick();
        prices.push_back(Price());
    }
    EXPECT_EQ(prices, (std::vector<std::string>{"200", "400", "800", "1600", "3200", "6400",
                                                "12800", "25600"}));
    const OpenItems owned = OpenItems::Parse(OpenItemsText());
    ASSERT_EQ(owned.Count(), 9);
    EXPECT_EQ(owned.SkippedCount(), 0u);
    // The first six draws never repeat an owned hat.
    const std::vector<int>& entries = owned.Entries();
    EXPECT_EQ(std::set<int>(entries.begin() + 1, entries.begin() + 7),
              (std::set<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(entries[7], 7);
    EXPECT_EQ(entries[8], 8);
    EXPECT_FALSE(BuyShown());
    EXPECT_EQ(Slots(), "oooooooo*");
    EXPECT_EQ(Stored("UserCoins"), 99);
    EXPECT_EQ(WornHats(), Names{"Hat8"});

    // With every hat owned a purchase changes nothing, even with enough coins.
    Store().SetInt("UserCoins", 1000000);
    const std::string before = StoreLine();
    Shop().BuyItemClick();
    EXPECT_EQ(StoreLine(), before);
    EXPECT_EQ(Price(), "25600");

    // Reopening a full shop keeps the buy button hidden.
    Shop().ClosePopupClick();
    Open();
    EXPECT_FALSE(BuyShown());
    EXPECT_EQ(Price(), "25600");
}

TEST_F(ShopControllerTest, WithHatsOneToSixOwnedTheNextPurchasesUnlockHatSevenThenHatEight) {
    // Exactly the two prices: a balance equal to the price buys.
    StartWith({{"UserCoins", 6400 + 12800}, {"OpenItems", kHatsOneToSix}, {"ChoosenStoreItem", 2}});
    Open();
    EXPECT_EQ(Price(), "6400");
    EXPECT_EQ(Slots(), "oo*oooo--");

    Shop().BuyItemClick();
    EXPECT_EQ(OpenItemsText(), "0,1,2,3,4,5,6,7");
    EXPECT_EQ(Stored("StoreItem_7"), 1);
    EXPECT_EQ(Price(), "12800");
    EXPECT_EQ(CoinLabel(), "12800");
    EXPECT_TRUE(BuyShown());
    EXPECT_EQ(Slots(), "ooooooo*-");

    Shop().BuyItemClick();
    EXPECT_EQ(OpenItemsText(), "0,1,2,3,4,5,6,7,8");
    EXPECT_EQ(Stored("StoreItem_8"), 1);
    EXPECT_EQ(Stored("UserCoins"), 0);
    EXPECT_EQ(Price(), "25600");
    EXPECT_FALSE(BuyShown());
    EXPECT_EQ(Slots(), "oooooooo*");
    EXPECT_EQ(WornHats(), Names{"Hat8"});
}

TEST_F(ShopControllerTest, SlotOneIsChosenUnownedWhileAnUnownedSlotTwoToEightOnlyPlaysTheHaptic) {
    StartWith({{"OpenItems", "0,4"}, {"StoreItem_4", 1}});
    Open();
    EXPECT_EQ(Slots(), "*---o----");

    Shop().ClickItem1();
    EXPECT_EQ(engine->Haptics().Calls(), std::vector<HapticType>{HapticType::Selection});
    EXPECT_EQ(Stored("ChoosenStoreItem"), 1);
    // The chosen slot looks open although hat 1 is not owned.
    EXPECT_EQ(Slots(), "o*--o----");
    EXPECT_EQ(WornHats(), Names{"Hat1"});
    EXPECT_EQ(OpenItemsText(), "0,4");

    engine->Haptics().Clear();
    for (int item : {2, 8}) {
        SCOPED_TRACE(item);
        item == 2 ? Shop().ClickItem2() : Shop().ClickItem8();
        EXPECT_EQ(engine->Haptics().Calls(), std::vector<HapticType>{HapticType::Selection});
        engine->Haptics().Clear();
        EXPECT_EQ(Stored("ChoosenStoreItem"), 1);
        EXPECT_EQ(Slots(), "o*--o----");
        EXPECT_EQ(WornHats(), Names{"Hat1"});
    }

    // An owned slot, then back to the free slot 0. Slot 1 stays drawn open until the shop
    // is opened again.
    Shop().ClickItem4();
    EXPECT_EQ(Slots(), "oo--*----");
    EXPECT_EQ(WornHats(), Names{"Hat4"});
    Shop().ClickItem0();
    EXPECT_EQ(Slots(), "*o--o----");
    EXPECT_EQ(WornHats(), Names{"Hat0"});
    EXPECT_EQ(engine->Haptics().Count(HapticType::Selection), 2);
    Shop().ClosePopupClick();
    Open();
    EXPECT_EQ(Slots(), "*---o----");
}

TEST_F(ShopControllerTest, ResetStoreWipesOwnershipAndCoinsAtEveryOpeningButKeepsTheHatFlags) {
    scene["children"].back()["children"].back()["components"][0]["fields"]["ResetStore"] = true;
    StartWith({{"UserCoins", 500},
               {"OpenItems", "0,1,2,3,4,5,6,7,8"},
               {"ChoosenStoreItem", 3},
               {"StoreItem_3", 1}});
    ASSERT_EQ(WornHats(), Names{"Hat3"});
    Open();
    EXPECT_EQ(StoreLine(), "coins=0 open=0 chosen=0 flag3");
    EXPECT_EQ(Price(), "100");
    EXPECT_EQ(Slots(), "*--------");
    // The full set had hidden the button; every hat can be bought again.
    EXPECT_TRUE(BuyShown());
    EXPECT_EQ(WornHats(), Names{"Hat0"});
    // The top bar is not refreshed by the reset.
    EXPECT_EQ(CoinLabel(), "500");

    // A hat bought before the reset stays choosable by a tap although it is drawn locked...
    Shop().ClickItem3();
    EXPECT_EQ(Stored("ChoosenStoreItem"), 3);
    EXPECT_EQ(Slots(), "o--*-----");
    EXPECT_EQ(WornHats(), Names{"Hat3"});

    // ...and the next opening wipes again: coins earned since are lost, the choice goes to 0.
    Shop().ClosePopupClick();
    Store().SetInt("UserCoins", 100);
    Open();
    EXPECT_EQ(StoreLine(), "coins=0 open=0 chosen=0 flag3");
    EXPECT_EQ(Slots(), "*--------");
}

TEST_F(ShopControllerTest, ADamagedOpenItemsIsReportedSkippedAndStoredCleanByTheNextPurchase) {
    StartWith({{"UserCoins", 1000},
               {"OpenItems", "0,x,3,12,3,-1"},
               {"ChoosenStoreItem", 3},
               {"StoreItem_3", 1}});
    Open();
    ASSERT_EQ(events.errors.size(), 1u);
    const std::string& message = events.errors[0];
    EXPECT_NE(message.find("\"OpenItems\""), std::string::npos) << message;
    EXPECT_NE(message.find("entry 2 (\"x\")"), std::string::npos) << message;
    EXPECT_NE(message.find("entry 4 (\"12\")"), std::string::npos) << message;
    EXPECT_NE(message.find("entry 5 (\"3\")"), std::string::npos) << message;
    EXPECT_NE(message.find("1 more"), std::string::npos) << message;
    // Only the two usable entries count: the price of two owned items.
    EXPECT_EQ(Price(), "200");
    EXPECT_EQ(Slots(), "o--*-----");
    EXPECT_TRUE(BuyShown());
    // Opening and picking do not rewrite the stored text, and a pick reports nothing new.
    Shop().ClickItem3();
    EXPECT_EQ(OpenItemsText(), "0,x,3,12,3,-1");
    EXPECT_EQ(events.errors.size(), 1u);

    Shop().BuyItemClick();
    const OpenItems owned = OpenItems::Parse(OpenItemsText());
    EXPECT_EQ(owned.SkippedCount(), 0u);
    ASSERT_EQ(owned.Count(), 3);
    EXPECT_EQ(OpenItemsText().substr(0, 4), "0,3,");
    EXPECT_NE(owned.Entries()[2], 3);
    EXPECT_EQ(Stored("UserCoins"), 800);
    EXPECT_EQ(Price(), "400");
    // The purchase that drops the entries reports them once more.
    EXPECT_EQ(events.errors.size(), 2u);
}

TEST_F(ShopControllerTest, DamagedValuesThatLeaveNoHatToDrawStillNeverBuyAnOwnedHat) {
    struct Case {
        const char* stored;
        int coins;  // the price of the parsed list
        const char* after;
    };
    const Case cases[] = {
        // Every random hat owned with fewer entries than the shop would have written.
        {"1,2,3,4,5,6", 3200, "1,2,3,4,5,6,7"},
        // Seven entries, but hat 7 among them: the lowest hat not owned.
        {"0,1,2,3,4,5,7", 6400, "0,1,2,3,4,5,7,6"},
        // Nothing usable: the default list.
        {",,", 100, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        StartWith({{"UserCoins", c.coins}, {"OpenItems", c.stored}});
        Open();
        EXPECT_EQ(Shop().currentPrice, c.coins);
        Shop().BuyItemClick();
        EXPECT_EQ(Stored("UserCoins"), 0);
        if (c.after != nullptr) {
            EXPECT_EQ(OpenItemsText(), c.after);
        } else {
            const std::string open = OpenItemsText();
            EXPECT_TRUE(open.size() == 3 && open.substr(0, 2) == "0," && open[2] >= '1' &&
                        open[2] <= '6')
                << open;
        }
    }
}

TEST_F(ShopControllerTest, AStoredChoiceOutsideTheSlotsMarksNoSlotAndWearsNoHat) {
    StartWith({{"ChoosenStoreItem", 42}});
    Open();
    EXPECT_TRUE(ShopShown());
    EXPECT_EQ(Slots(), "o--------");
    EXPECT_EQ(WornHats(), Names{});
    Shop().ClickItem0();
    EXPECT_EQ(Slots(), "*--------");
    EXPECT_EQ(WornHats(), Names{"Hat0"});
}

}  // namespace
}  // namespace shop_test
