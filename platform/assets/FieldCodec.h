/*
 * Builds field descriptions from C++ member types and writes parsed values into live objects
 * through type-erased functions. A record's Describe calls Field on a RecordDescriber, and
 * MakeFieldInfo then asks the member's codec for a schema and wraps its Apply in a lambda. Schemas
 * nest: a list holds its element's schema, and a record takes its own from the RecordCache, which
 * runs Describe on the first request. Apply walks the same nesting, so a value must be applied
 * with the schema whose field indices it uses.
 */
#pragma once

#include <cassert>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/assets/FieldSchema.h"
#include "platform/assets/FieldText.h"
#include "platform/math/Color.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/scene/HandlerBinding.h"
#include "platform/scene/Prefab.h"
#include "platform/scene/Ref.h"

namespace platform {

// How each supported member type is described (FieldCodec<M>::Schema) and how a parsed value
// is written into a member of that type (FieldCodec<M>::Apply). Supported: bool, int, float,
// std::string, Vec3, Quat, Color, ObjectRef, Ref<T>, PrefabPtr, HandlerBinding, a struct with a
// static `template <class D> static void Describe(D&)`, and std::vector of any of these.

class RecordCache;
template <class R>
class RecordDescriber;

// The C++ name of a type without namespaces, for tools and messages ("Stats").
std::string ReadableTypeName(const std::type_info& type);

// The static type X* alone decides which handler matches, so a null pointer is enough and no X is
// built.
template <class X>
[[noreturn]] void ThrowPointerOf() {
    throw static_cast<X*>(nullptr);
}

// Exception matching converts a derived pointer to a base one, which answers "is X a T" for two
// types only known apart, without an instance of X.
template <class T>
bool CatchesPointerOf(void (*throwPointer)()) {
    // A handler for T* also takes an X* when T is a public, unambiguous base of X. An X deriving
    // from T therefore gives true, while an unrelated X falls to the second handler and gives
    // false.
    try {
        throwPointer();
    } catch (T*) {
        return true;
    } catch (...) {
        return false;
    }
    return false;
}

// With a void return type, testing the call does not instantiate Describe's body, so
// RecordDescriber may still be incomplete here. Default construction is required because a list
// builds its elements with E{}.
template <class R>
concept DescribedRecord = std::is_class_v<R> && std::is_default_constructible_v<R> &&
    requires(RecordDescriber<R>& d) {
    R::Describe(d);
};

// Depends on M so that the static_assert below fires when the primary template is instantiated,
// not when the header is parsed.
template <class M>
inline constexpr bool kUnsupportedFieldType = false;

template <class M>
struct FieldCodec {
    static_assert(kUnsupportedFieldType<M>,
                  "Describe: this member type is not a designer field type; use bool, int, float, "
                  "std::string, Vec3, Quat, Color, ObjectRef, Ref<T>, PrefabPtr, HandlerBinding, "
                  "a struct with its own Describe, or std::vector of one of these");
};

// M must be the exact alternative the Value holds: std::get throws std::bad_variant_access
// otherwise, and an int is not converted to a float here.
template <class M, FieldKind Kind>
struct PlainCodec {
    static FieldSchema Schema(RecordCache&) { return FieldSchema::Of(Kind); }
    static void Apply(M& target, const Value& value, const ApplyContext&, const FieldSchema&) {
        target = std::get<M>(value.data);
    }
};

template <>
struct FieldCodec<bool> : PlainCodec<bool, FieldKind::Bool> {};
template <>
struct FieldCodec<int> : PlainCodec<int, FieldKind::Int> {};
template <>
struct FieldCodec<float> : PlainCodec<float, FieldKind::Float> {};
template <>
struct FieldCodec<std::string> : PlainCodec<std::string, FieldKind::String> {};
template <>
struct FieldCodec<Vec3> : PlainCodec<Vec3, FieldKind::Vec3> {};
template <>
struct FieldCodec<Quat> : PlainCodec<Quat, FieldKind::Quat> {};
template <>
struct FieldCodec<Color> : PlainCodec<Color, FieldKind::Color> {};
template <>
struct FieldCodec<PrefabPtr> : PlainCodec<PrefabPtr, FieldKind::Asset> {};

template <>
struct FieldCodec<ObjectRef> {
    static FieldSchema Schema(RecordCache&) { return FieldSchema::Of(FieldKind::Object); }
    static void Apply(ObjectRef& target, const Value& value, const ApplyContext& context,
                      const FieldSchema&) {
        const RefIndex& ref = std::get<RefIndex>(value.data);
        // Indices count from the value's own part of the instance: with base 4, object 2 is looked
        // up as 6. A negative index gives an empty reference without asking the map.
        target = ref.object < 0 ? ObjectRef()
                                : ObjectRef(context.map->Object(context.base + ref.object));
    }
};

template <class T>
struct FieldCodec<Ref<T>> {
    static_assert(std::is_base_of_v<Component, T>, "Describe: Ref<T> needs T to be a component");
    static FieldSchema Schema(RecordCache&) {
        FieldSchema schema = FieldSchema::Of(FieldKind::Component);
        schema.target = &typeid(T);
        schema.accepts = &CatchesPointerOf<T>;
        return schema;
    }
    static void Apply(Ref<T>& target, const Value& value, const ApplyContext& context,
                      const FieldSchema&) {
        const RefIndex& ref = std::get<RefIndex>(value.data);
        Component* component =
            ref.object < 0 ? nullptr
                           : context.map->ComponentAt(context.base + ref.object, ref.component);
        // The cast gives null both for an unset reference and for a component that is not a T.
        target = Ref<T>(dynamic_cast<T*>(component));
    }
};

template <>
struct FieldCodec<HandlerBinding> {
    static FieldSchema Schema(RecordCache&) { return FieldSchema::Of(FieldKind::Handler); }
    static void Apply(HandlerBinding& target, const Value& value, const ApplyContext& context,
                      const FieldSchema&) {
        const HandlerValue& handler = std::get<HandlerValue>(value.data);
        // An unset target also clears the handler name and the invoker, so nothing of an earlier
        // binding stays behind.
        if (handler.target.object < 0) {
            target = HandlerBinding{};
            return;
        }
        target.target = Ref<Component>(context.map->ComponentAt(
            context.base + handler.target.object, handler.target.component));
        target.handler = handler.handler;
        target.call = handler.call;
    }
};

template <class E>
struct FieldCodec<std::vector<E>> {
    static FieldSchema Schema(RecordCache& records) {
        FieldSchema schema = FieldSchema::Of(FieldKind::List);
        // Passing the cache on lets a list of records reach RecordCache::Get, which is how a
        // record that holds a list of itself is noticed.
        schema.element = std::make_shared<const FieldSchema>(FieldCodec<E>::Schema(records));
        return schema;
    }
    static void Apply(std::vector<E>& target, const Value& value, const ApplyContext& context,
                      const FieldSchema& schema) {
        const Value::List& list = std::get<Value::List>(value.data);
        // The parsed list replaces what the member held, such as entries from its default, instead
        // of adding to it.
        target.clear();
        target.reserve(list.size());
        for (const Value& item : list) {
            // Built aside and moved in: std::vector<bool> has no element references.
            E element{};
            FieldCodec<E>::Apply(element, item, context, *schema.element);
            target.push_back(std::move(element));
        }
    }
};

// Record schemas, described once per C++ type and shared by every field that holds the type.
class RecordCache {
  public:
    template <class R>
    std::shared_ptr<const RecordSchema> Get();

  private:
    // A null entry marks a record whose Describe is running.
    std::unordered_map<std::type_index, std::shared_ptr<const RecordSchema>> records_;
};

template <class Owner, class M>
FieldInfo MakeFieldInfo(std::string_view name, M Owner::*member, RecordCache& records) {
    FieldInfo info;
    info.name = std::string(name);
    info.schema = FieldCodec<M>::Schema(records);
    // Captures the member pointer but not the schema, which the caller passes in, so the FieldInfo
    // can be moved while the fields vector grows.
    info.apply = [member](void* owner, const Value& value, const ApplyContext& context,
                          const FieldSchema& schema) {
        FieldCodec<M>::Apply(static_cast<Owner*>(owner)->*member, value, context, schema);
    };
    info.text = [member](const void* owner, const FieldSchema& schema) {
        return FieldValueText<M>(static_cast<const Owner*>(owner)->*member, schema);
    };
    return info;
}

// The `d` a record's Describe receives: d.Field("name", &Record::member).
template <class R>
class RecordDescriber {
  public:
    RecordDescriber(RecordSchema& schema, RecordCache& records)
        : schema_(&schema), records_(&records) {}

    template <class C, class M>
    void Field(std::string_view name, M C::*member, FieldUse use = FieldUse::Optional) {
        static_assert(std::is_base_of_v<C, R>,
                      "Describe: the field must be a member of the record");
        assert(!name.empty() && schema_->Find(name) < 0 &&
               "Describe: every field needs a name of its own in its type");
        // Field may name a member of a base C. Converting the pointer to a member of R lets apply
        // and text cast their void pointer back to R, the type it was made from; casting it
        // straight to C would miss any offset of C within R.
        M R::*own = member;
        schema_->fields.push_back(MakeFieldInfo<R, M>(name, own, *records_));
        schema_->fields.back().use = use;
    }

  private:
    RecordSchema* schema_;
    RecordCache* records_;
};

template <class R>
requires DescribedRecord<R>
struct FieldCodec<R> {
    static FieldSchema Schema(RecordCache& records) {
        FieldSchema schema = FieldSchema::Of(FieldKind::Record);
        schema.record = records.Get<R>();
        return schema;
    }
    static void Apply(R& target, const Value& value, const ApplyContext& context,
                      const FieldSchema& schema) {
        // Writes just the fields the value lists, so the others keep what the target already had.
        // Each setting.field must be a valid index into the schema's fields; the default of -1 is
        // not one.
        for (const FieldSetting& setting : std::get<Value::Record>(value.data)) {
            const FieldInfo& field = schema.record->fields[static_cast<std::size_t>(setting.field)];
            field.apply(&target, setting.value, context, field.schema);
        }
    }
};

template <class R>
std::shared_ptr<const RecordSchema> RecordCache::Get() {
    const std::type_index key(typeid(R));
    if (auto found = records_.find(key); found != records_.end()) {
        assert(found->second && "Describe: a record cannot hold itself, not even in a list");
        return found->second;
    }
    // The placeholder goes in before Describe runs, so that a nested request for the same record
    // finds it and trips the assert above.
    records_.emplace(key, nullptr);
    auto schema = std::make_shared<RecordSchema>();
    schema->name = ReadableTypeName(typeid(R));
    RecordDescriber<R> describer(*schema, *this);
    R::Describe(describer);
    // Looked up by key again because describing nested records can insert into the map, and a
    // rehash would invalidate an iterator kept from the emplace.
    records_[key] = schema;
    return schema;
}

}  // namespace platform
