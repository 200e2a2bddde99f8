#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/assets/FieldValue.h"

namespace platform {

// What kind of value a designer field holds; tools show it, the loader parses by it.
enum class FieldKind {
    Bool,
    Int,  // 32-bit signed
    Float,
    String,
    Vec3,
    Quat,  // written as Euler degrees [x, y, z] or a quaternion [x, y, z, w]
    Color,
    Object,     // ObjectRef to an object of the same asset
    Component,  // Ref<T> to a component of the same asset
    Asset,      // PrefabPtr: another asset, by path
    Handler,    // HandlerBinding: a component of the same asset plus one of its handlers
    Record,     // a plain struct with its own Describe
    List,       // std::vector of one of the above
};

// Lower-case name for messages and tools: "bool", "int", ..., "list".
std::string_view FieldKindName(FieldKind kind);

struct RecordSchema;

// A rule a designer value must follow beyond its type (a number's range, a text's choices),
// checked when the file loads; a value that breaks it is an error naming file, object and field.
struct FieldCheck {
    std::string description;  // for tools: "in [0, 1]", "one of fit, width, height"
    // Empty when the value is acceptable, else what is wrong: "1.5 is outside [0, 1]".
    std::function<std::string(const Value& value)> test;

    // A float in [minimum, maximum].
    static FieldCheck Range(float minimum, float maximum);
    // A float above zero.
    static FieldCheck Positive();
    // A string equal to one of `choices`.
    static FieldCheck OneOf(std::vector<std::string> choices);
};

// The shape of one field's value. Built once per described type by the registry.
struct FieldSchema {
    FieldKind kind = FieldKind::Bool;
    std::shared_ptr<const FieldSchema> element;  // List: the element's shape
    std::shared_ptr<const RecordSchema> record;  // Record: its fields
    // Component: the C++ type of Ref<T>'s T, and a test whether a component type (given by a
    // function that throws a pointer of that type) is a T or derives from it.
    const std::type_info* target = nullptr;
    bool (*accepts)(void (*throwPointer)()) = nullptr;
    // A rule beyond the type, or null (see FieldCheck).
    std::shared_ptr<const FieldCheck> check;

    static FieldSchema Of(FieldKind kind) {
        FieldSchema schema;
        schema.kind = kind;
        return schema;
    }
};

// Whether a reference field (object, component, asset or handler) may stay empty. The loader
// refuses a file that breaks it, naming object and field, so the code that dereferences the
// field may trust it.
//   Required: a reference that is set; for a list of references, every entry is set.
//   NonEmpty: a list with at least one entry, and every entry set.
enum class FieldUse { Optional, Required, NonEmpty };

// One described field: its name as designers write it, its shape, and how to write a parsed
// value into the owning object (a component or a record, passed as the described C++ type).
struct FieldInfo {
    std::string name;
    FieldSchema schema;
    FieldUse use = FieldUse::Optional;
    std::function<void(void* owner, const Value& value, const ApplyContext& context,
                       const FieldSchema& schema)>
        apply;
    // The field's current value in the owning object as one line of text (FieldText.h).
    std::function<std::string(const void* owner, const FieldSchema& schema)> text;
};

// The fields of a component type or of a record struct, in the order Describe names them.
struct RecordSchema {
    std::string name;  // registered component name, or the record's C++ name
    std::vector<FieldInfo> fields;

    // Index in `fields`, or -1.
    int Find(std::string_view fieldName) const {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].name == fieldName)
                return static_cast<int>(i);
        }
        return -1;
    }
};

}  // namespace platform
