#include "platform/assets/Blueprint.h"

namespace platform {

PrefabPtr Blueprint::BuildPrefab() const {
    auto prefab = std::make_shared<Prefab>();
    prefab->path = name;
    prefab->objects.reserve(objects.size());
    for (const BlueprintObject& object : objects) {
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
            if (component.entries.empty())
                continue;
            desc.configure = [type = component.type, entries = component.entries](
                                 Component& target, const InstanceMap& map) {
                void* owner = type->owner(target);
                for (const FieldEntry& entry : entries) {
                    const FieldInfo& field =
                        type->fields.fields[static_cast<std::size_t>(entry.field)];
                    field.apply(owner, *entry.value, ApplyContext{&map, entry.base}, field.schema);
                }
            };
        }
    }
    return prefab;
}

}  // namespace platform
