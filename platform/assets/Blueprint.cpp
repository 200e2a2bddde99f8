/*
 * Turns a checked blueprint into the prefab that scenes instance: plain object data is copied,
 * while parsed field values stay in the blueprint and are read by closures when a component is
 * configured. Those closures hold raw pointers, so the prefab takes shared ownership of the
 * blueprint.
 */
#include "platform/assets/Blueprint.h"

namespace platform {

PrefabPtr Blueprint::BuildPrefab(std::shared_ptr<const Blueprint> blueprint) {
    auto prefab = std::make_shared<Prefab>();
    prefab->path = blueprint->name;
    prefab->objects.reserve(blueprint->objects.size());
    for (const BlueprintObject& object : blueprint->objects) {
        PrefabObject& out = prefab->objects.emplace_back();
        out.name = object.name;
        out.tag = object.tag;
        out.layer = object.layer;
        out.active = object.active;
        out.localPosition = object.localPosition;
        out.localRotation = object.localRotation;
        out.localScale = object.localScale;
        out.parent = object.parent;
        out.components.reserve(object.components.size());
        for (const BlueprintComponent& component : object.components) {
            PrefabComponent& desc = out.components.emplace_back();
            desc.type = component.type->name;
            desc.create = component.type->create;
            if (component.Entries().empty())
                continue;
            // One pointer: std::function holds it without an allocation of its own.
            desc.configure = [parsed = &component](Component& target, const InstanceMap& map) {
                const ComponentType* type = parsed->type.get();
                void* owner = type->owner(target);
                for (const FieldEntry& entry : parsed->Entries()) {
                    const FieldInfo& field =
                        type->fields.fields[static_cast<std::size_t>(entry.field)];
                    // References count from the entry's base plus the copy's shift: with base 2
                    // and shift 10, index 3 in the value means object 15.
                    field.apply(owner, *entry.value, ApplyContext{&map, entry.base + parsed->shift},
                                field.schema);
                }
            };
        }
    }
    // Must come after the loop, which reads through blueprint. Moving the pointer leaves the
    // object itself, and so the component addresses captured above, in place.
    prefab->keepAlive = std::move(blueprint);
    return prefab;
}

}  // namespace platform
