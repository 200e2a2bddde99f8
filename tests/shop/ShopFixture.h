#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/services/RecordingHaptics.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "shop/ShopControllerScript.h"
#include "tests/flow/FlowFixture.h"

namespace shop_test {

using flow_test::json;

// The flow fixture's main scene with the shop popup under the UI (inactive until opened, its
// game controller's `shop` set), and a hat asset for every one of the nine items.
class ShopTest : public flow_test::FlowTest {
  protected:
    ShopTest() {
        json prefabs = json::array();
        for (int item = 0; item < 9; ++item) {
            const std::string name = "Hat" + std::to_string(item);
            WriteJson("Hats/" + name + ".json", {{"name", name}});
            prefabs.push_back("Hats/" + name);
        }
        json& game = flow_test::FieldsOf(scene, "Game");
        game["itemsPrefabs"] = prefabs;
        game["shop"] = {{"component", "UI/Shop"}};
        for (json& child : scene["children"]) {
            if (child["name"] == "UI")
                child["children"].push_back(ShopObject());
        }
    }

    // Slot<i> holds Lock (its placeholder image), Selected and Hat (the hat display).
    static json ShopObject() {
        auto image = [](const std::string& name, bool active) {
            return json{{"name", name}, {"active", active}, {"components", {{{"type", "Image"}}}}};
        };
        json slots = json::array();
        json items = json::array();
        for (int item = 0; item < 9; ++item) {
            const std::string path = "UI/Shop/Slot" + std::to_string(item);
            // Slot 0 is never drawn locked: its placeholder starts hidden.
            slots.push_back({{"name", "Slot" + std::to_string(item)},
                             {"children",
                              {image("Lock", item != 0),
                               image("Selected", false),
                               {{"name", "Hat"}, {"active", false}}}}});
            items.push_back({{"Id", item},
                             {"PlaceholderImage", {{"component", path + "/Lock"}}},
                             {"SelectedImage", {{"component", path + "/Selected"}}},
                             {"ItemHolder", {{"object", path + "/Hat"}}}});
        }
        json children = slots;
        children.push_back({{"name", "PriceTxt"}, {"components", {{{"type", "Text"}}}}});
        children.push_back({{"name", "BuyBtn"}});
        return {{"name", "Shop"},
                {"active", false},
                {"components",
                 {{{"type", "ShopControllerScript"},
                   {"fields",
                    {{"priceTxt", {{"component", "UI/Shop/PriceTxt"}}},
                     {"buyBtn", {{"object", "UI/Shop/BuyBtn"}}},
                     {"storeItems", items}}}}}},
                {"children", children}};
    }

    // Starts the game with these values in the store ({"UserCoins": 100, "OpenItems": "0,4"})
    // and the engine's random seeded with `seed`, and runs its first frame.
    void StartWith(const json& stored = json::object(), std::uint64_t seed = 1) {
        Start(":memory:", [&stored, seed](platform::Engine& e) {
            e.GetRandom().Seed(seed);
            for (const auto& [key, value] : stored.items()) {
                if (value.is_string()) {
                    e.Store().SetString(key, value.get<std::string>());
                } else {
                    e.Store().SetInt(key, value.get<int>());
                }
            }
        });
        engine->StepFrame();
        engine->Haptics().Clear();
    }

    ShopControllerScript& Shop() { return *Find("UI/Shop")->GetComponent<ShopControllerScript>(); }
    // The menu's shop button.
    void Open() { GameControllerScript::Instance()->ShowStore(); }

    // The slots as drawn, one character each: '*' chosen, 'o' open, '-' locked; '?' for a
    // slot whose lock and hat display disagree or that is marked chosen while locked.
    std::string Slots() {
        std::string drawn;
        for (int item = 0; item < 9; ++item) {
            const std::string path = "UI/Shop/Slot" + std::to_string(item) + "/";
            const bool locked = Find(path + "Lock")->ActiveSelf();
            const bool hat = Find(path + "Hat")->ActiveSelf();
            const bool chosen = Find(path + "Selected")->ActiveSelf();
            if (item == 0 && !hat && !locked) {
                drawn += chosen ? '*' : 'o';  // slot 0's display is only shown once owned
            } else if (locked == hat || (chosen && locked)) {
                drawn += '?';
            } else {
                drawn += chosen ? '*' : (locked ? '-' : 'o');
            }
        }
        return drawn;
    }
    std::string Price() { return Find("UI/Shop/PriceTxt")->GetComponent<platform::Text>()->text; }
    bool BuyShown() { return Find("UI/Shop/BuyBtn")->ActiveSelf(); }
    int Stored(const std::string& key, int defaultValue = 0) {
        return Store().GetInt(key, defaultValue);
    }
    std::string OpenItemsText() { return Store().GetString("OpenItems", "0"); }

    // The hats on the character once this frame's destroys have taken effect.
    std::vector<std::string> WornHats() {
        engine->StepFrame();
        std::vector<std::string> names;
        for (platform::Transform* hat : Player().hatHolder->GetTransform().Children())
            names.push_back(hat->Owner().Name());
        return names;
    }
};

}  // namespace shop_test
