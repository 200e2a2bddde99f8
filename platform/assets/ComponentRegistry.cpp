/*
 * Keeps component types in one list and finds them through two maps, by file name and by exact C++
 * type, that hold indices into it. Calls on a live component go from its dynamic type to the
 * description, which then runs a handler or reads the fields. Text for messages falls back to the
 * demangled C++ name when a type is not registered. Nothing here locks, so adding types must be
 * finished before several threads look them up.
 */
#include "platform/assets/ComponentRegistry.h"

#include <cxxabi.h>

#include <cstdlib>

namespace platform {

std::string_view FieldKindName(FieldKind kind) {
    switch (kind) {
        case FieldKind::Bool:
            return "bool";
        case FieldKind::Int:
            return "int";
        case FieldKind::Float:
            return "float";
        case FieldKind::String:
            return "string";
        case FieldKind::Vec3:
            return "Vec3";
        case FieldKind::Quat:
            return "Quat";
        case FieldKind::Color:
            return "Color";
        case FieldKind::Object:
            return "object reference";
        case FieldKind::Component:
            return "component reference";
        case FieldKind::Asset:
            return "asset";
        case FieldKind::Handler:
            return "handler binding";
        case FieldKind::Record:
            return "record";
        case FieldKind::List:
            return "list";
    }
    return "unknown";
}

std::string ReadableTypeName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates its result with malloc, so the text is copied into name before the
    // free below. On failure the raw name is used and free gets null, which does nothing.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : type.name();
    std::free(demangled);
    // Tools show "Stats", not "game::(anonymous namespace)::Stats"; template arguments stay.
    const std::size_t angle = name.find('<');
    // Searching backwards from the first '<' skips any "::" inside template arguments: in
    // "game::Box<ui::Item>" the '<' is at 9, the match is at 4, and "Box<ui::Item>" remains.
    const std::size_t cut =
        name.rfind("::", angle == std::string::npos ? std::string::npos : angle);
    return cut == std::string::npos ? name : name.substr(cut + 2);
}

void ComponentRegistry::Add(std::shared_ptr<ComponentType> type) {
    assert(!type->name.empty() && "Register: give the type the name files use for it");
    assert(byName_.find(type->name) == byName_.end() &&
           "Register: this name is already taken by another type");
    assert(byCppType_.find(std::type_index(*type->cppType)) == byCppType_.end() &&
           "Register: this C++ type is already registered");
    // The position the type is about to take. Both maps store it, so nothing else may be added to
    // types_ before the push below.
    const std::size_t index = types_.size();
    byName_.emplace(type->name, index);
    byCppType_.emplace(std::type_index(*type->cppType), index);
    types_.push_back(std::move(type));
}

std::shared_ptr<const ComponentType> ComponentRegistry::Find(std::string_view typeName) const {
    auto found = byName_.find(typeName);
    return found == byName_.end() ? nullptr : types_[found->second];
}

std::shared_ptr<const ComponentType> ComponentRegistry::FindByCppType(
    const std::type_info& cppType) const {
    // The match is exact: a class that merely derives from a registered type gives null.
    auto found = byCppType_.find(std::type_index(cppType));
    return found == byCppType_.end() ? nullptr : types_[found->second];
}

const ComponentType* ComponentRegistry::TypeOf(const Component& component) const {
    // The temporary shared pointer ends here, but types_ still owns the type, so the raw pointer
    // stays valid as long as the registry lives.
    return FindByCppType(typeid(component)).get();
}

bool ComponentRegistry::InvokeHandler(Component& component, std::string_view handlerName) const {
    const ComponentType* type = TypeOf(component);
    const HandlerInfo* handler = type == nullptr ? nullptr : type->FindHandler(handlerName);
    if (handler == nullptr)
        return false;
    handler->invoke(component);
    return true;
}

std::string ComponentRegistry::NameOfCppType(const std::type_info& cppType) const {
    if (auto type = FindByCppType(cppType))
        return type->name;
    return ReadableTypeName(cppType);
}

std::vector<ComponentRegistry::FieldText> ComponentRegistry::FieldsAsText(
    const Component& component) const {
    std::vector<FieldText> fields;
    const ComponentType* type = TypeOf(component);
    if (type == nullptr)
        return fields;
    // The owner cast only adjusts the pointer to the described type; the text reads through it.
    const void* owner = type->owner(const_cast<Component&>(component));
    for (const FieldInfo& field : type->fields.fields)
        fields.push_back({field.name, field.text(owner, field.schema)});
    return fields;
}

std::string ComponentRegistry::DescribeSchema(const FieldSchema& schema) const {
    if (schema.check != nullptr) {
        FieldSchema unchecked = schema;
        // Clearing the check on the copy is what ends the recursion. A float field with Range(0.5,
        // 1.5) comes out as "float in [0.5, 1.5]".
        unchecked.check = nullptr;
        return DescribeSchema(unchecked) + " " + schema.check->description;
    }
    switch (schema.kind) {
        case FieldKind::Component:
            return "reference to " + NameOfCppType(*schema.target);
        case FieldKind::Record:
            return "record " + schema.record->name;
        case FieldKind::List:
            return "list of " + DescribeSchema(*schema.element);
        default:
            return std::string(FieldKindName(schema.kind));
    }
}

}  // namespace platform
