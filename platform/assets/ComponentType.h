#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/assets/FieldSchema.h"
#include "platform/scene/Component.h"

namespace platform {

// A button handler a component type offers: a void() member function under a designer name.
struct HandlerInfo {
    std::string name;
    std::function<void(Component&)> invoke;  // the component must be of the owning type
};

// Everything the registry knows of one component type. Built once by
// ComponentRegistry::Register and immutable afterwards, so loads on any thread may read it.
struct ComponentType {
    std::string name;  // as registered and as files write it
    const std::type_info* cppType = nullptr;
    std::unique_ptr<Component> (*create)() = nullptr;
    // The component as the described C++ type, which is what field writers expect.
    void* (*owner)(Component&) = nullptr;
    // Throws a null pointer of the C++ type; lets a reference check ask "is this a T?" of a
    // type without making an instance.
    void (*throwPointer)() = nullptr;
    RecordSchema fields;
    std::vector<HandlerInfo> handlers;

    const FieldInfo* FindField(std::string_view fieldName) const {
        const int index = fields.Find(fieldName);
        return index < 0 ? nullptr : &fields.fields[static_cast<std::size_t>(index)];
    }
    const HandlerInfo* FindHandler(std::string_view handlerName) const {
        for (const HandlerInfo& handler : handlers) {
            if (handler.name == handlerName)
                return &handler;
        }
        return nullptr;
    }
    // Whether a component of this type may fill a component reference of this shape: it is of
    // the reference's type or derives from it.
    bool IsA(const FieldSchema& reference) const {
        return reference.accepts != nullptr && reference.accepts(throwPointer);
    }
};

}  // namespace platform
