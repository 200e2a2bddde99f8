#pragma once

#include <cassert>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/assets/ComponentType.h"
#include "platform/assets/FieldCodec.h"
#include "platform/scene/Component.h"

namespace platform {

// The `d` a component's Describe receives:
//   d.Field("fontSize", &Text::fontSize);          // a designer field (see FieldCodec.h)
//   d.Field("target", &Follow::target, FieldUse::Required);  // a reference that must be set
//   d.Field("anchorX", &UiRect::anchorX, FieldCheck::Range(0, 1));  // a checked value
//   d.Handler("ReloadBtnClick", &Popups::ReloadBtnClick);  // a void() button handler
// Members of a base class are accepted too, so a derived type can start its Describe with
// `Base::Describe(d);` to take over the base's fields and handlers.
template <class T>
class ComponentDescriber {
  public:
    ComponentDescriber(ComponentType& type, RecordCache& records)
        : type_(&type), records_(&records) {}

    template <class C, class M>
    void Field(std::string_view name, M C::*member, FieldUse use = FieldUse::Optional) {
        static_assert(std::is_base_of_v<C, T>, "Describe: the field must be a member of the type");
        assert(!name.empty() && type_->fields.Find(name) < 0 &&
               "Describe: every field needs a name of its own in its type");
        M T::*own = member;
        type_->fields.fields.push_back(MakeFieldInfo<T, M>(name, own, *records_));
        type_->fields.fields.back().use = use;
    }
    // A field whose values must also pass `check` (FieldCheck::Range(0, 1), ...).
    template <class C, class M>
    void Field(std::string_view name, M C::*member, FieldCheck check) {
        Field(name, member);
        type_->fields.fields.back().schema.check =
            std::make_shared<const FieldCheck>(std::move(check));
    }

    template <class C>
    void Handler(std::string_view name, void (C::*method)()) {
        static_assert(std::is_base_of_v<C, T>,
                      "Describe: the handler must be a member of the type");
        assert(!name.empty() && type_->FindHandler(name) == nullptr &&
               "Describe: every handler needs a name of its own in its type");
        void (T::*own)() = method;
        type_->handlers.push_back(
            HandlerInfo{std::string(name), [own](Component& c) { (static_cast<T&>(c).*own)(); }});
    }

  private:
    ComponentType* type_;
    RecordCache* records_;
};

template <class T>
concept DescribedComponent = requires(ComponentDescriber<T>& d) {
    T::Describe(d);
};

// Knows every component type that files may name: how to make one, its designer fields and its
// button handlers. Register every type before the first load; after that the registry is only
// read, from any thread. Keep it alive as long as anything loaded with it.
class ComponentRegistry {
  public:
    ComponentRegistry() = default;
    ComponentRegistry(const ComponentRegistry&) = delete;
    ComponentRegistry& operator=(const ComponentRegistry&) = delete;

    // Registers T under `typeName` (the name files use). T derives Component, has a default
    // constructor and, when it has designer fields or handlers, a
    // `template <class D> static void Describe(D& d)`. Each name and each C++ type once.
    template <class T>
    void Register(std::string typeName) {
        static_assert(std::is_base_of_v<Component, T>,
                      "Register: T must derive platform::Component");
        static_assert(std::is_default_constructible_v<T> && !std::is_abstract_v<T>,
                      "Register: T needs a default constructor (files create components by name)");
        auto type = std::make_shared<ComponentType>();
        type->name = std::move(typeName);
        type->cppType = &typeid(T);
        type->create = []() -> std::unique_ptr<Component> { return Component::Make<T>(); };
        type->owner = [](Component& c) -> void* { return static_cast<T*>(&c); };
        type->throwPointer = &ThrowPointerOf<T>;
        type->fields.name = type->name;
        if constexpr (DescribedComponent<T>) {
            ComponentDescriber<T> describer(*type, records_);
            T::Describe(describer);
        }
        Add(std::move(type));
    }

    // The type registered under `typeName`, or null.
    std::shared_ptr<const ComponentType> Find(std::string_view typeName) const;
    // The registered type of this exact C++ type, or null.
    std::shared_ptr<const ComponentType> FindByCppType(const std::type_info& cppType) const;
    // The registered type of a live component (its dynamic type), or null.
    const ComponentType* TypeOf(const Component& component) const;
    // Every registered type, in registration order.
    const std::vector<std::shared_ptr<const ComponentType>>& Types() const { return types_; }

    // Runs the handler `handlerName` of the component's registered type; returns false when the
    // type is not registered or has no such handler.
    bool InvokeHandler(Component& component, std::string_view handlerName) const;

    // The designer fields of a live component with their current values as text
    // (FieldValueText), in the order its type describes them; empty when its type is not
    // registered. Read-only, for tools such as the developer overlay.
    struct FieldText {
        std::string name;
        std::string value;
    };
    std::vector<FieldText> FieldsAsText(const Component& component) const;

    // A field's shape in words for tools and messages: "int", "list of Vec3",
    // "reference to Text", "record Stats".
    std::string DescribeSchema(const FieldSchema& schema) const;
    // The registered name of the C++ type, else its C++ name.
    std::string NameOfCppType(const std::type_info& cppType) const;

  private:
    void Add(std::shared_ptr<ComponentType> type);

    std::vector<std::shared_ptr<const ComponentType>> types_;
    std::map<std::string, std::size_t, std::less<>> byName_;
    std::unordered_map<std::type_index, std::size_t> byCppType_;
    RecordCache records_;
};

}  // namespace platform
