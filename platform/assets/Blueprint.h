#pragma once

#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/assets/ComponentType.h"
#include "platform/assets/FieldValue.h"
#include "platform/scene/Prefab.h"

namespace platform {

// The loader's own form of a checked asset: like a Prefab, but with the parsed values kept as
// data, so that a nested prefab can be copied into another asset with its reference indices
// offset and its fields overridden. Internal to the loader.

struct FieldEntry {
    int field = -1;                // index in the component type's fields
    const Value* value = nullptr;  // in Blueprint::values of this blueprint or one it uses
    int base = 0;                  // object index the value's references count from
};

struct BlueprintComponent {
    std::shared_ptr<const ComponentType> type;
    // The values the files set, at most one per field (null: none). Shared by the copies that
    // placing a prefab makes, until an override changes one of them.
    std::shared_ptr<const std::vector<FieldEntry>> entries;
    // Added to every entry's base: a placed copy counts its references from where it landed.
    int shift = 0;

    std::span<const FieldEntry> Entries() const {
        return entries ? std::span<const FieldEntry>(*entries) : std::span<const FieldEntry>();
    }
};

struct BlueprintObject {
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vec3 localPosition;
    Quat localRotation;
    Vec3 localScale{1.0f, 1.0f, 1.0f};
    int parent = -1;
    std::vector<BlueprintComponent> components;
};

struct Blueprint {
    std::string name;                      // the asset's path inside the assets folder
    std::vector<BlueprintObject> objects;  // pre-order, the root first
    // Levels of objects below the root, going on into the assets that its fields name (whose
    // roots count one level below the naming object).
    int height = 0;
    // The parsed values of its fields, in place (references were resolved into them), and the
    // blueprints of placed prefabs, whose values its copies of their objects point at.
    std::deque<Value> values;
    std::vector<std::shared_ptr<const Blueprint>> uses;

    // The instancing form. Its configure closures read the blueprint's parsed values and
    // shared type descriptions; the prefab keeps the blueprint alive for them.
    static PrefabPtr BuildPrefab(std::shared_ptr<const Blueprint> blueprint);
};

}  // namespace platform
