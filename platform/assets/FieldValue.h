#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/scene/Ids.h"
#include "platform/scene/Prefab.h"

namespace platform {

// A reference inside one asset: an object index in the asset's flat object list and, for a
// component reference, the component's index on that object. -1 means "not set" (null).
struct RefIndex {
    int object = -1;
    int component = -1;
};

// A parsed handler binding: the target component and the handler's invoker, checked at load.
struct HandlerValue {
    RefIndex target;
    std::string handler;
    std::function<void(Component&)> call;
};

struct FieldSetting;

// One designer value as parsed from a file, before it is written into a component. Holds only
// plain data (references are indices), so parsing never touches a scene.
struct Value {
    using List = std::vector<Value>;
    using Record = std::vector<FieldSetting>;  // the fields a file sets
    std::variant<std::monostate, bool, int, float, std::string, Vec3, Quat, Color, PrefabPtr,
                 RefIndex, HandlerValue, List, Record>
        data;
};

// A value for one field, by the field's index in its RecordSchema.
struct FieldSetting {
    int field = -1;
    Value value;
};

// What writing a value into an instance needs: the instance's objects and components, and the
// offset of the part of the instance the value's reference indices count from (the part is a
// nested prefab when the value came from one).
struct ApplyContext {
    const InstanceMap* map = nullptr;
    int base = 0;
};

}  // namespace platform
