/*
 * Collects the end state of a run into one ordered JSON object. The settings store is read twice,
 * as a table of the known keys and as a hash over its rows; the player and the top bar add their
 * keys only if they exist at that moment. Each hash feeds its own Fnv1a in a fixed sequence, so
 * adding, dropping or reordering an Add call changes the result even for an unchanged game state.
 */
#include "app/runner/RunSummary.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "flow/SavedKeys.h"
#include "flow/TopBarController.h"
#include "platform/compat/BitCast.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/GameObject.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Text.h"
#include "player/PlayerController.h"

namespace {

// Numbers are hashed as text with a closing ';' so that neighbours cannot run together: 1 then 23
// gives "1;23;", 12 then 3 gives "12;3;". Plain strings get no end mark, so the caller adds one.
class Fnv1a {
  public:
    void Add(std::string_view bytes) {
        for (const char c : bytes) {
            // Without the cast, a byte such as 0xC3 would be sign-extended where char is signed,
            // and the hash would differ between platforms.
            hash_ ^= static_cast<unsigned char>(c);
            hash_ *= 0x100000001b3ull;
        }
    }
    // The exact bits, so that two runs that differ in the last place differ here.
    void Add(float value) { Add(fmt::format("{:08x};", platform::BitCast<std::uint32_t>(value))); }
    void Add(const platform::Vec3& v) {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
    // Callers convert to std::int64_t themselves, since a plain int would be ambiguous between
    // this overload and the float one.
    void Add(std::int64_t value) { Add(fmt::format("{};", value)); }
    std::string Hex() const { return fmt::format("{:016x}", hash_); }

  private:
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

nlohmann::ordered_json StoredTable(platform::SettingsStore& store) {
    nlohmann::ordered_json table = nlohmann::ordered_json::object();
    for (const SavedKeys::IntKey* key : SavedKeys::IntKeys) {
        table[std::string(key->name)] = SavedKeys::Read(store, *key);
    }
    for (int item = 0; item < SavedKeys::StoreItemCount; ++item) {
        const std::string key = SavedKeys::StoreItemKey(item);
        table[key] = store.GetInt(key, SavedKeys::StoreItemDefault);
    }
    for (const SavedKeys::TextKey* key : SavedKeys::TextKeys) {
        table[std::string(key->name)] = SavedKeys::Read(store, *key);
    }
    return table;
}

// Covers the rows as stored: a key without a row adds nothing here, though StoredTable shows its
// default.
std::string StoreHash(const platform::SettingsStore& store) {
    Fnv1a hash;
    for (const platform::SettingsStore::Entry& entry : store.Entries()) {
        hash.Add(entry.key);
        // The explicit length is needed: a string_view built from "\0" alone would be empty and
        // separate nothing.
        hash.Add(std::string_view("\0", 1));
        hash.Add(std::string_view(&entry.type, 1));
        hash.Add(entry.value);
        hash.Add(std::string_view("\0", 1));
    }
    return hash.Hex();
}

std::string PlayerHash(const PlayerController& player) {
    Fnv1a hash;
    const platform::Transform& transform = player.GetTransform();
    hash.Add(transform.Position());
    const platform::Quat rotation = transform.Rotation();
    hash.Add(rotation.x);
    hash.Add(rotation.y);
    hash.Add(rotation.z);
    hash.Add(rotation.w);
    hash.Add(transform.LocalScale());
    // Without a body the velocities are left out, not hashed as zeros.
    if (const platform::RigidBody* body = player.body.Get()) {
        hash.Add(body->Velocity());
        hash.Add(body->AngularVelocity());
    }
    hash.Add(std::int64_t{player.health});
    hash.Add(std::int64_t{player.CrystalsCount});
    hash.Add(player.Multiplier);
    hash.Add(player.touchScreenPoint);
    const bool flags[] = {player.touchActive, player.IsTutorial, player.isFalling,
                          player.isFinishing, player.isDancing,  player.isDead,
                          player.isStuck,     player.isCentered};
    for (const bool flag : flags)
        hash.Add(std::int64_t{flag ? 1 : 0});
    hash.Add(player.magnetTimer);
    return hash.Hex();
}

}  // namespace

nlohmann::ordered_json RunSummary(platform::SettingsStore& store) {
    nlohmann::ordered_json summary = nlohmann::ordered_json::object();
    summary["store"] = StoredTable(store);
    summary["storeHash"] = StoreHash(store);
    if (const PlayerController* player = PlayerController::Instance()) {
        summary["health"] = player->health;
        summary["label"] = player->healthLbl ? player->healthLbl->text : "";
        summary["CrystalsCount"] = player->CrystalsCount;
        summary["Multiplier"] = player->Multiplier;
        const platform::Vec3 at = player->GetTransform().Position();
        // Rounds to three decimals: 1.23456 becomes 1235 / 1000 = 1.235. A value of -0.0002 rounds
        // to -0.0, which adding 0.0 turns into 0.0.
        auto millimetres = [](float value) {
            return std::round(static_cast<double>(value) * 1000.0) / 1000.0 + 0.0;  // no "-0"
        };
        summary["position"] = {millimetres(at.x), millimetres(at.y), millimetres(at.z)};
        // The worn hat: the object under the hat holder, by name; null when none is worn.
        summary["hat"] = nullptr;
        if (player->hatHolder) {
            // A hat being destroyed can still be among the children, so the first one that is not
            // counts as worn.
            for (platform::Transform* hat : player->hatHolder->GetTransform().Children()) {
                if (!hat->Owner().IsBeingDestroyed()) {
                    summary["hat"] = hat->Owner().Name();
                    break;
                }
            }
        }
        summary["playerHash"] = PlayerHash(*player);
    }
    if (const TopBarController* topBar = TopBarController::Instance();
        topBar != nullptr && topBar->levelTxt) {
        // std::stoi throws on text that does not start with a number or is out of range for int;
        // the label is then kept as a string.
        try {
            summary["level"] = std::stoi(topBar->levelTxt->text);
        } catch (const std::exception&) {
            summary["level"] = topBar->levelTxt->text;
        }
    }
    return summary;
}
